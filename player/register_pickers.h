#pragma once
namespace gd {
class Game;
}

namespace gloam {

// The pickers and small overlays of the overworld: skin and warp pickers, the
// skin preview, the emote menu, the duel challenge, the encounter picker, the
// manual, the player list and the music list.
void register_pickers(gd::Game& game);

}  // namespace gloam
