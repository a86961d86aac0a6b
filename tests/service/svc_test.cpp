// The svc_ operations in real headless games against the real server on loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "app/embedded_host.h"
#include "client.h"
#include "core/service_keys.h"
#include "operator.h"
#include "platform/engine/game.h"
#include "server.h"
#include "svc.h"

namespace {

namespace fs = std::filesystem;
using gd::Game;
using gd::Value;

constexpr int kHost = 195, kSelf = 0, kOther = 1;
constexpr int kRoomA = 30, kRoomB = 31;

// The host pumps the service once per frame, like the game's own.
struct Host : gd::Instance {
    // The host has to survive a room change, or `svc_step` would stop running after `gotoRoom`.
    void onCreate() override { persistent = true; }
    void onStep() override { svc_step(game()); }
    void onDrawEnd() override { svc_draw(game()); }
};
struct Self : gd::Instance {};
struct Other : gd::Instance {
    // Both fields are filled by the service through the names registered in `makeGame`.
    std::int64_t player_id = 0;
    std::string name;
};

struct Heard {
    std::vector<std::vector<Value>> p2p, login, lost;
    int sessionChanges = 0;
};

// The scripts play the part of the game's own hooks and are later named to the service by number,
// such as 131 for peer messages. They keep a reference to `heard`, so no frame may run after it is
// gone. The start room is kRoomA, so two games begin in the same room.
std::unique_ptr<Game> makeGame(const std::string& url, const fs::path& dir, Heard& heard) {
    gd::GameConfig cfg;
    cfg.serverUrl = url;
    cfg.configDir = (dir / "config").string();
    cfg.userDataDir = (dir / "data").string();
    fs::create_directories(cfg.configDir);
    auto g = std::make_unique<Game>(cfg);
    g->addKind<Host>("TestHost", "", kHost);
    g->addKind<Self>("TestSelf", "", kSelf);
    g->addKind<Other>("TestOther", "", kOther).field("player_id", &Other::player_id).field("name", &Other::name);
    g->addScript("test_p2p", [&heard](Game&, gd::Instance*, const std::vector<Value>& a) {
        heard.p2p.push_back(a);
        return Value(0);
    }, 131);
    g->addScript("test_session", [&heard](Game&, gd::Instance*, const std::vector<Value>&) {
        ++heard.sessionChanges;
        return Value(0);
    }, 138);
    g->addScript("test_chat", [](Game&, gd::Instance*, const std::vector<Value>& a) {
        // A result of 0 holds the line back and 1 lets it go out.
        return Value(a[0].str().rfind("/", 0) == 0 ? 0 : 1);   // commands stay local
    }, 139);
    g->addScript("test_lost", [&heard](Game&, gd::Instance*, const std::vector<Value>& a) {
        heard.lost.push_back(a);
        return Value(0);
    }, 134);
    g->addScript("test_login", [&heard](Game&, gd::Instance*, const std::vector<Value>& a) {
        heard.login.push_back(a);
        return Value(0);
    }, 149);
    // Registered without a number, so it is found by name when the window needs the text for an
    // error code.
    g->addScript("zov_register_error_tostring", [](Game&, gd::Instance*, const std::vector<Value>& a) {
        return Value("texto " + a[0].str());
    });
    g->defineRoom(kRoomA);
    g->defineRoom(kRoomB);
    g->setFirstRoom(kRoomA);
    g->start();
    return g;
}

class SvcTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("gd_svc_test_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        cfg.quiet = true;
        cfg.hashCost = {1, 8 * 1024};
    }
    void TearDown() override {
        games.clear();
        server.reset();
        fs::remove_all(dir);
    }
    void user(const std::string& db, const std::string& name, const std::string& pw = "secret99") {
        ASSERT_EQ(gd::server::ops::createUser(*gd::server::openSqlite(db), name, pw, "", cfg.hashCost), "");
    }
    Game& game(const std::string& url, Heard& heard) {
        // The directory is named after the count of games before this one, so the first uses 0 and
        // the second 1, and their settings stay apart.
        games.push_back(makeGame(url, dir / std::to_string(games.size()), heard));
        Game& g = *games.back();
        svc_init(g, kHost);
        svc_declare_syncable_object(g, kSelf);
        svc_declare_syncable_object(g, kOther);
        svc_configure(g, 1, 160, kSelf, kOther);
        svc_on_connection_lost(g, 134);
        svc_sync_sprite_fields(g, 1, 1);
        return g;
    }
    // Runs every game frame by frame until the condition holds; false after a generous deadline.
    bool until(const std::function<bool()>& cond, double seconds = 10) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            for (auto& g : games) g->step();
            if (cond()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    void login(Game& g, Heard& h, const std::string& name) {
        // The account question is repeated each frame and reads 1 once the answer is in, so the
        // login starts on a working connection.
        ASSERT_TRUE(until([&] { return svc_is_connected(g) && svc_account_exists(g, name) == 1; }));
        svc_login_set_username(g, name);
        svc_login_set_password(g, "secret99");
        svc_login(g, 149);
        ASSERT_TRUE(until([&] { return !h.login.empty(); }));
        ASSERT_EQ(h.login.back()[0].i(), 0);
        // The hooks are set before the session is created, since the last wait counts calls of the
        // session hook.
        svc_on_p2p(g, 131);
        svc_on_session_change(g, 138);
        svc_session_create(g, 1);
        ASSERT_TRUE(until([&] { return h.sessionChanges > 0; }));
    }
    std::vector<Other*> avatars(Game& g) { return g.all<Other>(); }
    // One frame with the key pressed.
    void press(Game& g, int key) {
        g.input().keyDown(key);
        g.step();
        // Released after the frame, so the press is seen by one frame and not held into the next.
        g.input().keyUp(key);
    }
    bool drew(Game& g, const std::string& text) {
        for (const auto& d : g.drawList())
            if (d.text.find(text) != std::string::npos) return true;
        return false;
    }

    fs::path dir;
    gd::server::ServerConfig cfg;
    std::unique_ptr<gd::server::Server> server;
    std::vector<std::unique_ptr<Game>> games;
};

TEST_F(SvcTest, OtherPlayersPeerMessagesAndChatThroughTheGlue) {
    std::string db = (dir / "svc.db").string();
    server = std::make_unique<gd::server::Server>();
    server->start("127.0.0.1", 0, db, cfg);
    user(db, "alice");
    user(db, "bobby");
    std::string url = "ws://127.0.0.1:" + std::to_string(server->port());
    Heard ha, hb;
    Game& a = game(url, ha);
    Game& b = game(url, hb);
    EXPECT_EQ(a.count<Host>(), 1);   // svc_configure made the missing host
    login(a, ha, "alice");
    login(b, hb, "bobby");

    // Persistent because alice changes room further down, and the instance would be left behind
    // otherwise.
    auto* me = a.create<Self>(120, 80);
    me->persistent = true;
    me->sprite_index = 3;
    b.create<Self>(10, 10);
    ASSERT_TRUE(until([&] { return avatars(b).size() == 1 && avatars(b)[0]->visible && avatars(b)[0]->x == 120; }));
    Other* seen = avatars(b)[0];
    EXPECT_EQ(seen->player_id, svc_self_id(a));
    EXPECT_EQ(seen->name, "alice");
    EXPECT_EQ(seen->sprite_index, 3);
    EXPECT_TRUE(seen->persistent);

    me->x = 150;
    ASSERT_TRUE(until([&] { return seen->x == 150; }));
    // alice leaves for kRoomB while bobby stays in kRoomA. His copy of her is hidden and parked at
    // -1000, -1000 and not destroyed, so `seen` stays valid and her room value can still be read.
    a.gotoRoom(kRoomB);
    ASSERT_TRUE(until([&] { return !seen->visible; }));
    EXPECT_EQ(seen->x, -1000);
    EXPECT_EQ(seen->y, -1000);
    EXPECT_EQ(svc_other_get_real(b, svc_self_id(a), "room"), kRoomB);

    // A message reaches the hook with (number, sender, arguments...), never inside the send.
    svc_p2p_send(a, 1, -2, "hola", 3);
    EXPECT_TRUE(ha.p2p.empty());
    ASSERT_TRUE(until([&] { return ha.p2p.size() == 1 && hb.p2p.size() == 1; }));
    // Two arguments were sent, and the hook gets four values because the number 1 and the sender's
    // id come first. The receiver -2 means all players, so alice hears her own message as well.
    ASSERT_EQ(hb.p2p[0].size(), 4u);
    EXPECT_EQ(hb.p2p[0][0].i(), 1);
    EXPECT_EQ(hb.p2p[0][1].integer(), svc_self_id(a));
    EXPECT_EQ(hb.p2p[0][2].str(), "hola");
    EXPECT_EQ(hb.p2p[0][3].num(), 3);

    // The verify hook decides what goes out.
    svc_on_chat_verify(a, 139);
    // The line to be held back goes first. If it got through it would join the other in bobby's
    // log, and the extra 0.2 seconds further down give it time to show.
    svc_chat_send(a, "/noclip", 16777215);
    svc_chat_send(a, "buenas", 16777215);
    auto& bc = gd::service::client(b);
    ASSERT_TRUE(until([&] { return !bc.chatLog().empty(); }));
    until([] { return false; }, 0.2);
    ASSERT_EQ(bc.chatLog().size(), 1u);
    EXPECT_EQ(bc.chatLog()[0].text, "buenas");

    // Unlike a room change, a logout removes the avatar, so `seen` must not be used from here on.
    svc_logout(a);
    ASSERT_TRUE(until([&] { return avatars(b).empty(); }));

    server->stop();
    ASSERT_TRUE(until([&] { return hb.lost.size() == 1; }));
}

TEST_F(SvcTest, RegistrationWindowAndChatBox) {
    std::string db = (dir / "svc.db").string();
    server = std::make_unique<gd::server::Server>();
    server->start("127.0.0.1", 0, db, cfg);
    std::string url = "ws://127.0.0.1:" + std::to_string(server->port());
    user(db, "bobby");
    Heard ha, hb;
    Game& a = game(url, ha);
    Game& b = game(url, hb);
    ASSERT_TRUE(until([&] { return svc_is_connected(a) && svc_is_connected(b); }));

    svc_show_register_window(a);
    EXPECT_TRUE(svc_window_is_open(a));
    // Text and key arrive in the same frame: the text goes into the focused field before the key
    // moves on or submits.
    auto typeField = [&](const std::string& text, int key) {
        a.input().keyboardString = text;
        press(a, key);
    };
    // The fields come in the order name, email, password, password again. Three letters are too
    // few for a name, which is error 6, and the script turns that into "texto 6".
    typeField("abc", gd::vk::Tab);
    typeField("a@b.io", gd::vk::Tab);
    typeField("goodpass1", gd::vk::Tab);
    typeField("goodpass1", gd::vk::Enter);
    ASSERT_TRUE(until([&] { return drew(a, "texto 6"); }));   // the game's own text for the refusal
    EXPECT_TRUE(svc_window_is_open(a));
    EXPECT_FALSE(drew(a, "goodpass1"));                       // passwords show as stars
    // The other fields keep what was typed, so it is enough to enter a new name and tab through to
    // the last one. The text replaces abc and is not added to it.
    typeField("alice", gd::vk::Tab);
    press(a, gd::vk::Tab);
    press(a, gd::vk::Tab);
    press(a, gd::vk::Enter);
    ASSERT_TRUE(until([&] { return !svc_window_is_open(a); }));
    EXPECT_EQ(svc_account_exists(a, "alice"), 1);

    // The chat box: Enter starts typing, Enter sends through the verify hook.
    svc_login_set_username(a, "alice");
    // The `login` helper uses another password and opens a session, so alice logs in by hand. She
    // is in no session, and her line still has to reach bobby, who is in one.
    svc_login_set_password(a, "goodpass1");
    svc_login(a, 149);
    ASSERT_TRUE(until([&] { return !ha.login.empty(); }));
    ASSERT_EQ(ha.login[0][0].i(), 0);
    login(b, hb, "bobby");
    svc_chat_toggle(a, 1);
    svc_chat_toggle(b, 1);
    press(a, gd::vk::Enter);
    a.input().keyboardString = "hola a todos";
    a.step();
    EXPECT_TRUE(drew(a, "alice: hola a todos"));   // the typing line carries the own name
    press(a, gd::vk::Enter);
    ASSERT_TRUE(until([&] { return drew(b, "alice: hola a todos"); }));
}

TEST_F(SvcTest, EmbeddedHostWhenNoAddressIsConfigured) {
    // The host brings its own server and database, so the fixture's `server` stays empty in this
    // test.
    gd::EmbeddedHost host((dir / "host").string());
    Heard h;
    Game& g = game(host.url(), h);
    // `game` sets no update key, so the test names the place where the version is kept.
    gd::service::client(g).setUpdateKey(gloam::service_keys::kVersionSection, gloam::service_keys::kVersionKey);
    ASSERT_TRUE(until([&] { return svc_is_connected(g) && svc_update_check(g) != -1; }));
    // 0 means there is no newer version: the fresh database holds nothing above the client's 160.
    EXPECT_EQ(svc_update_check(g), 0);
    // The operator commands work on the embedded host's file.
    ASSERT_TRUE(fs::exists(host.database()));
    user(host.database(), "alice");
    login(g, h, "alice");
    // The lists exist although the test has not set them up.
    for (int list : {1860, 1861, 1900, 1901, 1902, 1903}) EXPECT_TRUE(svc_highscore_list_exists(g, list));
}

}  // namespace
