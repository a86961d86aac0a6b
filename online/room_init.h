#pragma once
// The player load: turns the save record into the running game.
namespace gd {
class Game;
}

namespace gloam {

// room_init's set-up, at every entry.
void room_init(gd::Game& game);

void register_room_init(gd::Game& game);

}  // namespace gloam
