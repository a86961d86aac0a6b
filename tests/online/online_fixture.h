#pragma once
// Several real games against one real server on loopback, each logged in with
// its avatar in a room of its own choosing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/service/client.h"
#include "platform/service/svc.h"
#include "player/Player.h"
#include "tests/support/harness.h"
#include "tests/support/service_fixture.h"

namespace online_test {

using gd::test::LoopbackAccount;

constexpr int kRoomA = 255;  // room_unused_255
constexpr int kRoomB = 31;

struct Peer {
    std::unique_ptr<gd::test::TestGame> t;
    std::string name;
    gd::Game& g() { return t->game(); }
    gloam::Player* player() { return g().first<gloam::Player>(); }
    std::int64_t id() { return svc_self_id(g()); }
    gd::service::Client& client() { return gd::service::client(g()); }
    int chatExact(const std::string& text) {
        int n = 0;
        for (const auto& l : client().chatLog()) n += l.text == text;
        return n;
    }
    // Local and received chat lines containing text.
    int chatLines(const std::string& text) {
        int n = 0;
        for (const auto& l : client().chatLog())
            if (l.text.find(text) != std::string::npos) ++n;
        return n;
    }
};

class OnlineTest : public ::testing::Test {
protected:
    explicit OnlineTest(std::vector<std::array<std::string, 3>> gameStore = {})
        : server({{"alice"}, {"bobby"}, {"carol", 9, true}, {"dave"}}, true, gameStore) {}

    // A game booted into `room`, connected; logged in (with an avatar at x, y) when login is set.
    Peer& open(const std::string& name, int room = kRoomA, double x = 100, double y = 100, bool login = true) {
        peers.push_back(std::make_unique<Peer>());
        Peer& p = *peers.back();
        p.name = name;
        gd::test::Options o;
        o.start = false;
        o.serverUrl = server.url;
        p.t = std::make_unique<gd::test::TestGame>(o);
        gd::Game& g = p.g();
        g.defineRoom(room);
        g.start();
        g.gotoRoom(room);
        p.t->run(1);
        if (!login) return p;
        EXPECT_TRUE(gd::test::svc_test_login(*p.t, name)) << name;
        g.create("Player", x, y)->onRoomStart();
        return p;
    }
    std::vector<gd::test::TestGame*> games() {
        std::vector<gd::test::TestGame*> out;
        for (auto& p : peers) out.push_back(p->t.get());
        return out;
    }
    bool until(const std::function<bool()>& cond, double seconds = 15) {
        return gd::test::run_until(games(), cond, seconds);
    }
    // Runs every game for a short while (for "nothing happens" checks).
    void settle(double seconds = 0.4) { until([] { return false; }, seconds); }
    bool sameSession() {
        std::int64_t s = -2;
        for (auto& p : peers) {
            std::int64_t c = svc_session_current(p->g());
            if (c < 0 || (s != -2 && c != s)) return false;
            s = c;
        }
        return true;
    }
    void TearDown() override { peers.clear(); }

    gd::test::LoopbackServer server;
    std::vector<std::unique_ptr<Peer>> peers;
};

}  // namespace online_test
