#pragma once
// Room files: one JSON file per room under <data>/rooms/ (format in data/rooms/README.md),
// read into the room's RoomDef with the same strict errors as every table.
#include <string>
#include <vector>

namespace gd {

class Game;
struct RoomDef;

// Reads one room file into the room its "name" gives (game.defineRoom). Kinds and
// sprites are checked by name, so every kind must be registered first. The room's own
// set-up code (RoomDef::setup) is kept; everything else the file describes is replaced.
// Throws std::runtime_error naming the file and the entry ("instances[2]: ...").
void readRoomFile(Game& game, const std::string& path);

// Reads every *.json of <dataDir>/rooms in name order; returns the room numbers read.
// A missing rooms directory reads nothing.
std::vector<int> loadRoomFiles(Game& game);

}  // namespace gd
