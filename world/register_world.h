/*
 * Declares the one call that registers the world's kinds and loads its data.
 */
#pragma once
namespace gd {
class Game;
}

namespace gloam {
void register_world(gd::Game& game);

}  // namespace gloam
