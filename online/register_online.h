#pragma once
namespace gd {
class Game;
}
void register_online(gd::Game& game);
