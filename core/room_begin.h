#pragma once
// The start room: local settings, start values, persistent controllers.
#include "platform/engine/game.h"

namespace gloam {

// The seven settings of settings.ini with their defaults and clamps.
struct SettingRow {
    const char* section;
    const char* key;
    const char* global;
    double dflt;
    double max;  // clamped to 0..max
    bool flag;   // after the clamp: 1 gives 1, anything else 0
};
constexpr int kSettingRows = 7;
extern const SettingRow kSettings[kSettingRows];

// Reads and clamps every key of settings.ini into its global value.
void read_local_settings(gd::Game& game);
// Whether a touch control of layout `wide` (0 narrow, 1 wide) stays on a screen of w x h.
bool touch_layout_keeps(int wide, double w, double h);
void define_room_begin(gd::Game& game);

}  // namespace gloam
