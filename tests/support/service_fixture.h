#pragma once
// A real server on loopback with a few accounts, and a login of a test game
// through the svc_ calls (the game's own host object pumps the client).
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/service_keys.h"
#include "platform/service/client.h"
#include "platform/service/svc.h"
#include "server/operator.h"
#include "server/server.h"
#include "server/storage.h"
#include "tests/support/harness.h"

namespace gd::test {

struct LoopbackAccount {
    std::string name;
    std::int64_t admin = 0;
    bool staff = false;
};

class LoopbackServer {
public:
    // gameStore: (section, key, value) rows of the game-wide store.
    explicit LoopbackServer(const std::vector<LoopbackAccount>& accounts, bool highscoreLists = true,
                            const std::vector<std::array<std::string, 3>>& gameStore = {}) {
        dir = makeTempDir("gd-loopback");
        db = (dir / "server.db").string();
        cfg.quiet = true;
        cfg.hashCost = {1, 8 * 1024};
        auto store = server::openSqlite(db);
        if (highscoreLists) {
            EXPECT_EQ(server::ops::init(*store), "");  // init creates the six lists
        }
        for (const auto& a : accounts) {
            EXPECT_EQ(server::ops::createUser(*store, a.name, "secret99", "", cfg.hashCost), "");
            if (a.admin) {
                EXPECT_EQ(server::ops::setAdmin(*store, a.name, a.admin), "");
            }
            if (a.staff) {
                EXPECT_EQ(server::ops::setStaff(*store, a.name, true, gloam::service_keys::kStaffSection, gloam::service_keys::kStaffKey), "");
            }
        }
        for (const auto& [sec, key, value] : gameStore) EXPECT_EQ(server::ops::setGameStore(*store, sec, key, value), "");
        store.reset();
        start();
    }
    ~LoopbackServer() {
        server.stop();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    void start() {
        server.start("127.0.0.1", port, db, cfg);
        port = server.port();
        url = "ws://127.0.0.1:" + std::to_string(port);
    }
    void stop() { server.stop(); }

    std::filesystem::path dir;
    std::string db, url;
    int port = 0;
    server::ServerConfig cfg;
    server::Server server;
};

// Runs the games a frame at a time until cond holds or the time is up.
inline bool run_until(const std::vector<TestGame*>& games, const std::function<bool()>& cond, double seconds = 15) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        for (TestGame* t : games) t->run(1);
        if (cond()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    return false;
}

// Connects (svc_configure makes the host object) and logs in; false on a refused login.
inline bool svc_test_login(TestGame& t, const std::string& name, const std::string& password = "secret99") {
    Game& g = t.game();
    auto result = std::make_shared<int>(-1);  // the script outlives this call
    g.addScript("test_login_finished", [result](Game&, Instance*, const std::vector<Value>& a) {
        *result = a.empty() ? -2 : a[0].i();
        return Value(0);
    });
    const int& code = *result;
    svc_init(g, 195);
    svc_configure(g, 1, 160, 0, 1);
    if (!run_until({&t}, [&] { return svc_is_connected(g) && svc_account_exists(g, name) == 1; })) return false;
    svc_login_set_username(g, name);
    svc_login_set_password(g, password);
    svc_login(g, g.scriptNumber("test_login_finished"));
    if (!run_until({&t}, [&] { return code != -1; })) return false;
    return code == 0;
}

// Runs until every store write of this client was answered by the server.
inline bool svc_test_settle(TestGame& t) {
    return run_until({&t}, [&] { return service::client(t.game()).unsavedWrites() == 0; });
}

}  // namespace gd::test
