/*
 * Declares the single call that registers the online part.
 */
#pragma once
namespace gd {
class Game;
}

namespace gloam {
void register_online(gd::Game& game);

}  // namespace gloam
