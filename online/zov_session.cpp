/*
 * Receives the peer messages and runs the duel handshake, teleports and chat on them. zov_p2p
 * finds the message's row in kRoutes, runs its guards and then its handler. For a duel,
 * pvp_send_accept records the challenger and answers; the challenger's onAccept creates the
 * session; zov_session_change then sends one begin message to the guest and one to itself, and
 * each side ends in startDuel. The steps share their state through the globals pvpAcceptedID,
 * idPVP, pvpHostPending and lastID, where 0 means nobody, and the guards use these to refuse
 * messages out of turn.
 */
#include "online/zov_session.h"

#include <array>
#include <cmath>

#include "core/Event.h"
#include "core/core_util.h"
#include "core/game_lists.h"
#include "core/player_helpers.h"
#include "core/text/SpeechBubblePVP.h"
#include "core/text/SpeechChat.h"
#include "core/toasts.h"
#include "platform/service/svc.h"
#include "player/PlayerOther.h"
#include "player/skin_tables.h"

namespace gloam {

namespace {

constexpr int kPlayerEnemy = 159;
// onTpGoto takes room numbers from 0 to 364.
constexpr int kRoomCount = 365;
constexpr gd::Colour kDuelOrange = 255 | (127 << 8) | (39 << 16);

// Peers choose the arguments, so a missing one, a NaN or an infinity reads as 0. Handlers cast the
// result to integers, which C++ leaves undefined for NaN and infinity.
double numArg(const std::vector<gd::Value>& a, size_t i) {
    if (i >= a.size()) return 0;
    double v = a[i].num();
    return std::isfinite(v) ? v : 0;
}
std::string strArg(const std::vector<gd::Value>& a, size_t i) { return i < a.size() ? a[i].str() : ""; }

bool pvpEnabled(gd::Game& g) { return g.globalOr("pvp_enable", 1).num() == 1; }

// The own skin has a duel pattern.
bool skinCanDuel(gd::Game& g) {
    SkinTables& t = skin_tables(g);
    if (!t.built) build_skin_tables(g);
    int skin = g.globalOr("skin", 0).i();
    // Has to come before the lookup: a skin number outside the table cannot duel and must not
    // index it.
    if (skin < 0 || skin >= kSkinIds) return false;
    return t.PvP[skin] != 0;
}

// Rooms where the client neither answers nor takes a teleport.
bool teleportFreeRoom(gd::Game& g) {
    return in_room(g, "room_combat") || in_room(g, "room_pvp") || in_room(g, "room_init") || in_room(g, "room_shop");
}

// Ids are kept in globals as doubles, which hold whole numbers exactly up to 2 to the power 53. An
// unset global reads as 0, nobody.
std::int64_t gid(gd::Game& g, std::string_view name) {
    return static_cast<std::int64_t>(g.globalOr(name, 0).num());
}

std::vector<gd::Instance*> enemies(gd::Game& g) {
    // Looks for the kind first; without it the list is just empty, which opponentPresent and the
    // loops over it handle.
    return g.kind("PlayerEnemy") ? g.all("PlayerEnemy") : std::vector<gd::Instance*>{};
}

// The common end of the handshake for both sides: role 1 is the guest, from onBeginGuest, and role
// 2 the host, from onBeginHost. It records the opponent in lastID, which fromOpponent checks for
// the rest of the duel, joins the session, and puts the opponent on enemyList before pvp_start
// runs. pvp_start gets 1 for the guest and 0 for the host.
void startDuel(gd::Game& g, int role, std::int64_t opponent, const std::string& name, std::int64_t session) {
    g.global("buttonColor") = static_cast<double>(kDuelOrange);
    g.global("user") = role;
    g.global("lastID") = static_cast<double>(opponent);
    // Once the other side moved sessions its values may be gone: keep the name recorded earlier.
    if (!name.empty()) g.global("lastOpponent") = name;
    svc_session_join(g, session);
    if (auto* list = list_of(g, "enemyList")) {
        const gd::Value enemy{static_cast<double>(kPlayerEnemy)};
        list->push_back(enemy);
    }
    call_if(g, "pvp_start", {static_cast<double>(opponent), role == 1 ? 1 : 0});
    scr_talk_after_combat(g, first_of(g, "ZOV"));
}

// The remaining HP comes from the sender's synced values; the amount in the message only tells
// where the bar starts. With HP 30 and amount 12 the bar runs from 42 to 30 at 12 / 15 = 0.8 a
// tick. If the opponent is sparable, the hit counts as final: hp and the bar's end are 0, so the
// same numbers give 42 / 15 = 2.8.
void damageTaken(gd::Game& g, std::int64_t sender, double amount) {
    auto list = enemies(g);
    if (list.empty()) return;
    gd::Instance* opp = list.front();
    const double maxHP = svc_other_get_real(g, sender, "maxHP");
    const double hp = svc_other_get_real(g, sender, "HP");
    const bool sparable = opp->get("sparable").num() == 1;
    for (gd::Instance* e : list) {
        e->set("shake", 20);
        e->set("hp", sparable ? 0 : hp);
    }
    if (!g.kind("EnemyHealthBar")) return;
    gd::Instance* bar = g.create("EnemyHealthBar", opp->x, opp->y);
    if (!bar || !bar->alive()) return;
    const double newHP = sparable ? 0 : hp;
    double startHP = hp + amount;
    bar->set("target", opp->id());
    bar->set("maxHP", maxHP);
    bar->set("startHP", startHP);
    bar->set("newHP", newHP);
    bar->set("hp_i", startHP);
    bar->set("drainSPD", (startHP - newHP) / 15);
    // Comes after hp_i and drainSPD are worked out, so those keep the real numbers and only the
    // bar's startHP becomes 9999.
    if (sparable) bar->set("startHP", newHP + 9999);
}


// ---- the receiving table: one row per message, its guards in order, then its handler ----

struct PeerIn {
    gd::Game& g;
    int message;
    std::int64_t sender;
    // A reference to the caller's list: a PeerIn must not be kept beyond the zov_p2p call that
    // made it.
    const std::vector<gd::Value>& args;
};
using Guard = bool (*)(const PeerIn&);
using Handler = void (*)(const PeerIn&);
struct Route {
    peer::Message message;
    // pvp_begin_host fills all five places, so a longer guard list needs a larger array.
    std::array<Guard, 5> guards;  // unused places are null
    Handler handle;
};

bool duelOption(const PeerIn& m) { return pvpEnabled(m.g); }
bool ownSkinDuels(const PeerIn& m) { return skinCanDuel(m.g); }
bool notFromSelf(const PeerIn& m) { return m.sender != svc_self_id(m.g); }
bool fromSelf(const PeerIn& m) { return m.sender == svc_self_id(m.g); }
bool inDuelRoom(const PeerIn& m) { return in_room(m.g, "room_pvp"); }
bool opponentPresent(const PeerIn& m) { return !enemies(m.g).empty(); }
bool admin(const PeerIn& m) { return svc_other_admin_rights(m.g, m.sender) != 0; }
bool teleportRoom(const PeerIn& m) { return !teleportFreeRoom(m.g); }
// A duel starts only from the overworld: a begin message during a battle is refused before
// the handler joins the duel session, so no session or enemy list is left half changed.
bool inOverworld(const PeerIn& m) { return global_int(m.g, "gameState") == 0; }
// The duel's own messages come from its opponent only.
bool fromOpponent(const PeerIn& m) {
    // Without the test for 0, a sender of 0 would pass as the opponent while no duel has been
    // recorded.
    const std::int64_t last = gid(m.g, "lastID");
    return last != 0 && m.sender == last;
}
// The turn copy comes from the opponent or from this client itself.
bool fromDuelSide(const PeerIn& m) { return fromOpponent(m) || fromSelf(m); }
// The duel room, or the transition into it (a turn sent before this side arrived is kept).
bool inDuelOrEntering(const PeerIn& m) { return inDuelRoom(m) || any_of(m.g, "PVPStarter"); }
// Only the player this client is challenging may accept.
bool fromChallenged(const PeerIn& m) {
    // Reads this client's own synced pvpStatusFight, the name of the player being challenged.
    // Names are compared without regard to case, and an empty one matches nobody, so an accept
    // without a challenge is dropped.
    const std::string challenged = svc_other_get_string(m.g, svc_self_id(m.g), "pvpStatusFight");
    const std::string name = svc_other_get_string(m.g, m.sender, "name");
    return !challenged.empty() && gd::lower(name) == gd::lower(challenged);
}
// Only the challenger this client accepted answers it.
bool fromAccepted(const PeerIn& m) { return m.sender != 0 && m.sender == gid(m.g, "pvpAcceptedID"); }
bool hostPending(const PeerIn& m) { return gid(m.g, "pvpHostPending") != 0; }
// A teleport: an admin's, or the answer to this client's own request.
bool adminOrAnswer(const PeerIn& m) {
    // The request has to be open: once onTpGoto has set tpRequestID to 0, only admins pass.
    const std::int64_t requested = gid(m.g, "tpRequestID");
    return admin(m) || (requested != 0 && m.sender == requested);
}

void onBubbleChat(const PeerIn& m) {
    gd::Game& g = m.g;
    // A bubble shows only for a sender in the same room whose avatar lies inside the view. The
    // sender may match either id field, and the first match ends the search, so one message makes
    // at most one bubble.
    if (svc_other_get_real(g, m.sender, "room") != g.roomIndex()) return;
    const gd::View& v = g.view(0);
    for (PlayerOther* o : g.all<PlayerOther>()) {
        if (o->PlayerID != m.sender && o->player_id != m.sender) continue;
        if (o->x < v.x || o->x > v.x + v.w || o->y < v.y || o->y > v.y + v.h) return;
        scrBubbleChat(g, strArg(m.args, 0), static_cast<double>(m.sender), static_cast<int>(numArg(m.args, 1)),
                      static_cast<int>(numArg(m.args, 2)), static_cast<int>(numArg(m.args, 3)),
                      static_cast<int>(numArg(m.args, 4)), static_cast<int>(numArg(m.args, 5)));
        return;
    }
}

void onChallenge(const PeerIn& m) {
    m.g.playSound("sndInvincible");
    for (PlayerOther* o : m.g.all<PlayerOther>())
        if (o->PlayerID == m.sender || o->player_id == m.sender) o->alarm[0] = 1;
}

void onAccept(const PeerIn& m) {
    gd::Game& g = m.g;
    const std::string name = svc_other_get_string(g, m.sender, "name");
    g.global("lastID") = static_cast<double>(m.sender);
    // Set before the session is created, because zov_session_change does nothing while idPVP is 0.
    g.global("idPVP") = static_cast<double>(m.sender);
    g.global("lastOpponent") = name;
    svc_session_create(g, session_duel);
    svc_p2p_send(g, peer::pvp_accept_ack, m.sender, svc_self_name(g), static_cast<double>(m.sender));
    destroy_all_of(g, "PVPMenu");
}

void onAcceptAck(const PeerIn& m) {
    gd::Game& g = m.g;
    g.global("lastID") = static_cast<double>(m.sender);
    g.global("lastOpponent") = svc_other_get_string(g, m.sender, "name");
    // The synced name can be empty; the acknowledgement carries the sender's name as its first
    // argument for that case.
    if (g.global("lastOpponent").str().empty()) g.global("lastOpponent") = strArg(m.args, 0);
}

void onBeginGuest(const PeerIn& m) {
    gd::Game& g = m.g;
    // Uses up the acceptance: a repeated begin message then fails fromAccepted and cannot start
    // the duel twice.
    g.global("pvpAcceptedID") = 0;
    g.global("playable") = 0;
    startDuel(g, 1, m.sender, svc_other_get_string(g, m.sender, "name"),
              static_cast<std::int64_t>(numArg(m.args, 0)));
}

void onBeginHost(const PeerIn& m) {
    gd::Game& g = m.g;
    // This message comes from the client itself, so its sender is not the opponent; the opponent's
    // id was left here by zov_session_change. It is read before the reset, which makes a second
    // begin message fail hostPending.
    const std::int64_t pending = gid(g, "pvpHostPending");
    g.global("pvpHostPending") = 0;
    startDuel(g, 2, pending, svc_other_get_string(g, pending, "name"), static_cast<std::int64_t>(numArg(m.args, 0)));
}

void onDamageTaken(const PeerIn& m) { damageTaken(m.g, m.sender, numArg(m.args, 0)); }

void onHealed(const PeerIn& m) {
    gd::Game& g = m.g;
    g.playSound("sndHeal");
    for (gd::Instance* e : enemies(g)) {
        e->set("maxHP", svc_other_get_real(g, m.sender, "maxHP"));
        e->set("hp", svc_other_get_real(g, m.sender, "HP"));
    }
}

void onTurn(const PeerIn& m) { call_if(m.g, "advanceTurnPVP"); }

void onTalk(const PeerIn& m) {
    for (gd::Instance* e : enemies(m.g))
        scrSpeechBubblePVP(m.g, e, strArg(m.args, 0), static_cast<int>(numArg(m.args, 1)),
                           static_cast<int>(numArg(m.args, 2)), static_cast<int>(numArg(m.args, 3)),
                           static_cast<int>(numArg(m.args, 4)), static_cast<int>(numArg(m.args, 5)));
}

void onSpareOffer(const PeerIn& m) {
    // From now on damageTaken treats any hit on this opponent as final and shows 0 hp.
    for (gd::Instance* e : enemies(m.g)) e->set("sparable", 1);
}

void onSpareEnd(const PeerIn& m) {
    // Creates one CombatEnder at most, so a repeated message does not end the fight twice.
    if (m.g.kind("CombatEnder") && !any_of(m.g, "CombatEnder")) m.g.create("CombatEnder");
}

void onTpRequest(const PeerIn& m) {
    gd::Game& g = m.g;
    gd::Instance* p = find_player(g);
    // Without a Player there is no position to send, so the request goes unanswered. Otherwise the
    // answer holds x, y and room in the order onTpGoto reads them.
    if (!p) return;
    // The answer goes to whoever asked, whatever the argument names; it carries the argument back.
    svc_p2p_send(g, peer::tp_goto, m.sender, p->x, p->y, static_cast<double>(g.roomIndex()), numArg(m.args, 0));
}

void onTpGoto(const PeerIn& m) {
    gd::Game& g = m.g;
    const double room = numArg(m.args, 2);
    // Refuses numbers that name no room: -1, 365 and 12.5 all stop here, before the cast below
    // could cut 12.5 to 12.
    if (room < 0 || room >= kRoomCount || room != std::floor(room)) return;
    const std::int64_t requested = gid(g, "tpRequestID");
    // One request allows one answer. A teleport from an admin who was not asked leaves the request
    // open.
    if (requested != 0 && m.sender == requested) g.global("tpRequestID") = 0;
    FadeSwitchSequence(g, static_cast<int>(room), numArg(m.args, 0), numArg(m.args, 1), 0.2);
}

void onPingEcho(const PeerIn& m) {
    zov_popup(m.g, "Pong! (" + std::to_string(svc_ping(m.g)) + "ms)", 65280);
}

// Each message has one row, since zov_p2p stops at the first match and a second row would never
// run. Guards run from left to right and the first refusal drops the message without an answer, so
// a new message needs here every condition its handler relies on.
const Route kRoutes[] = {
    {peer::bubble_chat, {notFromSelf}, onBubbleChat},  // its own bubble was typed when it was sent
    {peer::pvp_challenge, {duelOption}, onChallenge},
    {peer::pvp_accept, {duelOption, ownSkinDuels, fromChallenged}, onAccept},
    {peer::pvp_accept_ack, {duelOption, ownSkinDuels, fromAccepted}, onAcceptAck},
    {peer::pvp_begin_guest, {duelOption, ownSkinDuels, fromAccepted, inOverworld}, onBeginGuest},
    {peer::pvp_begin_host, {duelOption, ownSkinDuels, fromSelf, hostPending, inOverworld}, onBeginHost},
    {peer::pvp_damage_taken, {duelOption, inDuelRoom, fromOpponent, opponentPresent}, onDamageTaken},
    {peer::pvp_healed, {duelOption, inDuelRoom, fromOpponent, opponentPresent}, onHealed},
    {peer::pvp_turn, {duelOption, inDuelOrEntering, fromDuelSide}, onTurn},
    {peer::pvp_talk, {duelOption, inDuelRoom, fromOpponent}, onTalk},
    {peer::pvp_spare_offer, {duelOption, inDuelRoom, fromOpponent}, onSpareOffer},
    {peer::pvp_spare_end, {duelOption, inDuelRoom, fromOpponent}, onSpareEnd},
    {peer::tp_request, {admin, teleportRoom}, onTpRequest},
    {peer::tp_goto, {adminOrAnswer, teleportRoom}, onTpGoto},
    {peer::ping_echo, {fromSelf}, onPingEcho},
};

}  // namespace

// Gives the first session of this type in the service's list, or -1 when there is none;
// join_overworld_session takes -1 as the sign to create one.
std::int64_t zov_session_find_by_type(gd::Game& game, int type) {
    for (int i = 0; i < svc_session_count(game); ++i) {
        std::int64_t id = svc_session_id(game, i);
        if (svc_session_type(game, id) == type) return id;
    }
    return -1;
}

void join_overworld_session(gd::Game& game) {
    std::int64_t s = zov_session_find_by_type(game, session_overworld);
    if (s == -1) svc_session_create(game, session_overworld);
    else svc_session_join(game, s);
}

void pvp_send_accept(gd::Game& game, std::int64_t challenger) {
    // Recorded before the message goes out, because the acknowledgement and the begin message that
    // follow are taken only from this id.
    game.global("pvpAcceptedID") = static_cast<double>(challenger);
    svc_p2p_send(game, peer::pvp_accept, challenger, static_cast<double>(svc_session_current(game)),
                 static_cast<double>(svc_self_id(game)));
}

void zov_p2p(gd::Game& game, int message, std::int64_t sender, const std::vector<gd::Value>& args) {
    const PeerIn in{game, message, sender, args};
    // A message number without a row falls through the loop and is ignored.
    for (const Route& r : kRoutes) {
        if (r.message != message) continue;
        for (Guard guard : r.guards)
            if (guard && !guard(in)) return;
        r.handle(in);
        return;
    }
}

void zov_session_change(gd::Game& game) {
    gd::Game& g = game;
    // Only the host has idPVP set, from onAccept, so other session changes end here. Both sides
    // get the number of the current session: the guest needs it to join, and the host's own copy
    // leads it through startDuel as well. pvpHostPending then keeps the opponent's id for
    // onBeginHost.
    const std::int64_t idPVP = gid(g, "idPVP");
    if (idPVP == 0) return;
    const double session = static_cast<double>(svc_session_current(g));
    const double self = static_cast<double>(svc_self_id(g));
    svc_p2p_send(g, peer::pvp_begin_guest, idPVP, session, self);
    svc_p2p_send(g, peer::pvp_begin_host, svc_self_id(g), session, svc_other_get_string(g, idPVP, "name"),
                 static_cast<double>(idPVP));
    g.global("pvpHostPending") = static_cast<double>(idPVP);
    // Cleared so that the next session change does not send the begin messages again.
    g.global("idPVP") = 0;
}

void register_zov_session(gd::Game& game) {
    game.addScript("zov_p2p", [](gd::Game& g, gd::Instance*, const std::vector<gd::Value>& a) {
        // The service hands (message, sender, argument 0, ...); the handler takes the list.
        if (a.size() < 2) return gd::Value(0);
        // Needs the size check above: with fewer than two values, begin() + 2 would lie past the
        // end.
        std::vector<gd::Value> rest(a.begin() + 2, a.end());
        zov_p2p(g, a[0].i(), static_cast<std::int64_t>(a[1].num()), rest);
        return gd::Value(0);
    });
    game.addScript("zov_session_change", [](gd::Game& g, gd::Instance*, const std::vector<gd::Value>&) {
        zov_session_change(g);
        return gd::Value(0);
    });
    game.addScript("zov_session_find_by_type", [](gd::Game& g, gd::Instance*, const std::vector<gd::Value>& a) {
        return gd::Value(static_cast<double>(zov_session_find_by_type(g, a.empty() ? 0 : a[0].i())));
    });
    game.addScript("join_overworld_session", [](gd::Game& g, gd::Instance*, const std::vector<gd::Value>&) {
        join_overworld_session(g);
        return gd::Value(0);
    });
    game.addScript("pvp_send_accept", [](gd::Game& g, gd::Instance*, const std::vector<gd::Value>& a) {
        // Without an id there is nobody to answer, so nothing is recorded or sent.
        if (!a.empty()) pvp_send_accept(g, static_cast<std::int64_t>(a[0].num()));
        return gd::Value(0);
    });
}

}  // namespace gloam
