#pragma once
// Helpers the whole game uses to freeze, free and layer instances.
namespace gd {
class Game;
class Instance;
}  // namespace gd

namespace gloam {

// Freezes the avatar: `playable` = 0 and its speeds 0. With no avatar nothing changes.
void player_stop(gd::Game& game);

// Frees the avatar (`playable` = 1, shown, speeds 0), then performs custom event 0
// of `self` (the caller's next step). Never call it from inside self's own event 0.
void player_start(gd::Game& game, gd::Instance* self);

// Depth = -y: what stands lower on the screen is drawn in front.
void scr_depth(gd::Instance& self);

}  // namespace gloam
