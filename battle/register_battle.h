#pragma once
namespace gd {
class Game;
}
void register_battle(gd::Game& game);
