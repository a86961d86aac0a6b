#pragma once
namespace gd {
class Game;
}
void register_world(gd::Game& game);
