#include "battle/battle.h"

#include <algorithm>

#include "battle/battle_util.h"
#include "battle/pvp.h"
#include "platform/service/svc.h"
#include "core/Event.h"
#include "core/GlobalCont.h"
#include "core/core_util.h"
#include "core/game_lists.h"

namespace gloam {

namespace {

// nextEXP: experience from level n to n + 1 (index n - 1); levels 19..28 need
// 20000, any other level 50000.
constexpr int kNextExp[] = {10,   20,   40,   80,    160,   300,   600,   1100,  2300, 3500,
                            4900, 5800, 8400, 9600,  10500, 12700, 18800, 19000};

// How long enemyList was when the running battle was accepted: what a refused request
// appended lies beyond it. enemy_populate empties the list and this with it.
struct BattleRequests {
    size_t accepted = 0;
};

void start_common(gd::Game& g, const char* starter) {
    gd::Instance* p = find_player(g);
    if (GlobalCont* gc = global_cont(g)) {
        gc->player_x = p ? p->x : 0;
        gc->player_y = p ? p->y : 0;
        gc->player_room = g.roomIndex();
    }
    if (p) p->set("onlineState", "battle");
    g.global("playable") = 0;
    if (auto* list = list_of(g, "enemyList")) g.ext<BattleRequests>().accepted = list->size();
    if (g.kind(starter)) g.create(starter);
    g.global("gameState") = 1;
    if (p) p->image_speed = 0;
    // Dialogue open at the start is dropped; the room chat entry goes with it.
    for (const char* k : {"TextBox", "ChatInput", "QuestionBox", "QuestionCursor"}) destroy_all_of(g, k);
}

// A refused request: the monsters its starter appended do not wait for the next battle,
// and a queued after-battle entry right behind the queued request goes too.
void refuse(gd::Game& g, gd::Instance* queue) {
    if (auto* list = list_of(g, "enemyList")) {
        const size_t keep = std::min(list->size(), g.ext<BattleRequests>().accepted);
        list->resize(keep);
    }
    auto* ev = dynamic_cast<Event*>(queue);
    if (ev && ev->run.step == step::battle_start && !ev->event_list.empty() &&
        ev->event_list.front().step == step::triggerEntityEvent)
        ev->event_list.pop_front();
}

}  // namespace

void battle_requests_taken(gd::Game& g) { g.ext<BattleRequests>().accepted = 0; }

int nextEXP(double level) {
    const int l = static_cast<int>(level);
    if (l != level) return 50000;
    if (l >= 1 && l <= 18) return kNextExp[l - 1];
    if (l >= 19 && l <= 28) return 20000;
    return 50000;
}

void battle_start(gd::Game& g) {
    if (global_int(g, "gameState") != 0) {
        refuse(g, first_of(g, "Event"));
        return;
    }
    start_common(g, "CombatStarter");
}

void pvp_start(gd::Game& g, double opponentId, int /*guest*/) {
    if (global_int(g, "gameState") != 0) {
        refuse(g, nullptr);
        return;
    }
    svc_configure(g, 1, 160, 256, 257);  // the hearts stand for the players now
    pvp_forget_early_turns(g);
    // The duel's record goes by this duel's own choices: a victory that comes before any
    // choice (the opponent's timer, an opponent that never arrives) is no FIGHT win.
    g.global("lastAction") = "";
    g.global("lastID") = opponentId;
    start_common(g, "PVPStarter");
}

bool battle_request(gd::Game& g, gd::Instance* starter, const std::vector<int>& monsters) {
    if (global_int(g, "gameState") != 0) return false;
    auto* list = list_of(g, "enemyList");
    if (!list) return false;
    for (int m : monsters) {
        const gd::Value number{static_cast<double>(m)};
        list->push_back(number);
    }
    battle_start(g);
    scr_talk_after_combat(g, starter);
    return true;
}

}  // namespace gloam
