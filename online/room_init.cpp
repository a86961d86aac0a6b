/*
 * Loads the player's record into globals, rebuilds the controllers and the player, and goes to the
 * room that the record or the reset mode picks. The order matters: old instances go before new
 * ones are created, and the stats are loaded before the player exists. The global "initReset"
 * carries the decision through: 1 leads to the reset room, while 2, set here when the record has
 * no room, leads to the intro room.
 */
#include "online/room_init.h"

#include <cmath>
#include <string>

#include "core/Event.h"
#include "core/core_util.h"
#include "online/zov_save.h"
#include "online/zov_session.h"
#include "platform/engine/game.h"
#include "platform/service/svc.h"

namespace gloam {

namespace {

constexpr gd::Colour kOrange = 255 | (127 << 8) | (39 << 16);
constexpr double kResetX = 160, kResetY = 940;
constexpr double kHubX = 188, kHubY = 273;

double readNum(gd::Game& g, const char* sec, const char* key, double dflt) {
    // A NaN or infinite entry counts as missing, so the globals filled from here stay finite.
    double v = zov_player_ini_read(g, sec, key, dflt).num();
    return std::isfinite(v) ? v : dflt;
}
void load(gd::Game& g, const char* global, const char* sec, const char* key, double dflt) {
    g.global(global) = readNum(g, sec, key, dflt);
}

// Cuts toward zero, so 3.9 looks up ID 3; a missing ID is 0.
double savedId(gd::Game& g) { return std::trunc(readNum(g, "Pos", "ID", 0)); }

gd::Instance* createPlayer(gd::Game& g, double x, double y) {
    if (!g.kind("Player")) return nullptr;
    gd::Instance* p = g.create("Player", x, y);
    // The alarm is set only if the player survived its own creation.
    if (p && p->alive()) p->alarm[0] = 3;
    return p;
}

}  // namespace

void room_init(gd::Game& game) {
    gd::Game& g = game;
    // A hub start is this load's own decision; a later load decides from the record again.
    if (g.globalOr("initReset", 0).num() == 2) g.global("initReset") = 0;
    // Taken after the clearing above, so mode is never 2 here; step 15 reads the global afresh
    // because step 8 may set it.
    const int mode = g.globalOr("initReset", 0).i();
    // 1.
    g.global("encounter") = 0;
    g.global("buttonColor") = static_cast<double>(kOrange);
    g.input().keyboardString.clear();
    g.global("lastChat") = 0;
    g.global("dance") = 0;
    g.global("setting") = 0;
    // 2.
    load(g, "pets", "Basic Stat", "Pet", 0);
    load(g, "encounterMode", "Settings", "Encounter Mode", 0);
    load(g, "badge", "Settings", "Badge", -1);
    load(g, "petxp", "Basic Stat", "Pet XP", 0);
    load(g, "petlevel", "Basic Stat", "Pet Level", 1);
    load(g, "pvpWins", "Basic Stat", "PvP Wins", 0);
    load(g, "pvpLoses", "Basic Stat", "PvP Loses", 0);
    // 3, 4.
    for (const char* kind : {"GlobalCont", "KeyCont", "MusicCont", "Player", "Camera"}) destroy_all_of(g, kind);
    if (g.kind("MusicCont")) g.create("MusicCont");
    // 5.
    load(g, "Level", "Stat", "Karvoth", 1);
    load(g, "G", "Stat", "Gold", 0);
    load(g, "EXP", "Stat", "EXPs", 0);
    load(g, "Outfit", "Basic Stat", "Used Outfit", 0);
    load(g, "skin", "Basic Stat", "Used SkinID", 0);
    load(g, "Quorvane", "Unlocked AUs", "Quorvane", 0);
    // The service gets the values from the globals just loaded, so both sides agree.
    svc_self_set(g, "Level", g.global("Level"));
    svc_self_set(g, "EXP", g.global("EXP"));
    load(g, "kills", "Enemy", "kills", 0);
    load(g, "spares", "Enemy", "spares", 0);
    load(g, "dummyExists", "Enemy", "Dummy", 0);
    // 6.
    g.global("lastID") = 0;
    g.global("lastOpponent") = "";
    g.global("idPVP") = 0;
    g.global("pvpAcceptedID") = 0;
    g.global("pvpHostPending") = 0;
    // 7, 8.
    double id = savedId(g);
    gd::Instance* player;
    if (mode == 1) {
        player = createPlayer(g, kResetX, kResetY);
    } else if (zov_loadroom(g, id, "room") != 0) {
        player = createPlayer(g, zov_loadroom(g, id, "x"), zov_loadroom(g, id, "y"));
    } else {
        // Room 0 means the ID has no saved place. The 2 tells step 15 to skip the record and take
        // the intro room.
        player = createPlayer(g, kHubX, kHubY);
        g.global("initReset") = 2;
    }
    // 9.
    g.global("playable") = 1;
    // 10.
    for (int n = 0; n < 8; ++n) {
        // The eight slots have the keys "ItemID0" to "ItemID7". Each fills four globals: name,
        // short name, flavor text and item number, all 0 for an empty slot.
        const std::string key = "ItemID" + std::to_string(n);
        const double item = readNum(g, "Inventory", key.c_str(), 0);
        if (item != 0) {
            g.global(inventory_item_global(n, 0)) = call_if(g, "item_get", {item, "name"});
            g.global(inventory_item_global(n, 1)) = call_if(g, "item_get", {item, "shortname"});
            g.global(inventory_item_global(n, 2)) = call_if(g, "item_get", {item, "flavor"});
        } else {
            for (int c = 0; c < 3; ++c) g.global(inventory_item_global(n, c)) = 0;
        }
        g.global(inventory_item_global(n, 3)) = item;
        // Writes back the number as read, so an entry that wasn't finite is stored as 0.
        svc_player_store_write(g, "Inventory", key, item);
    }
    // 11.
    if (g.kind("Camera")) g.create("Camera");
    if (g.kind("GlobalCont")) g.create("GlobalCont");
    // 12.
    join_overworld_session(g);
    // 13.
    zov_autosave(g, player, 0);
    // 14.
    if (any_of(g, "Event")) {
        event_append(g, step::fadeController, {0, 0.05});
        nextEvent(g);
    }
    // 15.
    const int reset = g.globalOr("initReset", 0).i();
    int target;
    if (reset == 1) {
        target = g.roomNumber("room_reset");
    } else {
        // Read again, so that an ID changed by the autosave in step 13 would count.
        id = savedId(g);
        // Both a hub start and an ID without a room give 0 here and so end in the intro room.
        target = reset == 2 ? 0 : static_cast<int>(zov_loadroom(g, id, "room"));
        if (target == 0) {
            target = g.roomNumber("room_intro");
            createPlayer(g, kHubX, kHubY);
        }
    }
    // A negative number is no room, and the game then stays where it is.
    if (target >= 0) g.gotoRoom(target);
}

void register_room_init(gd::Game& game) {
    game.defineRoom("room_init").setup = [](gd::Game& g) { room_init(g); };
}

}  // namespace gloam
