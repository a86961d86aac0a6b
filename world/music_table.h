#pragma once
// The room music table: room -> track (sound number) and pitch. Every track row
// plays with priority 1 and loops.
#include <string_view>

#include "platform/engine/game.h"

namespace gloam {

struct RoomMusicRow {
    const char* room;
    int sound;     // -1: the stop row (does what the default row does)
    double pitch;
};

constexpr int kMusicTableRows = 276;

// The row of a room by name, or nullptr (the default row: stop the last track).
const RoomMusicRow* music_row(std::string_view roomName);
// The whole table, in order.
const RoomMusicRow* music_rows();

// The track and pitch a room plays now; false when the room stops the last track.
// room_newhome_15 drops to pitch 0.2 when Level is exactly 20.
bool music_for_room(gd::Game& game, int room, int& sound, double& pitch);

}  // namespace gloam
