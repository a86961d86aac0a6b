#include "online/zov_session.h"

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
constexpr int kRoomCount = 365;
constexpr gd::Colour kDuelOrange = 255 | (127 << 8) | (39 << 16);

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
    if (skin < 0 || skin >= kSkinIds) return false;
    return t.PvP[skin] != 0;
}

// Rooms where the client neither answers nor takes a teleport.
bool teleportFreeRoom(gd::Game& g) {
    return in_room(g, "room_combat") || in_room(g, "room_pvp") || in_room(g, "room_init") || in_room(g, "room_shop");
}

std::int64_t gid(gd::Game& g, std::string_view name) {
    return static_cast<std::int64_t>(g.globalOr(name, 0).num());
}

std::vector<gd::Instance*> enemies(gd::Game& g) {
    return g.kind("PlayerEnemy") ? g.all("PlayerEnemy") : std::vector<gd::Instance*>{};
}

// The peer messages of this duel: from the opponent, or (the turn copy) from this client.
bool fromDuelPartner(gd::Game& g, int message, std::int64_t sender) {
    const std::int64_t last = gid(g, "lastID");
    if (last != 0 && sender == last) return true;
    return message == peer::pvp_turn && sender == svc_self_id(g);
}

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
    if (sparable) bar->set("startHP", newHP + 9999);
}

}  // namespace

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
    game.global("pvpAcceptedID") = static_cast<double>(challenger);
    svc_p2p_send(game, peer::pvp_accept, challenger, static_cast<double>(svc_session_current(game)),
                 static_cast<double>(svc_self_id(game)));
}

