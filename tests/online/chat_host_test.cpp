// The game chat's console with and without rights, and the service host's
// screens: connection loss and the update gate.
#include "online/ZOV.h"
#include "platform/service/svc_state.h"
#include "online/ZOVChat.h"
#include "online/zov_names.h"
#include "online/zov_session.h"

#include <fstream>
#include "tests/online/online_fixture.h"

using namespace gloam;

namespace online_test {
namespace {

// Real clients on a test server check what a console line answers, whether it closes the chat, and
// what it changes in the globals, the player and other clients. The host tests then follow a
// client through lost connection, a newer version, name tag roles and the connect room. Network
// results arrive over several frames, so they are awaited with until(), while local effects are
// read after a fixed number of frames. Tests that set up the service themselves write their
// settings file first.
class onlineConsole : public OnlineTest {
protected:
    // Gives nullptr if the created object is not a ZOVChat; the tests go by chatOpen instead of
    // this result.
    ZOVChat* openChat(Peer& p) { return dynamic_cast<ZOVChat*>(p.g().create("ZOVChat")); }
    bool chatOpen(Peer& p) { return p.g().count("ZOVChat") > 0; }
};

// One console line with its expected outcome, shared by the tables for a player without rights and
// for an admin.
struct Case {
    const char* line;
    int sent;        // zov_console's answer
    bool staysOpen;  // the game chat afterwards
};

TEST_F(onlineConsole, PlayerWithoutRights) {
    Peer& a = open("alice");
    gd::Game& g = a.g();
    // Only plain text is sent. The refused commands differ in whether they leave the chat open, so
    // both columns are needed to tell them apart.
    const Case cases[] = {
        {"hello everyone", 1, true}, {"/NOCLIP", 0, true},     {"/ghost", 0, true},     {"/size 4", 0, true},
        {"/spd 9", 0, false},        {"/tp bobby", 0, false},  {"//skin 5", 0, false},  {"/unban dave", 0, false},
        {"/playerid alice", 0, false}, {"/hide-name", 0, false}, {"/list", 0, false},
    };
    // Each line gets a fresh chat, because some lines close it; what stays open is destroyed so
    // that the next case starts with none.
    for (const Case& c : cases) {
        openChat(a);
        EXPECT_EQ(zov_console(g, c.line), c.sent) << c.line;
        a.t->run(1);
        EXPECT_EQ(chatOpen(a), c.staysOpen) << c.line;
        g.destroyAll("ZOVChat");
        a.t->run(1);
    }
    // globalOr supplies 0 for a global that no accepted command has ever set.
    EXPECT_EQ(g.globalOr("anticlip", 0).num(), 0);
    EXPECT_EQ(g.globalOr("ghost", 0).num(), 0);
    EXPECT_EQ(g.global("visiblename").num(), 0);
    EXPECT_EQ(g.globalOr("tpRequestID", 0).num(), 0);
    EXPECT_EQ(g.global("skin").num(), 0);
    EXPECT_DOUBLE_EQ(a.player()->spd, 3);
    EXPECT_DOUBLE_EQ(a.player()->image_xscale, 1);
    EXPECT_EQ(a.chatLines("You do not have permission to use this command."), 1);

    // "//zov" prints its ten local lines and sends nothing.
    openChat(a);
    EXPECT_EQ(zov_console(g, "//ZOV"), 0);
    EXPECT_EQ(a.chatLines(" > ZOV DEBUG INFO <"), 1);
    EXPECT_EQ(a.chatLines("   ZOV CLIENT VER = 160"), 1);
    EXPECT_EQ(a.chatLines("   CONNECTED = true"), 1);
    EXPECT_EQ(a.chatLines("   ISO NUM = "), 1);
}

TEST_F(onlineConsole, AdminWithTheStaffFlag) {
    Peer& b = open("bobby");
    Peer& c = open("carol", kRoomA, 300, 200);
    gd::Game& g = c.g();
    join_overworld_session(b.g());
    // Bobby's session has to exist before Carol joins, so that she has one to enter.
    ASSERT_TRUE(until([&] { return svc_session_current(b.g()) >= 0; }));
    join_overworld_session(g);
    // Both directions are awaited: Carol looks Bobby up by name, and later he has to receive her
    // pull.
    ASSERT_TRUE(until([&] { return svc_other_find_by_name(g, "bobby") >= 0 && svc_other_find_by_name(b.g(), "carol") >= 0; }));

    // Command names match whatever their case, and the hyphenated spellings are accepted too. The
    // id commands leave the chat open, so their answer can be read there.
    const Case cases[] = {
        {"/noclip", 0, false}, {"/Ghost-Mode", 0, false}, {"/size", 0, true},  {"/spd 20", 0, false},
        {"//skin 200", 0, false}, {"/playerid bobby", 0, true}, {"/player-id carol", 0, true},
        {"/get-id nobody", 0, true},
    };
    for (const Case& cs : cases) {
        openChat(c);
        EXPECT_EQ(zov_console(g, cs.line), cs.sent) << cs.line;
        c.t->run(1);
        EXPECT_EQ(chatOpen(c), cs.staysOpen) << cs.line;
        g.destroyAll("ZOVChat");
        c.t->run(1);
    }
    EXPECT_EQ(g.global("anticlip").num(), 1);
    EXPECT_EQ(g.global("ghost").num(), 1);
    // "/size" without a figure falls back to 3.
    EXPECT_EQ(c.chatLines("Your size has been changed to 3."), 1);
    EXPECT_DOUBLE_EQ(c.player()->image_xscale, 3);
    // Values above the limit are cut, not refused: a speed of 20 becomes 10, and skin 200 becomes
    // 168 below.
    EXPECT_DOUBLE_EQ(c.player()->spd, 10);
    EXPECT_DOUBLE_EQ(c.player()->runspd, 12);
    EXPECT_DOUBLE_EQ(c.player()->runimg_spd, 1);
    EXPECT_EQ(g.global("skin").num(), 168);
    EXPECT_EQ(c.chatExact(std::to_string(b.id())), 1);
    EXPECT_EQ(c.chatExact(std::to_string(c.id())), 1);
    // An unknown name is answered with -1 in place of an id.
    EXPECT_EQ(c.chatExact("-1"), 1);

    // "/tp" without a blank loses the name's first letter: nobody is asked.
    zov_console(g, "/tpbobby");
    EXPECT_EQ(g.globalOr("tpRequestID", 0).num(), 0);
    // Neither the command nor the player's name depends on case.
    zov_console(g, "/TP2 Bobby");
    EXPECT_EQ(g.global("tpRequestID").num(), b.id());

    // The pull is announced once in the public chat and moves Bobby here.
    b.g().defineRoom(kRoomB);
    b.g().gotoRoom(kRoomB);
    // Carol's client must have seen Bobby in the other room first; otherwise finding him in kRoomA
    // would not prove that the pull moved him.
    ASSERT_TRUE(until([&] { return svc_other_get_real(g, b.id(), "room") == kRoomB; }));
    zov_console(g, "/tp2me bobby");
    ASSERT_TRUE(until([&] { return b.g().roomIndex() == kRoomA && b.chatLines("carol Pulled bobby") == 1; }));
    // Gives a second copy of the announcement time to arrive before the lines are counted again.
    settle();
    EXPECT_EQ(b.chatLines("carol Pulled bobby"), 1);
    EXPECT_EQ(c.chatLines("carol Pulled bobby"), 1);
}

TEST_F(onlineConsole, ChatScreenCutsTypingForPlayersWithoutRights) {
    Peer& a = open("alice");
    Peer& c = open("carol");
    openChat(a);
    openChat(c);
    const std::string line(50, 'x');
    // The typed text is written straight into the input, longer than the limit of 40 that applies
    // to Alice; Carol's 50 characters stay whole.
    a.g().input().keyboardString = line;
    c.g().input().keyboardString = line;
    a.t->run(1);
    c.t->run(1);
    EXPECT_EQ(a.g().input().keyboardString.size(), 40u);
    EXPECT_EQ(c.g().input().keyboardString.size(), 50u);
    EXPECT_EQ(a.g().global("chatmenu").num(), 1);
    EXPECT_EQ(a.player()->onlineState, "gamechat");
    // The pause key closes it only after its first ten frames.
    a.t->press("ESCAPE");
    // The chat is four frames old after this run, so the key is ignored. Eight more frames bring
    // it to twelve, and the next press closes it.
    a.t->run(3);
    ASSERT_TRUE(chatOpen(a));
    a.t->run(8);
    a.t->press("ESCAPE");
    a.t->run(3);
    EXPECT_FALSE(chatOpen(a));
    EXPECT_EQ(a.g().global("chatmenu").num(), 0);
    EXPECT_EQ(a.player()->onlineState, "normal");
}

// ---- the host ---------------------------------------------------------------------

class onlineHost : public OnlineTest {};

TEST_F(onlineHost, LostConnectionShowsTheDisconnectScreenUntilAKey) {
    Peer& a = open("alice");
    gd::Game& g = a.g();
    // Makes sure a host exists, so that the count of 0 below means it was removed.
    ASSERT_EQ(g.count("ZOV"), 1);
    server.stop();
    ASSERT_TRUE(until([&] { return g.roomIndex() == g.roomNumber("room_disconnect"); }));
    a.t->run(2);
    EXPECT_EQ(g.count("ZOV"), 0);
    EXPECT_EQ(g.count("Disconnect"), 1);
    EXPECT_EQ(g.count("Player"), 0);  // suspended with everything else
    a.t->press("Z");
    a.t->run(3);
    EXPECT_TRUE(g.ended());
}

// A phone has no key: a tap (touch down, then up) ends the game there as well.
TEST_F(onlineHost, ATapEndsTheGameOnTheDisconnectScreen) {
    Peer& a = open("alice");
    gd::Game& g = a.g();
    server.stop();
    ASSERT_TRUE(until([&] { return g.roomIndex() == g.roomNumber("room_disconnect"); }));
    a.t->run(2);
    g.input().touch(0, 160, 120);
    a.t->run(2);
    // The finger is still down here: the release ends the game, not the touch.
    EXPECT_FALSE(g.ended());
    g.input().untouch(0);
    a.t->run(3);
    EXPECT_TRUE(g.ended());
}

class onlineUpdate : public OnlineTest {
protected:
    // Fills the server's game store with version 161, one above the client's 160, before any
    // client connects.
    onlineUpdate() : OnlineTest({{{"Information", "ZOV Version", "161"}}}) {}
};

TEST_F(onlineUpdate, NewerVersionInTheGameStoreOpensTheUpdateScreen) {
    Peer& a = open("alice", kRoomA, 0, 0, false);
    gd::Game& g = a.g();
    // The stream is a temporary and closes at the end of this statement, so the settings are fully
    // on disk before the service starts.
    std::ofstream(a.t->configDir() / "installation.ini") << "[service]\ndownload_page = https://example.invalid/get\n";
    svc_init(g, kZovObject);
    svc_configure(g, 1, kZovClientVersion, 0, 1);
    ASSERT_TRUE(until([&] { return g.roomIndex() == g.roomNumber("room_update"); }));
    a.t->run(2);
    EXPECT_EQ(g.count("ZOV"), 0);
    EXPECT_EQ(g.global("playable").num(), 0);
    a.t->press("Z");
    a.t->run(3);
    EXPECT_TRUE(g.ended());
    // The key press opens the page named in the settings file as well as ending the game.
    EXPECT_EQ(a.t->backend().lastUrl(), "https://example.invalid/get");
}

TEST_F(onlineHost, NameTagRolesFollowTheRoleUserList) {
    Peer& a = open("alice", kRoomA, 0, 0, false);
    std::ofstream(a.t->configDir() / "installation.ini") << "[roles]\nalice = Owner\nBobby = VIP\ncarol = Co-Owner\n";
    // The rows fix the order of precedence: a listed Owner stays Owner even as admin, while admin
    // outranks a listed VIP. An unlisted name is Player or Admin by the flag alone, and names
    // match whatever their case.
    struct Row {
        bool admin;
        const char* name;
        const char* role;
        double colour;
    } rows[] = {
        {false, "dave", "Player", 16777215}, {true, "dave", "Admin", 6384127},  {false, "BOBBY", "VIP", 65535},
        {true, "bobby", "Admin", 6384127},   {true, "Alice", "Owner", 15391129}, {false, "carol", "Co-Owner", 13402423},
    };
    for (const Row& r : rows) {
        NameTag t = name_tag_role(a.g(), r.admin, r.name);
        EXPECT_EQ(t.role, r.role) << r.name;
        EXPECT_EQ(t.colour, r.colour) << r.name;
    }
}

}  // namespace
}  // namespace online_test

