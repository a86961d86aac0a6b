#pragma once
// until room files load: reads the placed instances (and size and views) of
// data/rooms/<name>.json into the room's definition, so the rooms written as data
// work now. Removed when the engine's room-file reader is merged.
#include <string>

#include "platform/engine/game.h"

namespace gloam {

// False when the file is missing or malformed (the room keeps what it had).
// Leaves a room alone that already has placed instances.
bool load_room_file(gd::Game& game, const std::string& roomName);

}  // namespace gloam
