/*
 * Gives each service test a running server on a free loopback port, a database file in a directory
 * of its own, and clients that live in the same process. Notifications do not arrive in the
 * background: they reach a player's `heard` list when `until` or the test steps that player, so a
 * test acts, waits on a condition and then looks at the list. Settings in `cfg` count from the
 * next `startServer`, and `op` writes accounts straight to the database file. Clients connect
 * after the server is up, because `url` asks it for its port.
 */
#pragma once
// The real server on loopback and clients that pump it, shared by the service tests.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "client.h"
#include "core/service_keys.h"
#include "operator.h"
#include "server.h"
#include "storage.h"

namespace gd::test {

using gd::server::Server;
using gd::server::ServerConfig;
using gd::service::Client;
using gd::service::Notification;
using gd::service::Val;
using Kind = Notification::Kind;
namespace fs = std::filesystem;

inline ServerConfig testConfig() {
    ServerConfig cfg;
    cfg.quiet = true;
    cfg.hashCost = {1, 8 * 1024};   // cheapest Argon2id: tests are about behaviour
    // The limits are far above what an ordinary test reaches, so a test that checks one lowers the
    // field in `cfg` before starting the server.
    cfg.maxAccountsPerAddress = 1000;
    cfg.loginFailuresPerMinute = 1000;
    cfg.forbiddenWords = {"badword"};
    cfg.operatorKeys = {{gloam::service_keys::kStaffSection, gloam::service_keys::kStaffKey}};
    return cfg;
}

// One client and everything its hooks would have heard.
struct Player {
    Client client;
    std::vector<Notification> heard;
    explicit Player(Client::Options o = {}) : client(o) {}
    void step() {
        // Appending can move the whole vector, so a pointer from `last` is good only until the
        // next step or `take`.
        for (auto& n : client.step()) heard.push_back(std::move(n));
    }
    int count(Kind k) const {
        int n = 0;
        for (auto& h : heard) n += h.kind == k;
        return n;
    }
    const Notification* last(Kind k) const {
        for (auto it = heard.rbegin(); it != heard.rend(); ++it)
            if (it->kind == k) return &*it;
        return nullptr;
    }
    std::vector<Notification> take(Kind k) {
        std::vector<Notification> out, keep;
        for (auto& h : heard) (h.kind == k ? out : keep).push_back(h);
        heard = keep;
        return out;
    }
};

class ServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name keep parallel runs out of each other's files.
        dir = fs::temp_directory_path() /
              ("gd_service_test_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        db = (dir / "service.db").string();
        cfg = testConfig();
    }
    void TearDown() override {
        // Clients go before the server, and the server before the directory that holds its
        // database.
        players.clear();
        server.reset();
        fs::remove_all(dir);
    }
    void startServer() {
        server = std::make_unique<Server>();
        // Port 0 lets the system pick a free port; `url` reads the real one back.
        server->start("127.0.0.1", 0, db, cfg);
    }
    std::string url() const { return "ws://127.0.0.1:" + std::to_string(server->port()); }
    // Opens the file separately from the server, which may be running on it. A failure ends this
    // helper but not the calling test.
    void op(const std::function<std::string(gd::server::Storage&)>& fn) {
        auto storage = gd::server::openSqlite(db);
        ASSERT_EQ(fn(*storage), "");
    }
    void user(const std::string& name, const std::string& password = "secret99", std::int64_t admin = 0) {
        op([&](auto& s) { return gd::server::ops::createUser(s, name, password, "", cfg.hashCost); });
        if (admin) op([&](auto& s) { return gd::server::ops::setAdmin(s, name, admin); });
    }
    // The reference stays valid as more players join, because the vector holds pointers. A
    // negative `updateCheck` means the answer is still on its way.
    Player& connect(Client::Options o = {}) {
        players.push_back(std::make_unique<Player>(o));
        Player& p = *players.back();
        p.client.setVersion(160);
        p.client.setUpdateKey(gloam::service_keys::kVersionSection, gloam::service_keys::kVersionKey);
        p.client.connect(url());
        EXPECT_TRUE(until([&] { return p.client.isConnected() && p.client.updateCheck() >= 0; }));
        return p;
    }
    Player& connectFrom(const std::string& address) {
        Client::Options o;
        o.localAddress = address;
        return connect(o);
    }
    int login(Player& p, const std::string& name, const std::string& password = "secret99") {
        // Results heard from earlier logins of this player are skipped by starting at this index.
        std::size_t before = p.heard.size();
        p.client.setLoginUsername(name);
        p.client.setLoginPassword(password);
        p.client.login();
        const Notification* n = nullptr;
        until([&] {
            for (std::size_t i = before; i < p.heard.size(); ++i)
                if (p.heard[i].kind == Kind::LoginFinished) n = &p.heard[i];
            return n != nullptr;
        });
        // -100 stands for no answer before the deadline and matches no code the tests expect.
        return n ? n->code : -100;
    }
    Player& online(const std::string& name, std::int64_t admin = 0) {
        user(name, "secret99", admin);
        Player& p = connect();
        EXPECT_EQ(login(p, name), 0);
        return p;
    }
    void enterOverworld(Player& p) {
        int before = p.count(Kind::SessionChange);
        p.client.sessionCreate(gd::service::kSessionOverworld);
        ASSERT_TRUE(until([&] { return p.count(Kind::SessionChange) > before; }));
    }
    // Pumps every client until the condition holds; false after a generous deadline.
    bool until(const std::function<bool()>& cond, double seconds = 10) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            // Every player is stepped before the condition is looked at, so it sees this round's
            // notifications.
            for (auto& p : players) p->step();
            if (cond()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    // A round trip through the server for every logged-in client: whatever was sent
    // before has been handled and delivered by then (used before asserting absence).
    void settle() {
        // The number makes this a name not asked about before, so an answer kept from an earlier
        // call cannot end the wait.
        std::string probe = "probe" + std::to_string(++probes);
        for (auto& p : players)
            if (p->client.isConnected()) p->client.accountExists(probe);
        until([&] {
            for (auto& p : players)
                if (p->client.isConnected() && p->client.accountExists(probe) < 0) return false;
            return true;
        });
        for (int i = 0; i < 3; ++i) until([] { return false; }, 0.04);   // the next server tick's batch
    }

    int probes = 0;
    fs::path dir;
    std::string db;
    ServerConfig cfg;
    std::unique_ptr<Server> server;
    std::vector<std::unique_ptr<Player>> players;
};

}  // namespace gd::test
