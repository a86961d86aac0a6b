#include "battle/pvp.h"

#include <algorithm>
#include <cmath>

#include "battle/PlayerEnemy.h"
#include "battle/TurnCont.h"
#include "battle/attack_patterns.h"
#include "battle/battle_util.h"
#include "battle/combat_room.h"
#include "core/core_util.h"
#include "core/peer_messages.h"
#include "platform/service/svc.h"
#include "player/skin_tables.h"

namespace gloam {

namespace {

struct EarlyTurns {
    int count = 0;
};

constexpr double kDeathTimer = 60;
constexpr double kMaxDuelDamage = 99;

PlayerEnemy* duel_opponent_object(gd::Game& g) { return g.first<PlayerEnemy>(); }

}  // namespace

int pvp_take_early_turns(gd::Game& g) {
    const int n = g.ext<EarlyTurns>().count;
    g.ext<EarlyTurns>().count = 0;
    return n;
}

void pvp_forget_early_turns(gd::Game& g) { g.ext<EarlyTurns>().count = 0; }

void advanceTurnPVP(gd::Game& g) {
    destroy_all_of(g, "EnemyAttack");
    if (PlayerEnemy* opp = duel_opponent_object(g)) {
        opp->fleeTimer = kDeathTimer;
        if (opp->pvpState2 == 0) {
            opp->pvpState = opp->pvpState == DuelMyMove ? DuelTheirMove : DuelMyMove;
            opp->pvpState2 = 1;
            opp->turnRequested = 0;
        } else {
            opp->pvpState2 = 0;
        }
    } else if (any_of(g, "PVPStarter")) {
        // The other side acted before this one reached the duel room: the opponent object
        // takes this turn when it is created, so both sides agree on who moves.
        ++g.ext<EarlyTurns>().count;
        return;
    }
    destroy_all_of(g, "TextBox");
    if (TurnCont* t = turn_cont(g)) t->perform(0);
}

void pvp_turn_received(gd::Game& g) {
    if (PlayerEnemy* opp = duel_opponent_object(g); opp && opp->pvpState2 == 1) {
        pattern_stop(g, *opp);
        advanceTurnPVP(g);
    }
    advanceTurnPVP(g);
}

void advanceTurnPVP1(gd::Game& g) {
    if (in_room(g, "room_pvp")) {
        svc_p2p_send(g, peer::pvp_turn, svc_self_id(g), g.globalOr("lastID", 0));
        return;
    }
    destroy_all_of(g, "TextBox");
    if (TurnCont* t = turn_cont(g)) t->perform(0);
}

bool pvp_request_turn(gd::Game& g) {
    PlayerEnemy* opp = duel_opponent_object(g);
    if (!opp) return false;
    // One request per choice: only the side that may act, in its menu turn, once. The acts
    // that reach here twice (Skip Turn, Talk) and a refused Spare so toggle DuelState once on
    // both clients and play the actor's pattern, its bullets hurting by 1.
    TurnCont* t = turn_cont(g);
    if (opp->pvpState != DuelMyMove || opp->turnRequested || (t && t->turn != PlayerTurn)) return false;
    opp->turnRequested = 1;
    const std::int64_t other = static_cast<std::int64_t>(opp->PlayerID);
    svc_p2p_send(g, peer::pvp_turn, other, static_cast<double>(svc_self_id(g)));
    svc_p2p_send(g, peer::pvp_turn, svc_self_id(g), static_cast<double>(other));
    opp->fleeTimer = kDeathTimer;
    return true;
}

void pvp_end(gd::Game& g) {
    combat_end(g);
    for (gd::Instance* o : g.kind("PlayerOther") ? g.all("PlayerOther") : std::vector<gd::Instance*>{})
        o->visible = false;
}

double pvp_last_damage(gd::Game& g) {
    const double v = svc_other_get_real(g, static_cast<std::int64_t>(g.globalOr("lastID", 0).num()), "lastDamage");
    // A peer's word: a whole number in the range a FIGHT can give and a little over.
    if (!std::isfinite(v)) return 0;
    return std::clamp(std::round(v), 0.0, kMaxDuelDamage);
}

void register_pvp(gd::Game& game) {
    auto script = [&game](const char* name, void (*fn)(gd::Game&)) {
        game.addScript(name, [fn](gd::Game& g, gd::Instance*, const std::vector<gd::Value>&) {
            fn(g);
            return gd::Value(0);
        });
    };
    // What the pvp_turn handler runs; the patterns' ends and the win path call advanceTurnPVP.
    script("advanceTurnPVP", pvp_turn_received);
    script("advanceTurnPVP1", advanceTurnPVP1);
    script("pvp_end", pvp_end);
    // The duel's check act (no act row names it): it only ends the choice.
    if (!game.hasScript(game.scriptNumber("act_pvpcheck"))) script("act_pvpcheck", advanceTurn);
    // The duel track of the opponent's look, run as the opponent.
    game.addScript("pvp_music", [](gd::Game& g, gd::Instance* self, const std::vector<gd::Value>&) {
        auto* opp = dynamic_cast<PlayerEnemy*>(self);
        if (!opp) return gd::Value(0);
        if (opp->name == "Dummy") return gd::Value(g.soundNumber("mus_prebattle"));
        return gd::Value(pvp_music_of(g, opp->PlayerSkin, opp->PlayerSkinOutfit));
    });
}

}  // namespace gloam
