#pragma once
// The way-in screens driven headless against a real server on loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/installation.h"
#include "core/screen_fades.h"
#include "platform/service/svc.h"
#include "server/operator.h"
#include "server/server.h"
#include "server/storage.h"
#include "tests/support/harness.h"

namespace title_test {

constexpr int kHostObject = 195;
constexpr const char* kPassword = "secret99";

// The service host where the game's own is not on this branch: it pumps the service.
struct PumpHost : gd::Instance {
    void onCreate() override {
        persistent = true;
        gd::Game& g = game();
        svc_init(g, kHostObject);
        svc_set_game_secret(g, gloam::installation(g).gameSecret);
        svc_configure(g, 1, 1, -1, -1);
    }
    void onStep() override { svc_step(game()); }
    void onDraw() override { svc_draw(game()); }
};

inline void addHost(gd::Game& g) {
    if (!g.kind("ZOV")) g.addKind<PumpHost>("ZOV", "", kHostObject);
}

inline int room(gd::Game& g, const char* name) { return g.roomNumber(name); }

class TitleServer : public ::testing::Test {
public:
    std::filesystem::path dir;
    std::string db, url;
    gd::server::Server server;
    gd::server::ServerConfig cfg;
    std::vector<std::unique_ptr<gd::test::TestGame>> games;

    void SetUp() override {
        dir = gd::test::makeTempDir("gd-title");
        db = (dir / "server.db").string();
        cfg.quiet = true;
        cfg.hashCost = {1, 8 * 1024};
        cfg.forbiddenWords = {"badword"};
        auto s = gd::server::openSqlite(db);
        ASSERT_EQ(gd::server::ops::init(*s), "");
        for (const char* name : {"alice", "bobby", "carol"})
            ASSERT_EQ(gd::server::ops::createUser(*s, name, kPassword, "", cfg.hashCost), "");
        server.start("127.0.0.1", 0, db, cfg);
        url = "ws://127.0.0.1:" + std::to_string(server.port());
    }
    void TearDown() override {
        games.clear();
        server.stop();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // A game against this server, not yet started; first room by name.
    gd::test::TestGame& open(const char* firstRoom, bool android = false, const std::string& serverUrl = "") {
        gd::test::Options o;
        o.start = false;
        o.android = android;
        o.serverUrl = serverUrl.empty() ? url : serverUrl;
        games.push_back(std::make_unique<gd::test::TestGame>(o));
        gd::test::TestGame& t = *games.back();
        addHost(t.game());
        t->setFirstRoom(t->roomNumber(firstRoom));
        t->start();
        return t;
    }

    // Runs frames until cond holds, at most `seconds` of wall time (the server answers in real time).
    static bool until(gd::test::TestGame& t, const std::function<bool()>& cond, double seconds = 10) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (cond()) return true;
            t.run(1);
        }
        return cond();
    }

    // Types a user name and password into the desktop fields and presses Enter on each,
    // waiting for the account lookup before the password's Enter.
    bool typeLogin(gd::test::TestGame& t, const std::string& user, const std::string& pass) {
        gd::Game& g = t.game();
        t.script("0 type " + user);
        t.run(2);
        if (!until(t, [&] { return svc_account_exists(g, user) == 1; })) return false;
        t.press("ENTER");
        t.run(3);
        t.script("0 type " + pass);
        t.run(2);
        t.press("ENTER");
        t.run(3);
        return true;
    }
    bool loggedIn(gd::Game& g) { return svc_is_logged_in(g); }
};

// The texts of the toasts shown at this moment.
inline std::vector<std::string> toasts(gd::Game& g) {
    std::vector<std::string> out;
    if (!g.kind("PopUp")) return out;
    for (gd::Instance* p : g.all("PopUp")) out.push_back(p->get("music").str());
    return out;
}

}  // namespace title_test
