#pragma once
namespace gd {
class Game;
}

namespace gloam {

// The avatars, their parent kinds, the skin tables and the helper scripts.
void register_player(gd::Game& game);

}  // namespace gloam
