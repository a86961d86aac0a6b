#pragma once
namespace gd {
class Game;
}

namespace gloam {
// Kinds, scripts and rooms of the core runtime.
void register_core(gd::Game& game);

}  // namespace gloam