namespace online_test {
namespace {

TEST_F(onlineHost, HostSetUpAndTheConnectStep) {
    Peer& a = open("alice", kRoomA, 0, 0, false);
    gd::Game& g = a.g();
    g.gotoRoom(g.roomNumber("room_zov_connect"));
    a.t->run(1);
    // A reference to the live service state, so the checks read what the set-up left behind after
    // the host itself was removed.
    auto& s = g.ext<gd::service::SvcState>();
    // The connect step connected, made a host that ran its set-up, then removed it.
    EXPECT_EQ(g.count("ZOV"), 0);
    EXPECT_EQ(g.count("CrashController"), 1);
    EXPECT_EQ(s.hookLost, 134);
    EXPECT_EQ(s.hookTransaction, 147);
    EXPECT_FALSE(s.allowGuest);
    EXPECT_FALSE(s.messageReporting);
    EXPECT_TRUE(s.hideErrors);
    EXPECT_TRUE(s.syncSprite && s.syncFrame);
    EXPECT_EQ(s.syncable, (std::set<int>{0, 1, 256, 257}));
    EXPECT_EQ(s.client.version(), 160);
    // The colour packs three parts of eight bits, lowest first: 41 + 25088 + 15728640 = 15753769.
    EXPECT_EQ(s.theme.colours["c_background1"], 41 + 98 * 256 + 240 * 65536);  // the connect step's theme
    EXPECT_EQ(s.theme.colours["c_selection"], 13421772);                      // only the host sets it
    EXPECT_EQ(s.theme.titleFont, 13);
    EXPECT_EQ(s.theme.smallFont, 12);
    EXPECT_EQ(g.global("encounterMode").num(), 0);

    // No host pumps while the room is shown; after 60 frames the login room follows.
    const int connectRoom = g.roomNumber("room_zov_connect");
    // This wait is meant to run out: without a host the connection does not complete while the
    // room is shown.
    EXPECT_FALSE(until([&] { return svc_is_connected(g) && g.roomIndex() == connectRoom; }, 0.5));
    ASSERT_TRUE(until([&] { return g.roomIndex() == g.roomNumber("room_zov"); }, 10));

    // A failed trusted transaction restarts the game.
    zov_transaction(g, 7, 0, "no");
    EXPECT_EQ(g.debugLog().back(), "Handling result of TT with id 7 and result no");
}

}  // namespace
}  // namespace online_test
