/*
 * Declares the single registration call, needing gd::Game only by reference.
 */
#pragma once
namespace gd {
class Game;
}

namespace gloam {
void register_battle(gd::Game& game);

}  // namespace gloam
