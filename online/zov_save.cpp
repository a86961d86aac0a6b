#include "online/zov_save.h"

#include <cmath>
#include <map>

#include "core/KeyCont.h"

namespace gloam {

namespace {

// Stand-in for the player's store on the service.
struct LocalStore {
    std::map<std::string, std::map<std::string, gd::Value>> sections;
};

struct SavePointRow {
    int id;
    const char* room;
    double x, y;
};

// SavePointTable (room by name; numbers come from the RoomNumberTable).
constexpr SavePointRow kSavePoints[] = {
    {1, "room_ruins_save1", 160, 200},          {2, "room_ruins_wobbrel", 220, 170},
    {3, "room_ruins_maze", 80, 132},            {4, "room_ruins_mousemole", 123, 180},
    {5, "room_ruins_gosmera", 100, 220},        {6, "room_brisselm_spawnpoint", 110, 140},
    {7, "room_brisselm_spaghetti", 200, 140},   {8, "room_brisselm_raveluxpuzzle", 640, 185},
    {9, "room_brisselm_town", 482, 137},        {10, "room_waterfall_2", 100, 90},
    {11, "room_waterfall_9", 280, 110},         {12, "room_waterfall_24", 310, 160},
    {13, "room_caldrith_4", 230, 130},          {14, "room_caldrith_10", 100, 320},
    {15, "room_caldrith_23", 270, 150},         {16, "room_caldrith_30", 160, 130},
    {17, "room_caldrith_38", 200, 450},         {18, "room_core_2", 130, 200},
    {19, "room_core_22", 255, 120},             {20, "room_newhome_1", 377, 160},
    {21, "room_newhome_4", 100, 146},           {22, "room_newhome_15", 40, 180},
    {23, "room_surface_13", 400, 250},          {24, "room_quorvane_ruins_3", 216, 200},
    {25, "room_quorvane_ruins_10", 54, 126},    {-10, "room_team_basement", 190, 132},
};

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
    for (const SavePointRow& r : kSavePoints) {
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
