// The menu's ping cell against the real server on loopback: the echo comes back
// to the own client as peer message 102 from itself, and the menu stays open.
#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/service/svc.h"
#include "player/CMenu.h"
#include "server/operator.h"
#include "server/server.h"
#include "server/storage.h"
#include "tests/player/avatar_fixture.h"

namespace avatar_test {
namespace {

namespace fs = std::filesystem;
constexpr int kHostObject = 195;

struct PumpHost : gd::Instance {
    // The host has to outlive the room change in enterRoom, which comes after svc_init.
    void onCreate() override { persistent = true; }
    // The service advances once per game frame, so waiting for the server means running frames.
    void onStep() override { svc_step(game()); }
};

TEST(menuPing, EchoComesBackFromTheServerToOneself) {
    fs::path dir = gd::test::makeTempDir("gd-menus-ping");
    std::string db = (dir / "server.db").string();
    gd::server::ServerConfig cfg;
    cfg.quiet = true;
    cfg.hashCost = {1, 8 * 1024};
    // The account is written before the server starts on the same database file.
    ASSERT_EQ(gd::server::ops::createUser(*gd::server::openSqlite(db), "alice", "secret99", "", cfg.hashCost), "");
    gd::server::Server server;
    // Port 0 lets the system pick a free port, which is read back through server.port() for the
    // client's address.
    server.start("127.0.0.1", 0, db, cfg);
    {
        gd::test::Options o = noStart();
        o.serverUrl = "ws://127.0.0.1:" + std::to_string(server.port());
        gd::test::TestGame t{o};
        gd::Game& g = t.game();
        if (!g.kindByNumber(kHostObject)) g.addKind<PumpHost>("TestPumpHost", "", kHostObject);
        std::vector<std::vector<gd::Value>> got;
        std::vector<gd::Value> login;
        // Records each peer message whole: element 0 is the message number, element 1 the sender.
        g.addScript("zov_p2p", [&](gd::Game&, gd::Instance*, const std::vector<gd::Value>& a) {
            got.push_back(a);
            return gd::Value(0);
        });
        g.addScript("test_login_done", [&](gd::Game&, gd::Instance*, const std::vector<gd::Value>& a) {
            login = a;
            return gd::Value(0);
        });
        svc_init(g, kHostObject);
        enterRoom(t, nullptr, 200, 200);
        // Runs a frame before each check, for up to 15 seconds of real time. The limit is not in
        // frames because the replies come over a socket, at their own pace; the short sleep leaves
        // time for them.
        auto until = [&](const std::function<bool()>& cond) {
            auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
            while (std::chrono::steady_clock::now() < end) {
                t.run(1);
                if (cond()) return true;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            return false;
        };
        ASSERT_TRUE(until([&] { return svc_is_connected(g) && svc_account_exists(g, "alice") == 1; }));
        svc_login_set_username(g, "alice");
        svc_login_set_password(g, "secret99");
        svc_login(g, g.scriptNumber("test_login_done"));
        // An empty vector means the login callback has not run yet; its first argument is 0 on
        // success.
        ASSERT_TRUE(until([&] { return !login.empty(); }));
        ASSERT_EQ(login[0].i(), 0);
        svc_session_create(g, 1);
        // The session number stays negative until there is a session, and the ping is sent only
        // after that.
        ASSERT_TRUE(until([&] { return svc_session_current(g) >= 0; }));

        g.global("playable") = 1;
        auto key = [&](const char* k) {
            t.press(k);
            t.run(2);
        };
        key("C");
        for (const char* k : {"DOWN", "DOWN", "Z", "DOWN", "LEFT"}) key(k);  // functions, row 2 column 3
        auto* m = g.first<CMenu>();
        ASSERT_NE(m, nullptr);
        // Cells count from 0 in rows of three, so row 2 column 3 is 1 * 3 + 2 = 5. Checked before
        // Z, so a changed menu layout fails here and not as a timeout below.
        ASSERT_EQ(m->pointCellTotal, 5);
        key("Z");
        ASSERT_TRUE(until([&] { return !got.empty(); }));
        EXPECT_EQ(got[0].at(0).i(), 102);
        EXPECT_EQ(got[0].at(1).integer(), svc_self_id(g));
        EXPECT_EQ(got[0].size(), 2u);  // no arguments
        EXPECT_NE(g.first<CMenu>(), nullptr);
    }
    // The client went with the block above, so the server stops after it and before its database
    // directory is removed.
    server.stop();
    std::error_code ec;
    // With an error code the removal does not throw, so a leftover file cannot fail the test.
    fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace avatar_test
