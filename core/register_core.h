#pragma once
namespace gd {
class Game;
}
// Kinds, scripts and rooms of the core runtime.
void register_core(gd::Game& game);
