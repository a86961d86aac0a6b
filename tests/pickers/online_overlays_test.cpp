// The overlays that talk to the service, against a real server on loopback:
// the encounter choice in the player's store and the duel challenge.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "core/peer_messages.h"
#include "platform/wire/protocol.h"
#include "platform/service/svc.h"
#include "player/EnemyMenu.h"
#include "player/PVPMenu.h"
#include "server/operator.h"
#include "server/server.h"
#include "server/storage.h"
#include "tests/player/avatar_fixture.h"

namespace pickers_test {
namespace {

using namespace gloam;
namespace fs = std::filesystem;
// Plays one or two in-process game clients against a server started in the same test, and checks
// what an overlay changes locally, in the server's database and in the other client's view. SetUp
// creates the accounts and starts the server; a test then calls open() for a game, login() to get
// it into a session, and drives the overlay with tap(). Network results arrive some frames later,
// so they are awaited with until(), which steps all the open clients together. What the overlay
// does locally is checked straight after the key.
constexpr int kHostObject = 195;

// Pumps the service once per frame, where the game's own host object is not built in.
struct PumpHost : gd::Instance {
    // Keeps the pump alive across room changes: open() sets up the service before it enters the
    // room, and without svc_step in each frame no reply would be handled.
    void onCreate() override { persistent = true; }
    void onStep() override { svc_step(game()); }
};

// One running game plus what its service callbacks have recorded. The callbacks hold a reference
// to this object, so it must not move while the game lives.
struct Client {
    std::unique_ptr<gd::test::TestGame> t;
    // Arguments of the login callback; empty until it has run, which is what login() waits for.
    // Element 0 is the result, 0 on success.
    std::vector<gd::Value> login;
    std::vector<std::vector<gd::Value>> p2p;  // (message, sender, args...)
    int playerId = 0;
    gd::Game& g() { return t->game(); }
    Player& pl() { return *dynamic_cast<Player*>(g().findAny(playerId)); }
    // A key pressed in the next frame, read by the top layer a frame later.
    void tap(const std::string& key) {
        t->press(key);
        t->run(2);
    }
};

class onlineOverlays : public ::testing::Test {
protected:
    void SetUp() override {
        dir = gd::test::makeTempDir("gd-pickers-online");
        db = (dir / "server.db").string();
        gd::server::ServerConfig cfg;
        cfg.quiet = true;
        cfg.hashCost = {1, 8 * 1024};
        // The accounts are written straight to the database file before the server opens it, with
        // the same hash cost the server is given.
        for (const char* name : {"alice", "bobby"})
            ASSERT_EQ(gd::server::ops::createUser(*gd::server::openSqlite(db), name, "secret99", "", cfg.hashCost), "");
        // Port 0 lets the system pick a free port, so the real one can only be read back after
        // start.
        server.start("127.0.0.1", 0, db, cfg);
        url = "ws://127.0.0.1:" + std::to_string(server.port());
    }
    void TearDown() override {
        // The games go first, while the server they are connected to still runs; the directory
        // goes last, once the server has stopped using the database.
        clients.clear();
        server.stop();
        // With an error code, a failed removal does not throw out of the teardown.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    Client& open() {
        clients.push_back(std::make_unique<Client>());
        Client& c = *clients.back();
        gd::test::Options o = avatar_test::noStart();
        o.serverUrl = url;
        c.t = std::make_unique<gd::test::TestGame>(o);
        gd::Game& g = c.g();
        // Registers the pump only if no kind has this number yet, and before svc_init, which is
        // handed the number.
        if (!g.kindByNumber(kHostObject)) g.addKind<PumpHost>("TestPumpHost", "", kHostObject);
        g.addScript("test_login_done", [&c](gd::Game&, gd::Instance*, const std::vector<gd::Value>& a) {
            c.login = a;
            return gd::Value(0);
        });
        g.addScript("test_p2p", [&c](gd::Game&, gd::Instance*, const std::vector<gd::Value>& a) {
            c.p2p.push_back(a);
            return gd::Value(0);
        });
        svc_init(g, kHostObject);
        c.playerId = avatar_test::enterRoom(*c.t, nullptr, 200, 200)->id();
        return c;
    }
    // Runs every client a frame at a time until cond holds; false after the time.
    bool until(const std::function<bool()>& cond, double seconds = 15) {
        // A steady clock keeps the limit independent of changes to the system time.
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            // Stepping one client would not do: a value sent by one is seen by the other only when
            // that one runs its service step too. The condition is first tested after a frame,
            // never before.
            for (auto& c : clients) c->t->run(1);
            if (cond()) return true;
            // Gives the server and the sockets real time to work between frames.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    void login(Client& c, const std::string& name) {
        gd::Game& g = c.g();
        // The account query is repeated each frame until it answers 1; connecting alone is not
        // enough to go on.
        ASSERT_TRUE(until([&] { return svc_is_connected(g) && svc_account_exists(g, name) == 1; }));
        svc_login_set_username(g, name);
        svc_login_set_password(g, "secret99");
        svc_login(g, g.scriptNumber("test_login_done"));
        ASSERT_TRUE(until([&] { return !c.login.empty(); }));
        ASSERT_EQ(c.login[0].i(), 0);
        svc_session_create(g, 1);
        // The session is also created asynchronously; the message callback and the room value are
        // set only once there is a current session.
        ASSERT_TRUE(until([&] { return svc_session_current(g) >= 0; }));
        svc_on_p2p(g, g.scriptNumber("test_p2p"));
        // Published by hand so that tests can wait until two clients see each other in the same
        // room.
        svc_self_set(g, "room", g.roomIndex());
    }
    // What the other client sees of `of`'s synced value.
    static std::string seenValue(Client& viewer, Client& of, const std::string& key) {
        return svc_other_get(viewer.g(), svc_self_id(of.g()), key).str();
    }
    static PVPMenu* pvp(Client& c) { return c.g().first<PVPMenu>(); }
    // Opens the challenge overlay as the player's menu does and types a name.
    static void challenge(Client& c, const std::string& typed) {
        // The overlay gets one frame to open before the text is queued for the next frame; the
        // second of the two frames run lets it read the text.
        c.g().create("PVPMenu");
        c.t->run(1);
        c.t->backend().addCommand(c.g().frame() + 1, "type " + typed);
        c.t->run(2);
    }
    // Reads through its own database handle, so it shows what the server has stored and not the
    // client's copy. No such user or no such entry gives nullopt, which equals no number, so
    // until() keeps waiting.
    std::optional<double> storedEncounterMode(const std::string& user) {
        auto store = gd::server::openSqlite(db);
        auto acc = store->accountByName(user);
        if (!acc) return std::nullopt;
        for (const auto& e : store->playerStore(acc->id))
            if (e.section == "Settings" && e.key == "Encounter Mode") return gd::service::valNumber(e.value);
        return std::nullopt;
    }

