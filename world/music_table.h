#pragma once
// The room music table: room -> track (sound number) and pitch. Every track row
// plays with priority 1 and loops.
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/game.h"

namespace gloam {

struct RoomMusicRow {
    std::string room;
    int sound = -1;  // -1: the stop row (does what the default row does)
    double pitch = 1;
};

constexpr int kMusicTableRows = 276;

// Reads the table from data/room_music.json ("sound": null is the stop row); throws
// naming the file and row.
void load_room_music(gd::Game& game);
// The row of a room by name, or nullptr (the default row: stop the last track).
const RoomMusicRow* music_row(gd::Game& game, std::string_view roomName);
// The whole table, in order.
const std::vector<RoomMusicRow>& music_rows(gd::Game& game);

// The track and pitch a room plays now; false when the room stops the last track.
// room_newhome_15 drops to pitch 0.2 when Level is exactly 20.
bool music_for_room(gd::Game& game, int room, int& sound, double& pitch);

}  // namespace gloam
