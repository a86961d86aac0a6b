/*
 * Keeps the player's save record in the service's player store and answers where a save point
 * lies. zov_autosave copies the running game's globals into the store, zov_format deletes the same
 * keys, and zov_player_ini_read gives a default for keys that are absent. The save points come
 * from a data file, are checked once and then stay with the game for zov_loadroom. A key added to
 * zov_autosave needs its place in zov_format too if a wipe is to remove it.
 */
#include "online/zov_save.h"

#include <cmath>
#include <map>
#include <stdexcept>
#include <vector>

#include <utility>

#include "core/KeyCont.h"
#include "platform/engine/data_file.h"
#include "platform/service/svc.h"

namespace gloam {

namespace {

struct SavePointRow {
    int id;
    std::string room;
    double x, y;
};

// SavePointTable, from data/save_points.json (rooms by name; numbers from the RoomNumberTable).
struct SavePointTable {
    std::vector<SavePointRow> rows;
    bool loaded = false;
};

}  // namespace

// Builds the table aside and stores it only after the last row has passed, so a bad row throws and
// leaves the previous table in place. A repeated id is refused because zov_loadroom stops at the
// first match and would never reach the second row.
void load_save_points(gd::Game& game) {
    gd::DataFile f(game.assets().dataDir(), "save_points.json");
    const auto& rows = f.rows();
    f.expectRows(rows, kSavePointRows);
    SavePointTable t;
    f.eachRow(rows, [&](const nlohmann::json& r, std::size_t) {
        SavePointRow row{r.at("id").get<int>(), r.at("room").get<std::string>(), r.at("x").get<double>(),
                         r.at("y").get<double>()};
        if (game.roomNumber(row.room) < 0) throw std::runtime_error("no room named " + row.room);
        for (const SavePointRow& o : t.rows)
            if (o.id == row.id) throw std::runtime_error("save id " + std::to_string(row.id) + " given twice");
        t.rows.push_back(std::move(row));
    });
    t.loaded = true;
    game.ext<SavePointTable>() = std::move(t);
}

namespace {
const SavePointTable& save_points(gd::Game& game) {
    // Loads on first use. When loading throws, loaded stays false and the next call tries again.
    if (!game.ext<SavePointTable>().loaded) load_save_points(game);
    return game.ext<SavePointTable>();
}
}  // namespace

gd::Value zov_player_ini_read(gd::Game& game, const gd::Value& section, const std::string& key,
                              const gd::Value& dflt) {
    const std::string sec = section.str();
    // Asks for existence first, so that a stored 0 or empty text is returned as it is and only an
    // absent key gives the default.
    return svc_player_store_exists(game, sec, key) ? svc_player_store_read(game, sec, key) : dflt;
}

gd::Value zov_game_ini_read(gd::Game& game, const gd::Value& section, const std::string& key,
                            const gd::Value& dflt) {
    const std::string sec = section.str();
    return svc_game_store_exists(game, sec, key) ? svc_game_store_read(game, sec, key) : dflt;
}

namespace {

double glob(gd::Game& g, std::string_view name, double dflt = 0) { return g.globalOr(name, dflt).num(); }

// The scores are written together or not at all: one absent list makes both callers skip all six.
bool allHighscoreLists(gd::Game& g) {
    for (int list : {hs::gold, hs::pvp_losses, hs::pvp_wins, hs::level, hs::kills, hs::spares})
        if (!svc_highscore_list_exists(g, list)) return false;
    return true;
}

void write(gd::Game& g, const char* sec, const std::string& key, const gd::Value& v) {
    svc_player_store_write(g, sec, key, v);
}

}  // namespace

void zov_autosave(gd::Game& game, gd::Instance* self, int withPosition) {
    gd::Game& g = game;
    // 1. The counter grows by 100000000 per second, so the quotient is whole.
    const double played = static_cast<double>(play_timer_seconds(g));
    // Adds the time since the last save to the stored total: 600 stored and 45 on the timer give
    // 645. The timer goes back to 0 at the end of this function; without that the next save would
    // count the same 45 again.
    write(g, "Player", "Playtime", played + zov_player_ini_read(g, "Player", "Playtime", 0).num());
    // 2.
    if (withPosition == 1) {
        write(g, "Pos", "ID", g.globalOr("saveID", 0));
        // Without an instance the place is saved as empty text.
        write(g, "Pos", "Place", self ? self->get("place") : gd::Value(""));
        if (allHighscoreLists(g)) {
            svc_highscore_set(g, hs::pvp_wins, std::round(glob(g, "pvpWins")));
            svc_highscore_set(g, hs::pvp_losses, std::round(glob(g, "pvpLoses")));
            svc_highscore_set(g, hs::gold, std::round(glob(g, "G")));
            svc_highscore_set(g, hs::kills, std::round(glob(g, "kills")));
            svc_highscore_set(g, hs::spares, std::round(glob(g, "spares")));
            svc_highscore_set(g, hs::level, std::round(glob(g, "Level")));
        }
    }
    // 3.
    gd::Instance* player = g.exists("Player") ? g.first("Player") : nullptr;
    write(g, "Player", "yOffset", player ? player->get("yOffset") : gd::Value(0));
    write(g, "Settings", "Badge", g.globalOr("badge", -1));
    write(g, "Basic Stat", "Used SkinID", g.globalOr("skin", 0));
    write(g, "Basic Stat", "PvP Wins", g.globalOr("pvpWins", 0));
    write(g, "Basic Stat", "PvP Loses", g.globalOr("pvpLoses", 0));
    write(g, "Stat", "Karvoth", std::round(glob(g, "Level")));
    write(g, "Stat", "EXPs", std::round(glob(g, "EXP")));
    write(g, "Stat", "Gold", g.globalOr("G", 0));
    write(g, "Basic Stat", "Used Outfit", g.globalOr("Outfit", 0));
    write(g, "Basic Stat", "Pet", g.globalOr("pets", 0));
    write(g, "Basic Stat", "Pet XP", g.globalOr("petxp", 0));
    write(g, "Basic Stat", "Pet Level", g.globalOr("petlevel", 1));
    write(g, "Enemy", "Dummy", g.globalOr("dummyExists", 0));
    write(g, "Enemy", "kills", g.globalOr("kills", 0));
    write(g, "Enemy", "spares", g.globalOr("spares", 0));
    write(g, "Unlocked AUs", "Quorvane", g.globalOr("Quorvane", 0));
    // 4. Older records hold the item texts; nothing reads them any more.
    for (int n = 0; n < 8; ++n) {
        const std::string slot = std::to_string(n);
        for (const char* legacy : {"ItemName", "ItemShort", "ItemFlavor"})
            svc_player_store_delete(g, "Player", legacy + slot);
        // Only the id column is saved: slot 2 goes from the global item[2,3] to the key ItemID2,
        // and an unset global is saved as 0.
        write(g, "Inventory", "ItemID" + slot, g.globalOr(inventory_item_global(n, 3), 0));
    }
    // 5.
    play_timer_set(g, 0);
}

// Deletes the keys instead of writing zeros, so that later reads fall back to their callers'
// defaults. The globals are not touched: a zov_autosave straight after this would write the old
// values back. The badge under Settings is left out on purpose of the list, and the highscores,
// which cannot fall back to a default here, are set to 0, with level at 1.
void zov_format(gd::Game& game) {
    gd::Game& g = game;
    static constexpr std::pair<const char*, const char*> kWiped[] = {
        {"Player", "Playtime"},      {"Pos", "ID"},               {"Pos", "Place"},
        {"Player", "yOffset"},       {"Basic Stat", "Used SkinID"}, {"Basic Stat", "PvP Wins"},
        {"Basic Stat", "PvP Loses"}, {"Stat", "Karvoth"},         {"Stat", "EXPs"},
        {"Stat", "Gold"},            {"Basic Stat", "Used Outfit"}, {"Basic Stat", "Pet"},
        {"Basic Stat", "Pet XP"},    {"Basic Stat", "Pet Level"}, {"Enemy", "Dummy"},
        {"Enemy", "kills"},          {"Enemy", "spares"},         {"Unlocked AUs", "Quorvane"},
    };
    for (const auto& [sec, key] : kWiped) svc_player_store_delete(g, sec, key);
    for (int n = 0; n < 8; ++n) svc_player_store_delete(g, "Inventory", "ItemID" + std::to_string(n));
    play_timer_set(g, 0);
    if (allHighscoreLists(g)) {
        for (int list : {hs::pvp_wins, hs::pvp_losses, hs::gold, hs::kills, hs::spares}) svc_highscore_set(g, list, 0);
        svc_highscore_set(g, hs::level, 1);
    }
}

std::string inventory_item_global(int slot, int column) {
    return "item[" + std::to_string(slot) + "," + std::to_string(column) + "]";
}

double zov_loadroom(gd::Game& game, double saveId, std::string_view what) {
    for (const SavePointRow& r : save_points(game).rows) {
        // The id is rounded down before the comparison: 7.9 finds row 7, and -9.5 finds row -10. A
        // result of 0 can also be a real coordinate, so it does not prove that the id is unknown.
        if (r.id != static_cast<int>(std::floor(saveId))) continue;
        if (what == "room") {
            int n = game.roomNumber(r.room);
            return n < 0 ? 0 : n;
        }
        if (what == "x") return r.x;
        if (what == "y") return r.y;
        return 0;
    }
    return 0;
}

}  // namespace gloam