    fs::path dir;
    std::string db, url;
    gd::server::Server server;
    // Held by pointer, so the reference from a first open() stays valid when a second one grows
    // the vector.
    std::vector<std::unique_ptr<Client>> clients;
};

TEST_F(onlineOverlays, EncounterChoiceGoesToThePlayersStore) {
    Client& a = open();
    login(a, "alice");
    struct Row {
        std::vector<const char*> keys;  // before the confirm
        double mode;
    };
    // The cursor starts in the middle: LEFT gives mode 1, RIGHT gives 2, no key gives 0, and RIGHT
    // twice wraps round to LEFT's choice, 1. Neighbouring rows differ in mode, so a value left by
    // the row before cannot satisfy the check.
    const Row rows[] = {{{"LEFT"}, 1}, {{"RIGHT"}, 2}, {{}, 0}, {{"RIGHT", "RIGHT"}, 1}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.mode);
        a.g().create("EnemyMenu");
        a.t->run(1);
        ASSERT_EQ(a.g().first<EnemyMenu>()->p, 2);  // the middle choice, whatever is stored
        for (const char* k : r.keys) a.tap(k);
        a.tap("Z");
        EXPECT_EQ(a.g().first<EnemyMenu>(), nullptr);
        EXPECT_EQ(a.g().global("encounterMode").num(), r.mode);
        EXPECT_EQ(svc_player_store_read(a.g(), "Settings", "Encounter Mode").num(), r.mode);
        EXPECT_TRUE(until([&] { return storedEncounterMode("alice") == r.mode; }));
    }
    // Secondary leaves it as it was.
    a.g().create("EnemyMenu");
    a.t->run(1);
    a.tap("LEFT");
    a.tap("X");
    EXPECT_EQ(a.g().first<EnemyMenu>(), nullptr);
    EXPECT_EQ(a.g().global("encounterMode").num(), 1);
}

TEST_F(onlineOverlays, ChallengeThenWithdrawThenClose) {
    Client& a = open();
    Client& b = open();
    login(a, "alice");
    login(b, "bobby");
    // Equal rooms alone would also match while both still read "0", so that value is ruled out.
    ASSERT_TRUE(until([&] { return seenValue(a, b, "room") == seenValue(b, a, "room") && seenValue(a, b, "room") != "0"; }));

    // The # and * are dropped from the typed name, leaving BOBBY. The overlay shows capitals,
    // while the published value below is the lower-case account name.
    challenge(a, "BO#BB*Y");
    ASSERT_NE(pvp(a), nullptr);
    EXPECT_EQ(pvp(a)->text, "BOBBY");
    a.tap("ENTER");
    EXPECT_EQ(pvp(a)->ready, 1);
    ASSERT_TRUE(until([&] { return seenValue(b, a, "pvpStatusFight") == "bobby"; }));
    ASSERT_TRUE(until([&] { return !b.p2p.empty(); }));
    EXPECT_EQ(b.p2p[0][0].i(), gloam::peer::pvp_challenge);
    EXPECT_EQ(b.p2p[0][1].integer(), svc_self_id(a.g()));
    ASSERT_TRUE(until([&] { return seenValue(b, a, "readyPVP") == std::to_string(svc_self_id(b.g())); }));
    // Typing while waiting changes nothing.
    a.t->backend().addCommand(a.g().frame() + 1, "type zz");
    a.t->run(3);
    EXPECT_EQ(pvp(a)->text, "BOBBY");

    a.tap("ESCAPE");  // withdraws, stays open
    ASSERT_NE(pvp(a), nullptr);
    EXPECT_EQ(pvp(a)->ready, 0);
    ASSERT_TRUE(until([&] { return seenValue(b, a, "pvpStatusFight") == "" && seenValue(b, a, "readyPVP") == ""; }));
    a.tap("ESCAPE");  // closes
    EXPECT_EQ(pvp(a), nullptr);
    EXPECT_EQ(a.g().global("playable").num(), 1);
}

TEST_F(onlineOverlays, EnterOnTheChallengerAcceptsAndCloses) {
    Client& a = open();
    Client& b = open();
    login(a, "alice");
    login(b, "bobby");
    ASSERT_TRUE(until([&] { return seenValue(a, b, "room") == seenValue(b, a, "room") && seenValue(a, b, "room") != "0"; }));

    challenge(b, "alice");
    b.tap("ENTER");
    // The challenge must have reached alice before she presses Enter, since it is what turns her
    // Enter into an acceptance.
    ASSERT_TRUE(until([&] { return seenValue(a, b, "pvpStatusFight") == "alice"; }));

    challenge(a, "BOBBY");
    a.tap("ENTER");
    EXPECT_EQ(pvp(a), nullptr);
    EXPECT_EQ(a.g().global("playable").num(), 1);
    // A ping sent after the Enter arrives after anything the Enter sent.
    svc_p2p_send(a.g(), 102, svc_self_id(b.g()), std::vector<gd::Value>{});
    ASSERT_TRUE(until([&] {
        for (auto& m : b.p2p)
            if (m[0].i() == 102) return true;
        return false;
    }));
    // Counted only after the ping has arrived, so a second acceptance would already be in the
    // list.
    int accepts = 0;
    for (auto& m : b.p2p)
        if (m[0].i() == gloam::peer::pvp_accept) {
            ++accepts;
            EXPECT_EQ(m[1].integer(), svc_self_id(a.g()));
            ASSERT_GE(m.size(), 4u);
            EXPECT_EQ(m[3].integer(), svc_self_id(a.g()));  // the accepter's id
        }
    EXPECT_EQ(accepts, 1);
    EXPECT_EQ(a.g().global("lastID").num(), svc_self_id(b.g()));
    // A name nobody has, or nobody in this room, only clears the published values.
    challenge(a, "nobody");
    a.tap("ENTER");
    // The overlay is still open here, unlike after an acceptance, and no challenge is pending.
    EXPECT_EQ(pvp(a)->ready, 0);
}

}  // namespace
}  // namespace pickers_test
