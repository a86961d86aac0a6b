// Peer messages between real clients: bubbles by room, the duel hand-off and
// forged messages, teleports.
#include "core/text/SpeechChat.h"
#include "online/zov_session.h"
#include "player/PlayerOther.h"
#include "tests/online/online_fixture.h"

using namespace gloam;

namespace online_test {
namespace {

class onlinePeers : public OnlineTest {
protected:
    // Both in the shared session, each seeing the other's avatar.
    void meet(Peer& a, Peer& b) {
        join_overworld_session(a.g());
        ASSERT_TRUE(until([&] { return svc_session_current(a.g()) >= 0; }));
        join_overworld_session(b.g());
        ASSERT_TRUE(until([&] {
            return svc_session_current(b.g()) == svc_session_current(a.g()) && seen(a.g(), b.name) &&
                   seen(b.g(), a.name);
        }));
    }
    static PlayerOther* seen(gd::Game& g, const std::string& name) {
        for (PlayerOther* o : g.all<PlayerOther>())
            if (o->name == name && o->visible) return o;
        return nullptr;
    }
    static std::vector<SpeechChat*> bubbles(gd::Game& g) { return g.all<SpeechChat>(); }
    static void sendBubble(Peer& from, const std::string& text) {
        svc_p2p_send(from.g(), peer::bubble_chat, -2, text, 15, 53, 53, 53, 53);
    }
};

TEST_F(onlinePeers, BubbleLineShowsInTheSameRoomOnly) {
    Peer& a = open("alice", kRoomA, 120, 120);
    Peer& b = open("bobby", kRoomA, 100, 100);
    meet(a, b);
    sendBubble(a, "hello there");
    ASSERT_TRUE(until([&] { return !bubbles(b.g()).empty(); }));
    SpeechChat* s = bubbles(b.g()).front();
    EXPECT_EQ(s->text, "hello there");
    EXPECT_EQ(s->playerid, a.id());
    EXPECT_EQ(s->object, seen(b.g(), "alice")->id());
    EXPECT_TRUE(bubbles(a.g()).empty());  // its own copy comes back and is ignored

    // Bob leaves for another room: Alice's next line does not reach him.
    for (SpeechChat* old : bubbles(b.g())) old->destroy();
    b.g().defineRoom(kRoomB);
    b.g().gotoRoom(kRoomB);
    ASSERT_TRUE(until([&] { return svc_other_get_real(a.g(), b.id(), "room") == kRoomB; }));
    sendBubble(a, "anyone?");
    settle();
    EXPECT_TRUE(bubbles(b.g()).empty());
}

TEST_F(onlinePeers, DuelHandOffTakesOnlyThePlayersInvolved) {
    Peer& a = open("alice");
    Peer& b = open("bobby", kRoomA, 130, 100);
    Peer& d = open("dave", kRoomA, 160, 100);
    meet(a, b);
    join_overworld_session(d.g());
    ASSERT_TRUE(until([&] { return sameSession(); }));
    const double session = static_cast<double>(svc_session_current(a.g()));

    // Bob challenges Alice, who accepts: Bob creates the duel session and both sides start.
    svc_self_set(b.g(), "pvpStatusFight", "alice");
    ASSERT_TRUE(until([&] { return svc_other_get_string(a.g(), b.id(), "pvpStatusFight") == "alice"; }));
    // Dave forges an accept to Bob, whose challenge names Alice: ignored.
    svc_p2p_send(d.g(), peer::pvp_accept, b.id(), session, static_cast<double>(a.id()));
    settle();
    EXPECT_EQ(b.g().global("idPVP").num(), 0);

    // Dave forges the duel start to Alice before she accepted anyone: ignored.
    svc_p2p_send(d.g(), peer::pvp_begin_guest, a.id(), session, static_cast<double>(d.id()));
    settle();
    EXPECT_EQ(a.g().globalOr("user", 0).num(), 0);
    EXPECT_EQ(a.g().globalOr("lastID", 0).num(), 0);

    pvp_send_accept(a.g(), b.id());
    ASSERT_TRUE(until([&] {
        return a.g().globalOr("user", 0).num() == 1 && b.g().globalOr("user", 0).num() == 2;
    }));
    EXPECT_EQ(a.g().global("lastID").num(), b.id());
    EXPECT_EQ(a.g().global("lastOpponent").str(), "bobby");
    EXPECT_EQ(b.g().global("lastID").num(), a.id());
    EXPECT_EQ(b.g().global("lastOpponent").str(), "alice");
    EXPECT_EQ(b.g().global("idPVP").num(), 0);
    ASSERT_TRUE(until([&] { return svc_session_current(a.g()) == svc_session_current(b.g()); }));
    // The session list follows the join at the server's next tick.
    EXPECT_TRUE(until([&] { return svc_session_type(b.g(), svc_session_current(b.g())) == session_duel; }));

    // A second start for Bob, forged by Dave, changes nothing.
    svc_p2p_send(d.g(), peer::pvp_begin_host, b.id(), session, "dave", static_cast<double>(d.id()));
    settle();
    EXPECT_EQ(b.g().global("lastID").num(), a.id());
}

TEST_F(onlinePeers, DuelMessagesOnlyFromTheOpponentAndInTheDuelRoom) {
    Peer& a = open("alice");
    Peer& b = open("bobby");
    Peer& d = open("dave");
    meet(a, b);
    join_overworld_session(d.g());
    ASSERT_TRUE(until([&] { return sameSession(); }));
    svc_self_set(b.g(), "HP", 17);
    svc_self_set(b.g(), "maxHP", 20);
    a.g().global("lastID") = static_cast<double>(b.id());
    gd::Instance* enemy = a.g().create("PlayerEnemy", 50, 50);
    enemy->persistent = true;

    // Outside the duel room even the opponent's messages are dropped.
    svc_p2p_send(b.g(), peer::pvp_spare_offer, a.id());
    settle();
    EXPECT_EQ(enemy->get("sparable").num(), 0);

    const int pvp = a.g().roomNumber("room_pvp");
    a.g().defineRoom(pvp);
    a.g().gotoRoom(pvp);
    ASSERT_TRUE(until([&] { return a.g().roomIndex() == pvp && svc_other_get_real(a.g(), b.id(), "HP") == 17; }));
    svc_p2p_send(d.g(), peer::pvp_spare_offer, a.id());
    svc_p2p_send(d.g(), peer::pvp_damage_taken, a.id(), 3.0);
    settle();
    EXPECT_EQ(enemy->get("sparable").num(), 0);
    EXPECT_FALSE(a.g().exists("EnemyHealthBar"));

    svc_p2p_send(b.g(), peer::pvp_damage_taken, a.id(), 3.0);
    ASSERT_TRUE(until([&] { return a.g().exists("EnemyHealthBar"); }));
    EXPECT_EQ(enemy->get("hp").num(), 17);
    svc_p2p_send(b.g(), peer::pvp_spare_offer, a.id());
    ASSERT_TRUE(until([&] { return enemy->get("sparable").num() == 1; }));
}

TEST_F(onlinePeers, TeleportsNeedAdminRightsOrTheOwnRequest) {
    Peer& a = open("alice", kRoomA, 100, 100);
    Peer& c = open("carol", kRoomA, 300, 200);  // admin
    meet(a, c);
    c.g().defineRoom(kRoomB);
    int before = a.g().roomIndex();
    // A player without rights cannot move anyone; an admin's goto to a room that does not exist is dropped.
    svc_p2p_send(a.g(), peer::tp_goto, c.id(), 10.0, 10.0, static_cast<double>(kRoomB), 0.0);
    svc_p2p_send(c.g(), peer::tp_goto, a.id(), 10.0, 10.0, 999.0, 0.0);
    settle();
    EXPECT_EQ(c.g().roomIndex(), kRoomA);
    EXPECT_EQ(a.g().roomIndex(), before);

    // A request from a non-admin gets no answer; the admin's request gets one, to the admin.
    svc_p2p_send(a.g(), peer::tp_request, c.id(), static_cast<double>(a.id()));
    settle();
    a.g().defineRoom(kRoomB);
    a.g().gotoRoom(kRoomB);
    ASSERT_TRUE(until([&] { return svc_other_get_real(c.g(), a.id(), "room") == kRoomB; }));
    c.g().global("tpRequestID") = static_cast<double>(a.id());
    // What the answer carries, as Carol's peer-message hook receives it.
    std::vector<gd::Value> answer;
    c.g().addScript("zov_p2p", [&answer](gd::Game& g, gd::Instance*, const std::vector<gd::Value>& m) {
        if (m.size() >= 2 && m[0].i() == peer::tp_goto) answer.assign(m.begin() + 2, m.end());
        if (m.size() >= 2) zov_p2p(g, m[0].i(), static_cast<std::int64_t>(m[1].num()), {m.begin() + 2, m.end()});
        return gd::Value(0);
    });
    svc_p2p_send(c.g(), peer::tp_request, a.id(), 12345.0);  // the argument names nobody
    ASSERT_TRUE(until([&] { return c.g().roomIndex() == kRoomB; }));
    ASSERT_EQ(answer.size(), 4u);
    EXPECT_EQ(answer[2].num(), kRoomB);
    EXPECT_EQ(answer[3].num(), 12345.0);  // argument 0 of the request, not the answer's sender
    EXPECT_EQ(c.g().global("tpRequestID").num(), 0);
    ASSERT_TRUE(until([&] { return c.player() && c.player()->x == 100 && c.player()->y == 100; }, 5));
}

TEST_F(onlinePeers, PingEchoFromItselfOnly) {
    Peer& a = open("alice");
    Peer& b = open("bobby");
    meet(a, b);
    svc_p2p_send(b.g(), peer::ping_echo, a.id());
    settle();
    EXPECT_EQ(a.g().count("PopUp"), 0);
    svc_p2p_send(a.g(), peer::ping_echo, a.id());
    ASSERT_TRUE(until([&] { return a.g().count("PopUp") == 1; }));
}

}  // namespace
}  // namespace online_test
