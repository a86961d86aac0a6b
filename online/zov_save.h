#pragma once
// The save record's operations. zov_loadroom is complete; zov_autosave,
// zov_format and zov_player_ini_read are minimal stand-ins on a local store
// until the service-backed record replaces them.
#include <string>
#include <string_view>

#include "platform/engine/game.h"

namespace gloam {

// Reads a value of the player's store, or dflt when the key was never written.
gd::Value zov_player_ini_read(gd::Game& game, const gd::Value& section, const std::string& key,
                              const gd::Value& dflt);
// Writes the save record; withPosition 1 also stores `saveID` and self's `place`.
void zov_autosave(gd::Game& game, gd::Instance* self, int withPosition);
// Wipes the save record.
void zov_format(gd::Game& game);
constexpr int kSavePointRows = 26;  // save ids 1..25 and -10, the staff basement
// Reads the SavePointTable from data/save_points.json; throws naming the file and row.
void load_save_points(gd::Game& game);
// SavePointTable: what "room", "x" or "y" of a save id; 0 for an id without a row or another what.
double zov_loadroom(gd::Game& game, double saveId, std::string_view what);

}  // namespace gloam
