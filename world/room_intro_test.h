#pragma once
namespace gd {
class Game;
}

namespace gloam {

// A walkable stand-in for the hub room_intro (room 23): walls, a talker, a
// face talker and a door; arrival point (188, 273) on free ground.
void define_room_intro_test(gd::Game& game);

}  // namespace gloam
