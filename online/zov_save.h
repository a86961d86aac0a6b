#pragma once
// The save record on the player's store of the service, the game-wide store's
// reads, and the SavePointTable.
#include <string>
#include <string_view>

#include "platform/engine/game.h"

namespace gloam {

// The six highscore lists, by number.
namespace hs {
constexpr int pvp_wins = 1860, pvp_losses = 1861, kills = 1900, spares = 1901, level = 1902, gold = 1903;
}

// A value of the own player's store, or dflt when the key was never written.
gd::Value zov_player_ini_read(gd::Game& game, const gd::Value& section, const std::string& key,
                              const gd::Value& dflt);
// The same for the game-wide store.
gd::Value zov_game_ini_read(gd::Game& game, const gd::Value& section, const std::string& key,
                            const gd::Value& dflt);
// Writes the save record; withPosition 1 also stores `saveID`, self's `place` and the highscores.
void zov_autosave(gd::Game& game, gd::Instance* self, int withPosition);
// Wipes the save record (settings and the staff flag stay).
void zov_format(gd::Game& game);
constexpr int kSavePointRows = 26;  // save ids 1..25 and -10, the staff basement
// Reads the SavePointTable from data/save_points.json; throws naming the file and row.
void load_save_points(gd::Game& game);
// SavePointTable: what "room", "x" or "y" of a save id; 0 for an id without a row or another what.
double zov_loadroom(gd::Game& game, double saveId, std::string_view what);
// The global holding column c of inventory slot n ("item[n,c]"): 0 long name, 1 short name,
// 2 description, 3 item id.
std::string inventory_item_global(int slot, int column);

}  // namespace gloam
