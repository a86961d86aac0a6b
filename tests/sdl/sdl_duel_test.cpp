// A duel in a real window against a headless opponent on a loopback server: the attack
// phase as the defender sees it (its own heart among the challenger's bullets) and as the
// actor sees it (the replay notice and the defender's heart), each saved as a screenshot
// (GD_DUEL_SHOTS names the folder).
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/game_setup.h"
#include "battle/PlayerEnemy.h"
#include "battle/PlayerHeart.h"
#include "battle/PlayerMenuCont.h"
#include "battle/TurnCont.h"
#include "battle/pvp.h"
#include "core/GlobalCont.h"
#include "online/zov_session.h"
#include "platform/engine/game.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/service/svc.h"
#include "tests/sdl/xvfb_display.h"
#include "tests/support/harness.h"
#include "tests/support/service_fixture.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
// Set when the compiler reports AddressSanitizer, whose leak checker the guard below switches off
// and on.
#define GD_LSAN 1
#endif

using namespace gloam;

namespace {

// Scope guard for the leak checker: allocations made while it lives are not reported. The test
// declares it first, so it is destroyed last, after the games, the backend and the display.
// Without the sanitizer it is an empty type, hence the maybe_unused where it is declared.
struct SystemLibrariesMayLeak {
#ifdef GD_LSAN
    SystemLibrariesMayLeak() { __lsan_disable(); }
    ~SystemLibrariesMayLeak() { __lsan_enable(); }
#endif
};

// Both games define this room number for themselves, and each later waits to read the same number
// as the other player's room.
constexpr int kRoom = 255;

// Pixels of a saved screenshot of one colour (0xRRGGBB) inside a rectangle.
int pixelsOf(const std::string& bmp, long colour, int x0, int y0, int x1, int y1) {
    // A file that cannot be loaded or converted gives -1, which no real count can be.
    SDL_Surface* raw = SDL_LoadBMP(bmp.c_str());
    if (!raw) return -1;
    // The conversion fixes the layout at 32 bits a pixel with the colour in the low 24, so the
    // mask in the loop works whatever format the file had.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(raw);
    if (!s) return -1;
    int n = 0;
    // The rectangle is clipped to the picture, and x1 and y1 are outside it. The pitch is in
    // bytes, so it is divided by 4 to step over rows of Uint32.
    for (int y = std::max(0, y0); y < std::min(s->h, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(s->w, x1); ++x)
            n += static_cast<long>(static_cast<const Uint32*>(s->pixels)[y * (s->pitch / 4) + x] & 0xFFFFFF) == colour;
    SDL_FreeSurface(s);
    return n;
}

TEST(SdlDuel, EachSideOfAnAttackPhaseDrawsAndIsSaved) {
    [[maybe_unused]] SystemLibrariesMayLeak lsan;
    gd::test::XDisplay display;
    if (!display.ok()) GTEST_SKIP() << "no X server for the window test: " << display.why();
    // The dummy driver needs no sound device. It has to be chosen before the backend is made.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const char* env = std::getenv("GD_DUEL_SHOTS");
    const std::filesystem::path dir =
        env ? std::filesystem::path(env) : std::filesystem::temp_directory_path() / "gd_duel_shots";
    std::filesystem::create_directories(dir);
    gd::test::LoopbackServer server({{"alice"}, {"bobby"}}, true);

    // Alice in the window, Bobby headless.
    gd::GameConfig cfg;
    cfg.configDir = (dir / "alice").string();
    std::filesystem::create_directories(cfg.configDir);
    cfg.fixedSeed = true;
    cfg.seed = 3;
    cfg.serverUrl = server.url;
    std::unique_ptr<gd::SdlBackend> sdl;
    try {
        gd::SdlOptions o;
        o.scale = 1;
        sdl = std::make_unique<gd::SdlBackend>(o);
    } catch (const std::exception& e) {
        GTEST_SKIP() << "the window cannot open here: " << e.what();
    }
    // The game is given a plain pointer to the backend. Since sdl is declared earlier, it is
    // destroyed after the game.
    gd::Game alice(cfg, sdl.get());
    setupGame(alice);
    gd::test::Options ob;
    // Bobby is not started here: the loop below first defines the shared room in both games, then
    // starts them alike.
    ob.start = false;
    ob.serverUrl = server.url;
    gd::test::TestGame bob(ob);
    gd::Game& bobby = bob.game();

    bool windowOpen = true;
    // Steps both games in turn on this one thread, a frame each per pass, and tests the condition
    // after both have moved. It returns false when the time is up, so a condition that is always
    // false makes it a plain delay during which both games keep running.
    auto run_until = [&](const std::function<bool()>& cond, double seconds = 30) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            // Once a frame returns false, the short circuit keeps Alice from being run again, and
            // the flag stays false for the check at the end.
            windowOpen = windowOpen && alice.runFrame();
            bob.run(1);
            if (cond()) return true;
        }
        return false;
    };
    for (gd::Game* g : {&alice, &bobby}) {
        g->defineRoom(kRoom);
        g->start();
        g->gotoRoom(kRoom);
    }
    auto login = [&](gd::Game& g, const std::string& name, double x) {
        // -1 means no answer yet and -2 an answer without arguments, so neither can pass for the 0
        // of a successful login.
        int code = -1;
        g.addScript("test_login_finished", [&code](gd::Game&, gd::Instance*, const std::vector<gd::Value>& a) {
            code = a.empty() ? -2 : a[0].i();
            return gd::Value(0);
        });
        svc_init(g, 195);
        svc_configure(g, 1, 160, 0, 1);
        // The answers come over the network, so the question is asked again each pass while both
        // games run.
        ASSERT_TRUE(run_until([&] { return svc_is_connected(g) && svc_account_exists(g, name) == 1; }));
        svc_login_set_username(g, name);
        svc_login_set_password(g, "secret99");
        svc_login(g, g.scriptNumber("test_login_finished"));
        ASSERT_TRUE(run_until([&] { return code != -1; }));
        ASSERT_EQ(code, 0);
        for (const char* k : {"GlobalCont", "KeyCont", "Event"})
            if (!g.exists(k)) g.create(k);
        // The room was entered before this instance existed, so its room start is called by hand.
        g.create("Player", x, 100)->onRoomStart();
        g.global("Level") = 1;
        g.global("playable") = 1;
        g.first<GlobalCont>()->hp = 99;
        join_overworld_session(g);
    };
    login(alice, "alice", 100);
    login(bobby, "bobby", 140);
    // A shared session is not enough: each side must also have received the other's room value
    // before the challenge is sent.
    ASSERT_TRUE(run_until([&] {
        return svc_session_current(alice) >= 0 && svc_session_current(alice) == svc_session_current(bobby) &&
               svc_other_get_real(bobby, svc_self_id(alice), "room") == kRoom &&
               svc_other_get_real(alice, svc_self_id(bobby), "room") == kRoom;
    }));

