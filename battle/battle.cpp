#include "battle/battle.h"

#include "core/GlobalCont.h"
#include "core/core_util.h"

namespace gloam {

namespace {

// nextEXP: experience from level n to n + 1 (index n - 1); levels 19..28 need
// 20000, any other level 50000.
constexpr int kNextExp[] = {10,   20,   40,   80,    160,   300,   600,   1100,  2300, 3500,
                            4900, 5800, 8400, 9600,  10500, 12700, 18800, 19000};

void start_common(gd::Game& g, const char* starter) {
    gd::Instance* p = find_player(g);
    if (GlobalCont* gc = global_cont(g)) {
        gc->player_x = p ? p->x : 0;
        gc->player_y = p ? p->y : 0;
        gc->player_room = g.roomIndex();
    }
    if (p) p->set("onlineState", "battle");
    g.global("playable") = 0;
    if (g.kind(starter)) g.create(starter);
    g.global("gameState") = 1;
    if (p) p->image_speed = 0;
    destroy_all_of(g, "TextBox");
    destroy_all_of(g, "QuestionBox");
    destroy_all_of(g, "QuestionCursor");
}

void goto_named(gd::Game& g, const char* room) {
    int n = g.roomNumber(room);
    if (n >= 0) g.gotoRoom(n);
}

}  // namespace

int nextEXP(double level) {
    const int l = static_cast<int>(level);
    if (l != level) return 50000;
    if (l >= 1 && l <= 18) return kNextExp[l - 1];
    if (l >= 19 && l <= 28) return 20000;
    return 50000;
}

void battle_start(gd::Game& g) {
    if (global_int(g, "gameState") != 0) return;
    start_common(g, "CombatStarter");
}

void pvp_start(gd::Game& g, double opponentId, int /*guest*/) {
    if (global_int(g, "gameState") != 0) return;
    g.global("lastID") = opponentId;
    start_common(g, "PVPStarter");
}

void CombatStarter::onCreate() { goto_named(game(), "room_combat"); }
void PVPStarter::onCreate() { goto_named(game(), "room_pvp"); }

}  // namespace gloam
