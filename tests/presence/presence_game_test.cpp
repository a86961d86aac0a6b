// The real game headless tells a fake chat client where the player is.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "tests/core/core_fixture.h"
#include "tests/presence/fake_chat_client.h"
#include "tests/support/service_fixture.h"

namespace fs = std::filesystem;
using gd::test::FakeChatClient;
using nlohmann::json;

namespace {

// A runtime directory the client finds through XDG_RUNTIME_DIR, and an installation
// with an application id; the chat client's socket is discord-ipc-0 in that directory.
struct PresenceGame {
    fs::path runtime = gd::test::makeTempDir("gd-runtime");
    fs::path config = gd::test::makeTempDir("gd-config");
    std::unique_ptr<gd::test::LoopbackServer> server;
    std::unique_ptr<gd::test::TestGame> t;

    explicit PresenceGame(bool android = false, bool online = false) {
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        std::ofstream(config / "installation.ini") << "[presence]\napplication_id = 4242\n";
        if (online) server = std::make_unique<gd::test::LoopbackServer>(std::vector<gd::test::LoopbackAccount>{{"alice"}});
        gd::test::Options o = core_options(config.string());
        o.android = android;
        if (server) o.serverUrl = server->url;
        t = std::make_unique<gd::test::TestGame>(o);
        boot_to(*t, room_no(*t, "room_unused_255"));
    }
    ~PresenceGame() {
        t.reset();
        server.reset();
        std::error_code ec;
        fs::remove_all(runtime, ec);
        fs::remove_all(config, ec);
    }
    std::string socket() const { return (runtime / "discord-ipc-0").string(); }
    void enter(const char* room) {
        (*t)->gotoRoom(room_no(*t, room));
        t->run(2);
    }
    // Game end: every MusicCont shuts the presence down.
    void endGame() {
        (*t)->end();
        t->run(1);
        ASSERT_TRUE((*t)->ended());
    }
};

// The client never sends the same activity twice in a row on one connection.
void expect_no_repeats(const FakeChatClient& chat) {
    const auto a = chat.activities();
    for (std::size_t i = 1; i < a.size(); ++i) EXPECT_NE(a[i], a[i - 1]) << a[i].dump();
}

TEST(PresenceGame, MainMenuShowsNotLoggedInWithTheEditionsImage) {
    PresenceGame p;
    FakeChatClient chat(p.socket());
    p.enter("room_mainmenu");
    ASSERT_TRUE(chat.waitForActivity("details", "(Not Logged In)"));
    const json a = chat.activities().back();
    EXPECT_EQ(a, (json{{"details", "(Not Logged In)"},
                       {"assets", {{"large_image", "korvanel"}, {"large_text", "KORVANEL ALPHA"}}}}));
    EXPECT_EQ(chat.frames().front().body["client_id"], "4242");
    p.enter("room_mainmenu");  // a second start changes nothing
    p.enter("room_mainmenu");
    p.endGame();
    ASSERT_TRUE(chat.waitFor([&] { return chat.closedByPeer() == 1; }));
    EXPECT_EQ(chat.connections(), 1);
    int handshakes = 0;
    for (const auto& f : chat.frames()) handshakes += f.op == 0;
    EXPECT_EQ(handshakes, 1);
    const auto all = chat.activities();
    ASSERT_GE(all.size(), 2u);
    // The client sends only the newest activity, so the clear can overtake a start's second
    // line: the one before it is either of the menu's two.
    const std::string before = FakeChatClient::field(all[all.size() - 2], "details");
    EXPECT_TRUE(before == "(Not Logged In)" || before == "Main Menu") << before;
    EXPECT_TRUE(all.back().is_null());  // cleared at game end
    EXPECT_EQ(chat.frames().back().op, 2u);
    expect_no_repeats(chat);
}

TEST(PresenceGame, LoggedInRoomsShowWorldAreaRoleAndLevel) {
    PresenceGame p(false, true);
    FakeChatClient chat(p.socket());
    p.enter("room_mainmenu");
    ASSERT_TRUE(chat.waitForActivity("details", "(Not Logged In)"));
    ASSERT_TRUE(gd::test::svc_test_login(*p.t, "alice"));
    ASSERT_NE((*p.t)->create("Player", 100, 100), nullptr);
    (*p.t)->global("Level") = 7;
    (*p.t)->global("visiblename") = 0;  // the name drawing would set Role2 from the role list
    const struct {
        const char* room;
        const char* role;
        const char* details;
        const char* state;
        const char* icon;
    } walk[] = {
        {"room_ruins_candy", "VIP", "GLOAMDEEP", "Ruins - Candy Bowl", "soul_vip"},
        {"room_ruins_maze", "Admin", "GLOAMDEEP", "Ruins - Leaf Maze", "soul_admin"},
        {"room_brisselm_town", "Owner", "QUILLMARSH??", "Brisselm Town", "soul_owner"},
        {"room_library", "Co-Owner", "GLOAMDEEP", "Brisselm Town", "soul_coowner"},  // no row: kept
        {"room_town_diner", "Developer", "QUILLMARSH??", "Hometown - Diner", "soul_developer"},
        {"room_UBI_1", "Artist", "GLOAMDEEP", "UBI Tower - Front Desk", "soul_artist"},
        {"room_UBI_2", "Player", "GLOAMDEEP", "UBI Tower - Open Offices", "soul_player"},
        {"room_UBI_3", "Guest", "GLOAMDEEP", "UBI Tower - Server Room", "soul_player"},
    };
    for (const auto& w : walk) {
        gd::Instance* pl = (*p.t)->first("Player");
        ASSERT_NE(pl, nullptr) << w.room;
        pl->set("Role2", std::string(w.role));
        p.enter(w.room);
        // An entry may go out in steps; its last step shows the icon with the area.
        ASSERT_TRUE(chat.waitFor([&] {
            const auto all = chat.activities();
            return FakeChatClient::field(all.back(), "small_image") == w.icon &&
                   FakeChatClient::field(all.back(), "state") == w.state;
        })) << w.room << " " << chat.activities().back().dump();
        const json a = chat.activities().back();
        EXPECT_EQ(FakeChatClient::field(a, "details"), w.details) << w.room;
        EXPECT_EQ(FakeChatClient::field(a, "small_text"), "alice - LV 7") << w.room;
        EXPECT_EQ(FakeChatClient::field(a, "large_image"), "korvanel") << w.room;
        EXPECT_FALSE(a.contains("timestamps")) << w.room;  // start time 0 shows no clock
    }
    // Entering the same room again changes nothing, so nothing is sent before the next room.
    const std::size_t before = chat.activities().size();
    p.enter("room_UBI_3");
    p.enter("room_UBI_4");
    ASSERT_TRUE(chat.waitForActivity("state", "UBI Tower - Rooftop"));
    EXPECT_EQ(chat.activities().size(), before + 1);
    expect_no_repeats(chat);
    EXPECT_EQ(chat.connections(), 1);
}

TEST(PresenceGame, AChatClientStartedAfterTheGameIsFound) {
    PresenceGame p;
    p.enter("room_mainmenu");
    p.enter("room_ruins_candy");
    // Time for the first round of attempts to find nothing (a longer pause proves nothing more).
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    FakeChatClient chat(p.socket());  // the client tries again every few seconds
    ASSERT_TRUE(chat.waitForActivity("state", "Ruins - Candy Bowl", 30));
    EXPECT_EQ(chat.activities().size(), 1u);
    EXPECT_EQ(FakeChatClient::field(chat.activities().back(), "details"), "(Not Logged In)");
}

TEST(PresenceGame, OnAndroidOnlyTheMenuStartAndTheShutdownRun) {
    PresenceGame p(true);
    FakeChatClient chat(p.socket());
    p.enter("room_mainmenu");
    ASSERT_TRUE(chat.waitForActivity("details", "Main Menu"));
    p.enter("room_ruins_candy");
    p.enter("room_waterfall_20");
    p.endGame();
    ASSERT_TRUE(chat.waitFor([&] { return chat.closedByPeer() == 1; }));
    const auto a = chat.activities();
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(FakeChatClient::field(a[0], "details"), "Main Menu");
    EXPECT_TRUE(a[1].is_null());
}

TEST(PresenceGame, ShutdownAtGameEndRunsOnceForEveryController) {
    PresenceGame p(true);  // on Android several controllers live side by side
    FakeChatClient chat(p.socket());
    p.enter("room_mainmenu");
    (*p.t)->create("MusicCont");
    (*p.t)->create("MusicCont");
    p.t->run(1);
    ASSERT_GE((*p.t)->count("MusicCont"), 2);
    ASSERT_TRUE(chat.waitForActivity("details", "Main Menu"));
    p.endGame();  // the second and later shutdowns find the client gone and do nothing
    ASSERT_TRUE(chat.waitFor([&] { return chat.closedByPeer() == 1; }));
    EXPECT_EQ(chat.frames().back().op, 2u);
    EXPECT_EQ(chat.connections(), 1);
}

}  // namespace