    // Bobby challenges, Alice accepts (as the challenge screen does on Enter).
    svc_self_set(bobby, "pvpStatusFight", "alice");
    // Alice accepts after the challenge has reached her copy of Bobby's values, not just after he
    // has set it.
    ASSERT_TRUE(run_until([&] { return svc_other_get_string(alice, svc_self_id(bobby), "pvpStatusFight") == "alice"; }));
    alice.global("lastID") = static_cast<double>(svc_self_id(bobby));
    pvp_send_accept(alice, svc_self_id(bobby));
    // True when a game rests at its duel menu on the player's turn, with no starter or attack left
    // over. Both sides must be there before a turn begins.
    auto atMenu = [](gd::Game& g) {
        auto* m = g.first<PlayerMenuCont>();
        auto* t = g.first<TurnCont>();
        return g.roomIndex() == g.roomNumber("room_pvp") && g.first<PlayerEnemy>() && m && m->active == 1 && t &&
               t->turn == PlayerTurn && !g.exists("PVPStarter") && !g.exists("EnemyAttack");
    };
    // Describes a game's state for the failure message; gtest evaluates the streamed text just
    // when the assertion fails.
    auto where = [](gd::Game& g) {
        return "room " + std::to_string(g.roomIndex()) + " state " + g.global("gameState").str() + " user " +
               g.globalOr("user", 0).str() + " lastID " + g.globalOr("lastID", 0).str() + " session " +
               std::to_string(svc_session_current(g)) + (g.exists("PVPStarter") ? " +starter" : "") +
               (g.exists("PlayerEnemy") ? " +enemy" : "") + (g.exists("TurnCont") ? " +turn" : "") +
               (g.exists("PlayerMenuCont") ? " +menu" : "") + (g.exists("CombatEnder") ? " +ender" : "") +
               (g.exists("VictoryObject") ? " +victory" : "") + (g.exists("TextBox") ? " +text" : "") +
               " list " + std::to_string(g.global("enemyList").num());
    };
    ASSERT_TRUE(run_until([&] { return atMenu(alice) && atMenu(bobby); })) << where(alice) << " / " << where(bobby);
    auto shot = [&](const std::string& name) {
        const std::string path = (dir / (name + ".bmp")).string();
        EXPECT_TRUE(sdl->saveScreenshot(path));
        return path;
    };
    shot("1_duel_menu");

    // Bobby acts: Alice dodges his sticks with her own heart.
    for (const char* k : {"Z", "Z"}) {
        // The pause after each press gives the game frames to act on it before the next one comes.
        bob.press(k);
        run_until([] { return false; }, 0.1);
    }
    ASSERT_TRUE(run_until([&] { return bobby.exists("PlayerAttack"); }));
    bob.press("Z");
    // The sticks and an active heart show that the phase has begun on Alice's side; the short run
    // after it lets the attack get under way before the picture.
    ASSERT_TRUE(run_until([&] { return alice.exists("stickAttack") && alice.first<PlayerHeart>()->active == 1; }));
    run_until([] { return false; }, 0.3);
    const std::string defender = shot("2_defender_attack_phase");
    EXPECT_EQ(alice.first<PlayerHeart>()->PVPactive, 0);
    ASSERT_TRUE(run_until([&] { return atMenu(alice) && atMenu(bobby); }));

    // Alice's turn passes (as any choice's one request): she watches the replay of her own
    // pattern, with Bobby's heart at half opacity and the notice over the box.
    advanceTurn(alice);
    // The other player's heart is waited for too, as it is part of what the replay picture has to
    // show.
    ASSERT_TRUE(run_until([&] {
        return alice.exists("stickAttack") && alice.first<PlayerHeart>()->active == 1 && alice.exists("PlayerOtherHeart");
    }));
    run_until([] { return false; }, 0.3);
    const std::string actor = shot("3_actor_replay");
    EXPECT_EQ(alice.first<PlayerHeart>()->PVPactive, 1);
    EXPECT_TRUE(windowOpen);
    // The defender's box shows no notice; the actor's is darkened under white notice text.
    const int whiteDefender = pixelsOf(defender, 0xFFFFFF, 230, 270, 410, 370);
    // Both counts use the same area of 180 by 100 pixels, so the test compares the two pictures
    // and needs no exact size for the text.
    const int whiteActor = pixelsOf(actor, 0xFFFFFF, 230, 270, 410, 370);
    EXPECT_GT(whiteActor, whiteDefender) << "the replay notice";
}

}  // namespace
