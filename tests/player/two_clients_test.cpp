// Two games in one process against the real server on loopback: each sees the
// other's avatar while both stand in the same room, and not from another room.
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "platform/service/svc.h"
#include "player/PlayerOther.h"
#include "server/operator.h"
#include "server/server.h"
#include "server/storage.h"
#include "tests/player/avatar_fixture.h"

using namespace gloam;

namespace avatar_test {
namespace {

namespace fs = std::filesystem;
// Runs two or three games in one process against a real server and checks what each sees of the
// others. SetUp creates the accounts and starts the server, open() makes a game with its avatar
// and connection, and login() signs it in and waits for a session. From then on until() steps all
// the games in turn, because news from one reaches another only while both keep running. The tests
// read the PlayerOther instances and the draw list of the watching game.
constexpr int kHostObject = 195;
constexpr int kOtherRoom = 31;

// Pumps the service once per frame, where the game's own host object is not built in.
struct PumpHost : gd::Instance {
    // Persistent, so the service is still pumped after gotoRoom; otherwise a client that changes
    // room would fall silent.
    void onCreate() override { persistent = true; }
    void onStep() override { svc_step(game()); }
};

struct Client {
    std::unique_ptr<gd::test::TestGame> t;
    // Holds the arguments of the login callback. Empty means no answer yet, which is what login()
    // waits on.
    std::vector<gd::Value> login;
    int playerId = 0;
    gd::Game& g() { return t->game(); }
    // Looks the avatar up by id on each call, so no pointer to it is kept across frames.
    Player& pl() { return *dynamic_cast<Player*>(g().findAny(playerId)); }
};

class playerTwoClients : public ::testing::Test {
protected:
    void SetUp() override {
        dir = gd::test::makeTempDir("gd-player-two");
        db = (dir / "server.db").string();
        gd::server::ServerConfig cfg;
        cfg.quiet = true;
        cfg.hashCost = {1, 8 * 1024};
        // Accounts go straight into the database file before the server starts, so login() only
        // has to sign in. An empty string means success.
        for (const char* name : {"alice", "bobby", "carol"})
            ASSERT_EQ(gd::server::ops::createUser(*gd::server::openSqlite(db), name, "secret99", "", cfg.hashCost), "");
        ASSERT_EQ(gd::server::ops::setAdmin(*gd::server::openSqlite(db), "carol", 1), "");
        // Port 0 lets the system choose a free port, which is read back for the url.
        server.start("127.0.0.1", 0, db, cfg);
        url = "ws://127.0.0.1:" + std::to_string(server.port());
    }
    void TearDown() override {
        // The games go first, while the server they are connected to still runs; the directory
        // goes last, once the server has let go of the database.
        clients.clear();
        server.stop();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    Client& open() {
        clients.push_back(std::make_unique<Client>());
        Client& c = *clients.back();
        gd::test::Options o = noStart();
        o.serverUrl = url;
        c.t = std::make_unique<gd::test::TestGame>(o);
        gd::Game& g = c.g();
        // Must come before svc_init, which is given this kind number. Where the number is already
        // taken, that kind does the pumping.
        if (!g.kindByNumber(kHostObject)) g.addKind<PumpHost>("TestPumpHost", "", kHostObject);
        g.addScript("test_login_done", [&c](gd::Game&, gd::Instance*, const std::vector<gd::Value>& a) {
            c.login = a;
            return gd::Value(0);
        });
        g.defineRoom(kOtherRoom);
        svc_init(g, kHostObject);
        c.playerId = enterRoom(*c.t, nullptr, 200, 200)->id();  // the avatar connects and makes the host
        return c;
    }
    // Steps every client by one frame, then tests the condition, until it holds or the time is up.
    // The short sleep gives the server time to work between frames. A condition that never holds
    // turns this into a plain wait with the games running.
    bool until(const std::function<bool()>& cond, double seconds = 15) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            for (auto& c : clients) c->t->run(1);
            if (cond()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    void login(Client& c, const std::string& name) {
        gd::Game& g = c.g();
        // Both answers arrive over later frames, so the account question is put again each round
        // until it reads 1.
        ASSERT_TRUE(until([&] { return svc_is_connected(g) && svc_account_exists(g, name) == 1; }));
        svc_login_set_username(g, name);
        svc_login_set_password(g, "secret99");
        svc_login(g, g.scriptNumber("test_login_done"));
        ASSERT_TRUE(until([&] { return !c.login.empty(); }));
        ASSERT_EQ(c.login[0].i(), 0);
        svc_session_create(g, 1);
        ASSERT_TRUE(until([&] { return svc_session_current(g) >= 0; }));
    }
    // Without a name the first live avatar of another player is taken, which is enough with two
    // clients; with three the name has to tell them apart.
    static PlayerOther* seen(gd::Game& g, const std::string& name = "") {
        for (const auto& up : g.instances())
            if (auto* o = dynamic_cast<PlayerOther*>(up.get()); o && o->alive() && (name.empty() || o->name == name))
                return o;
        return nullptr;
    }
    // Whether this frame's drawing put a sprite at (x, y) in a view.
    static bool drawnAt(gd::Game& g, int sprite, double x, double y) {
        for (const gd::DrawCmd& d : g.drawList())
            if (d.op == gd::DrawOp::Sprite && d.view >= 0 && d.asset == sprite && d.x == x && d.y == y) return true;
        return false;
    }

    fs::path dir;
    std::string db, url;
    gd::server::Server server;
    // Held by pointer because open() hands out references and the login script captures one.
    // Stored by value, the clients would move when the vector grows and leave those references
    // dangling.
    std::vector<std::unique_ptr<Client>> clients;
};

TEST_F(playerTwoClients, SeeEachOtherInTheSameRoomOnly) {
    Client& a = open();
    Client& b = open();
    login(a, "alice");
    login(b, "bobby");
    // Moves away from the starting point (200, 200), so a match at (260, 240) proves that the
    // position travelled.
    a.pl().x = 260;
    a.pl().y = 240;

    ASSERT_TRUE(until([&] {
        PlayerOther* o = seen(b.g());
        return o && o->visible && o->x == 260 && o->y == 240 && drawnAt(b.g(), o->sprite_index, 260, 240);
    }));
    PlayerOther* aInB = seen(b.g());
    EXPECT_EQ(aInB->player_id, svc_self_id(a.g()));
    EXPECT_EQ(aInB->name, "alice");
    EXPECT_EQ(aInB->sprite_index, a.pl().sprite_index);
    EXPECT_EQ(aInB->PlayerID, aInB->player_id);
    // Alice has to see Bob first, or finding him invisible later would prove nothing.
    ASSERT_TRUE(until([&] { return seen(a.g()) && seen(a.g())->visible; }));

    // Alice walks to another room: Bob stops drawing her, and she sees nobody there.
    a.g().gotoRoom(kOtherRoom);
    // The instance outlives Alice's leaving and is only hidden, so aInB can still be read.
    ASSERT_TRUE(until([&] { return a.g().roomIndex() == kOtherRoom && !aInB->visible; }));
    // Keeps the games running a little longer, so a late message that brought her back would be
    // noticed.
    until([] { return false; }, 0.3);
    EXPECT_FALSE(aInB->visible);
    EXPECT_FALSE(drawnAt(b.g(), aInB->sprite_index, 260, 240));
    PlayerOther* bInA = seen(a.g());
    ASSERT_NE(bInA, nullptr);
    EXPECT_FALSE(bInA->visible);
}

// A modified client can publish "ghost"; only an administrator's is honoured.
TEST_F(playerTwoClients, GhostNeedsAdminRights) {
    Client& a = open();
    Client& b = open();
    Client& c = open();
    login(a, "alice");
    login(b, "bobby");
    login(c, "carol");
    a.pl().x = 260;
    // Only x is changed, so the different x tells the two avatars apart in the draw list.
    c.pl().x = 320;
    svc_self_set(a.g(), "ghost", 1);
    svc_self_set(c.g(), "ghost", 1);
    ASSERT_TRUE(until([&] {
        PlayerOther* pa = seen(b.g(), "alice");
        PlayerOther* pc = seen(b.g(), "carol");
        // Waits until Carol's ghost flag has arrived and Alice is drawn. Checked earlier, the
        // missing sprite of Carol could simply mean that nothing had come through yet.
        return pa && pc && pa->visible && pc->visible && pc->ghostOther == 1 &&
               drawnAt(b.g(), pa->sprite_index, 260, pa->y);
    }));
    EXPECT_EQ(seen(b.g(), "alice")->ghostOther, 0);
    PlayerOther* pc = seen(b.g(), "carol");
    // Carol's avatar is visible by its field, so only the ghost flag accounts for the missing
    // sprite.
    EXPECT_FALSE(drawnAt(b.g(), pc->sprite_index, 320, pc->y));
}

}  // namespace
}  // namespace avatar_test
