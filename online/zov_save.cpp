#include "online/zov_save.h"

#include <cmath>
#include <map>
#include <stdexcept>
#include <vector>

#include "core/KeyCont.h"
#include "platform/engine/assets.h"

namespace gloam {

namespace {

// Stand-in for the player's store on the service.
struct LocalStore {
    std::map<std::string, std::map<std::string, gd::Value>> sections;
};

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
    if (!game.ext<SavePointTable>().loaded) load_save_points(game);
    return game.ext<SavePointTable>();
}
}  // namespace

gd::Value zov_player_ini_read(gd::Game& game, const gd::Value& section, const std::string& key,
                              const gd::Value& dflt) {
    auto& s = game.ext<LocalStore>().sections;
    auto sec = s.find(section.str());
    if (sec == s.end()) return dflt;
    auto it = sec->second.find(key);
    return it == sec->second.end() ? dflt : it->second;
}

void zov_autosave(gd::Game& game, gd::Instance* self, int withPosition) {
    auto& s = game.ext<LocalStore>().sections;
    const double stored = zov_player_ini_read(game, "Player", "Playtime", 0).num();
    s["Player"]["Playtime"] = stored + static_cast<double>(play_timer_seconds(game));
    if (withPosition == 1) {
        s["Pos"]["ID"] = game.global("saveID");
        s["Pos"]["Place"] = self ? self->get("place") : gd::Value("");
    }
    s["Stat"]["Karvoth"] = std::round(game.globalOr("Level", 0).num());
    play_timer_set(game, 0);
}

void zov_format(gd::Game& game) {
    auto& s = game.ext<LocalStore>().sections;
    for (const char* sec : {"Player", "Pos", "Stat", "Enemy", "Unlocked AUs", "Inventory"}) s.erase(sec);
    for (const char* key : {"Used SkinID", "PvP Wins", "PvP Loses", "Used Outfit", "Pet", "Pet XP", "Pet Level"})
        s["Basic Stat"].erase(key);
    play_timer_set(game, 0);
}

double zov_loadroom(gd::Game& game, double saveId, std::string_view what) {
    for (const SavePointRow& r : save_points(game).rows) {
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