void zov_p2p(gd::Game& game, int message, std::int64_t sender, const std::vector<gd::Value>& args) {
    gd::Game& g = game;
    const std::int64_t self = svc_self_id(g);
    const bool duelMessage = message >= peer::pvp_challenge && message <= peer::pvp_spare_end;
    if (duelMessage && !pvpEnabled(g)) return;
    switch (message) {
    case peer::bubble_chat: {
        if (sender == self) return;  // its bubble was typed when it was sent
        if (svc_other_get_real(g, sender, "room") != g.roomIndex()) return;
        const gd::View& v = g.view(0);
        for (PlayerOther* o : g.all<PlayerOther>()) {
            if (o->PlayerID != sender && o->player_id != sender) continue;
            if (o->x < v.x || o->x > v.x + v.w || o->y < v.y || o->y > v.y + v.h) return;
            scrBubbleChat(g, strArg(args, 0), static_cast<double>(sender), static_cast<int>(numArg(args, 1)),
                          static_cast<int>(numArg(args, 2)), static_cast<int>(numArg(args, 3)),
                          static_cast<int>(numArg(args, 4)), static_cast<int>(numArg(args, 5)));
            return;
        }
        return;
    }
    case peer::pvp_challenge:
        g.playSound("sndInvincible");
        for (PlayerOther* o : g.all<PlayerOther>())
            if (o->PlayerID == sender || o->player_id == sender) o->alarm[0] = 1;
        return;
    case peer::pvp_accept: {
        if (!skinCanDuel(g)) return;
        // Only the player this client is challenging may accept.
        const std::string challenged = svc_other_get_string(g, self, "pvpStatusFight");
        const std::string name = svc_other_get_string(g, sender, "name");
        if (challenged.empty() || gd::lower(name) != gd::lower(challenged)) return;
        g.global("lastID") = static_cast<double>(sender);
        g.global("idPVP") = static_cast<double>(sender);
        g.global("lastOpponent") = name;
        svc_session_create(g, session_duel);
        svc_p2p_send(g, peer::pvp_accept_ack, sender, svc_self_name(g), static_cast<double>(sender));
        destroy_all_of(g, "PVPMenu");
        return;
    }
    case peer::pvp_accept_ack:
        if (!skinCanDuel(g) || sender == 0 || sender != gid(g, "pvpAcceptedID")) return;
        g.global("lastID") = static_cast<double>(sender);
        g.global("lastOpponent") = svc_other_get_string(g, sender, "name");
        if (g.global("lastOpponent").str().empty()) g.global("lastOpponent") = strArg(args, 0);
        return;
    case peer::pvp_begin_guest: {
        if (!skinCanDuel(g) || sender == 0 || sender != gid(g, "pvpAcceptedID")) return;
        g.global("pvpAcceptedID") = 0;
        g.global("playable") = 0;
        startDuel(g, 1, sender, svc_other_get_string(g, sender, "name"),
                  static_cast<std::int64_t>(numArg(args, 0)));
        return;
    }
    case peer::pvp_begin_host: {
        const std::int64_t pending = gid(g, "pvpHostPending");
        if (!skinCanDuel(g) || sender != self || pending == 0) return;
        g.global("pvpHostPending") = 0;
        startDuel(g, 2, pending, svc_other_get_string(g, pending, "name"),
                  static_cast<std::int64_t>(numArg(args, 0)));
        return;
    }
    default: break;
    }
    if (duelMessage) {
        if (!in_room(g, "room_pvp") || !fromDuelPartner(g, message, sender)) return;
        switch (message) {
        case peer::pvp_damage_taken: damageTaken(g, sender, numArg(args, 0)); return;
        case peer::pvp_healed: {
            auto list = enemies(g);
            if (list.empty()) return;
            g.playSound("sndHeal");
            for (gd::Instance* e : list) {
                e->set("maxHP", svc_other_get_real(g, sender, "maxHP"));
                e->set("hp", svc_other_get_real(g, sender, "HP"));
            }
            return;
        }
        case peer::pvp_turn: call_if(g, "advanceTurnPVP"); return;
        case peer::pvp_talk:
            for (gd::Instance* e : enemies(g))
                scrSpeechBubblePVP(g, e, strArg(args, 0), static_cast<int>(numArg(args, 1)),
                                   static_cast<int>(numArg(args, 2)), static_cast<int>(numArg(args, 3)),
                                   static_cast<int>(numArg(args, 4)), static_cast<int>(numArg(args, 5)));
            return;
        case peer::pvp_spare_offer:
            for (gd::Instance* e : enemies(g)) e->set("sparable", 1);
            return;
        case peer::pvp_spare_end:
            if (g.kind("CombatEnder")) g.create("CombatEnder");
            return;
        default: return;
        }
    }
    switch (message) {
    case peer::tp_request: {
        if (svc_other_admin_rights(g, sender) == 0 || teleportFreeRoom(g)) return;
        gd::Instance* p = find_player(g);
        if (!p) return;
        // The answer goes to whoever asked, whatever the argument names; it carries the argument back.
        svc_p2p_send(g, peer::tp_goto, sender, p->x, p->y, static_cast<double>(g.roomIndex()), numArg(args, 0));
        return;
    }
    case peer::tp_goto: {
        const std::int64_t requested = gid(g, "tpRequestID");
        const bool answer = requested != 0 && sender == requested;
        if ((svc_other_admin_rights(g, sender) == 0 && !answer) || teleportFreeRoom(g)) return;
        const double room = numArg(args, 2);
        if (room < 0 || room >= kRoomCount || room != std::floor(room)) return;
        if (answer) g.global("tpRequestID") = 0;
        FadeSwitchSequence(g, static_cast<int>(room), numArg(args, 0), numArg(args, 1), 0.2);
        return;
    }
    case peer::ping_echo:
        if (sender != self) return;
        zov_popup(g, "Pong! (" + std::to_string(svc_ping(g)) + "ms)", 65280);
        return;
    default: return;
    }
}

void zov_session_change(gd::Game& game) {
    gd::Game& g = game;
    const std::int64_t idPVP = gid(g, "idPVP");
    if (idPVP == 0) return;
    const double session = static_cast<double>(svc_session_current(g));
    const double self = static_cast<double>(svc_self_id(g));
    svc_p2p_send(g, peer::pvp_begin_guest, idPVP, session, self);
    svc_p2p_send(g, peer::pvp_begin_host, svc_self_id(g), session, svc_other_get_string(g, idPVP, "name"),
                 static_cast<double>(idPVP));
    g.global("pvpHostPending") = static_cast<double>(idPVP);
    g.global("idPVP") = 0;
}

void register_zov_session(gd::Game& game) {
    game.addScript("zov_p2p", [](gd::Game& g, gd::Instance*, const std::vector<gd::Value>& a) {
        // The service hands (message, sender, argument 0, ...); the handler takes the list.
        if (a.size() < 2) return gd::Value(0);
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
        if (!a.empty()) pvp_send_accept(g, static_cast<std::int64_t>(a[0].num()));
        return gd::Value(0);
    });
}

}  // namespace gloam
