// The whole route in the real window under Xvfb, against the embedded server: the title,
// "Acceder", the registration room, the login, New Game, and a walk in the hub.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <functional>

#include "app/embedded_host.h"
#include "app/game_setup.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/service/svc.h"
#include "tests/sdl/xvfb_display.h"
#include "tests/support/harness.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define GD_LSAN 1
#endif

namespace title_test {
namespace {

struct LibrariesMayLeak {  // the X and D-Bus client libraries keep a few allocations
#ifdef GD_LSAN
    LibrariesMayLeak() { __lsan_disable(); }
    ~LibrariesMayLeak() { __lsan_enable(); }
#endif
};

// Lit pixels of a screenshot: the screen is not blank.
long litPixels(const std::string& path) {
    SDL_Surface* raw = SDL_LoadBMP(path.c_str());
    if (!raw) return -1;
    SDL_Surface* shot = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(raw);
    if (!shot) return -1;
    long lit = 0;
    for (int y = 0; y < shot->h; ++y)
        for (int x = 0; x < shot->w; ++x)
            lit += (static_cast<const Uint32*>(shot->pixels)[y * (shot->pitch / 4) + x] & 0xFFFFFFu) != 0;
    SDL_FreeSurface(shot);
    return lit;
}

// Size of a screenshot, and its reddish pixels inside a box (the avatar's coat).
int redPixelsIn(const std::string& path, int l, int t, int r, int b, int& w, int& h) {
    SDL_Surface* raw = SDL_LoadBMP(path.c_str());
    if (!raw) return -1;
    SDL_Surface* shot = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(raw);
    if (!shot) return -1;
    w = shot->w;
    h = shot->h;
    int red = 0;
    for (int y = std::max(0, t); y < std::min(b, shot->h); ++y)
        for (int x = std::max(0, l); x < std::min(r, shot->w); ++x) {
            const Uint32 p = static_cast<const Uint32*>(shot->pixels)[y * (shot->pitch / 4) + x];
            const int pr = (p >> 16) & 255, pg = (p >> 8) & 255;
            red += pr > pg + 60;
        }
    SDL_FreeSurface(shot);
    return red;
}

// What a screen drew in its last frame that a player would miss: a text of the screen
// overlay that runs past its edges, or a sprite the sheets have no picture for (sprites
// whose look is "none" draw nothing by design).
void expectDrawnWithinTheScreen(gd::Game& game, const gd::SdlBackend& sdl, const std::string& screen) {
    const double W = game.overlayWidth(), H = game.overlayHeight();
    for (const gd::DrawCmd& c : game.drawList()) {
        if (c.op == gd::DrawOp::Text && c.view == -1) {
            const double w = game.textWidth(c.text, c.asset) * std::fabs(c.xscale);
            const double h = game.textHeight(c.text, c.asset) * std::fabs(c.yscale);
            const double l = c.halign == gd::HAlign::Left ? c.x : c.halign == gd::HAlign::Center ? c.x - w / 2 : c.x - w;
            const double t = c.valign == gd::VAlign::Top ? c.y : c.valign == gd::VAlign::Middle ? c.y - h / 2 : c.y - h;
            constexpr double kOutline = 1;  // an outlined text's shadow copies lie one pixel beside it
            EXPECT_TRUE(c.angle != 0 || (l >= -kOutline && t >= -kOutline && l + w <= W + kOutline && t + h <= H + kOutline))
                << screen << ": \"" << c.text << "\" lies at " << l << "," << t << " size " << w << "x" << h;
        }
        if (c.op == gd::DrawOp::Sprite || c.op == gd::DrawOp::SpriteStretched || c.op == gd::DrawOp::Tiles ||
            c.op == gd::DrawOp::Background) {
            const gd::SpriteInfo* s = game.sprite(c.asset);
            if (s && s->look != "none") {
                EXPECT_TRUE(sdl.hasPicture(c.asset)) << screen << ": " << s->name << " has no picture";
            }
        }
    }
}

TEST(RouteWindow, NewPlayerRegistersLogsInAndWalksInTheHub) {
    [[maybe_unused]] LibrariesMayLeak lsan;
    gd::test::XDisplay display;
    if (!display.ok()) GTEST_SKIP() << "no X server for the window test: " << display.why();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::filesystem::path dir = gd::test::makeTempDir("gd-route-window");
    // GD_ROUTE_SHOTS names a folder to keep the screenshots in for a look.
    const char* keep = std::getenv("GD_ROUTE_SHOTS");
    const std::filesystem::path shots = keep && *keep ? std::filesystem::path(keep) : dir;
    {
        std::unique_ptr<gd::SdlBackend> sdl;
        try {
            gd::SdlOptions o;
            o.scale = 1;
            o.audio = false;
            sdl = std::make_unique<gd::SdlBackend>(o);
        } catch (const std::exception& e) {
            std::filesystem::remove_all(dir);
            GTEST_SKIP() << "the window cannot open here: " << e.what();
        }
        gd::EmbeddedHost host((dir / "data").string());  // no server given: the embedded one
        gd::GameConfig cfg;
        cfg.configDir = (dir / "config").string();
        cfg.userDataDir = (dir / "data").string();
        cfg.serverUrl = host.url();
        cfg.fixedSeed = true;
        gd::Game game(cfg, sdl.get());
        gloam::setupGame(game);
        game.start();
        auto room = [&](const char* name) { return game.roomNumber(name); };
        // Frames until cond holds, at most `limit` of them (the window runs at 30 a second).
        auto until = [&](const std::function<bool()>& cond, int limit) {
            for (int f = 0; f < limit; ++f) {
                if (cond()) return true;
                if (!game.runFrame()) return false;
            }
            return cond();
        };
        auto frames = [&](int n) { return until([] { return false; }, n) || true; };
        auto press = [&](int key) {
            game.input().keyDown(key);
            game.runFrame();
            game.input().keyUp(key);
            game.runFrame();
        };
        auto shot = [&](const char* name) {
            const std::string path = (shots / (std::string(name) + ".bmp")).string();
            EXPECT_TRUE(sdl->saveScreenshot(path));
            EXPECT_GT(litPixels(path), 500) << name << " is blank";
            expectDrawnWithinTheScreen(game, *sdl, name);
        };
        auto inRoom = [&](const char* name) { return [&, name] { return game.roomIndex() == room(name); }; };

        ASSERT_TRUE(until(inRoom("room_mainmenu"), 30));
        frames(40);
        shot("1_title");
        press(gd::vk::Enter);  // "Acceder"
        ASSERT_TRUE(until(inRoom("room_zov_connect"), 120));
        shot("2_connect");
        ASSERT_TRUE(until(inRoom("room_zov"), 150));
        frames(30);
        shot("3_login");

        // The label under the form opens the registration room.
        game.input().mouseMove(320, 400);
        game.input().mouseButton(0, true);
        game.runFrame();
        game.input().mouseButton(0, false);
        ASSERT_TRUE(until(inRoom("room_register"), 60));
        frames(5);
        const char* fields[] = {"walker", "walker@example.org", "strolls9", "strolls9"};
        for (const char* field : fields) {
            if (field != fields[0]) press(gd::vk::Tab);
            game.input().typeText(field);
            frames(2);
        }
        shot("4_register");
        press(gd::vk::Enter);  // the form's Enter sends it
        // Registered: the window closes and the game starts over from its first room.
        ASSERT_TRUE(until([&] { return !svc_window_is_open(game, 0); }, 150));
        ASSERT_TRUE(until(inRoom("room_mainmenu"), 60));
        frames(20);
        press(gd::vk::Enter);
        ASSERT_TRUE(until(inRoom("room_zov"), 250));
        frames(10);

        game.input().typeText("walker");
        ASSERT_TRUE(until([&] { return svc_account_exists(game, "walker") == 1; }, 150));
        press(gd::vk::Enter);
        frames(3);
        game.input().typeText("strolls9");
        frames(3);
        shot("5_password");
        press(gd::vk::Enter);
        ASSERT_TRUE(until(inRoom("room_menu"), 200));
        EXPECT_EQ(svc_self_name(game), "walker");
        frames(85);
        shot("6_menu");
        press(gd::vk::Enter);  // New Game
        ASSERT_TRUE(until(inRoom("room_intro"), 300));
        ASSERT_TRUE(until([&] { return game.global("playable").num() == 1 && game.exists("Player"); }, 100));
        frames(40);
        shot("7_hub");
        // The hub's view is drawn over its whole port, the avatar in the middle of it.
        int w = 0, h = 0;
        EXPECT_GT(redPixelsIn((shots / "7_hub.bmp").string(), 280, 160, 360, 280, w, h), 100);
        EXPECT_EQ(w, 640);
        EXPECT_EQ(h, 480);
        gd::Instance* avatar = game.first("Player");
        ASSERT_NE(avatar, nullptr);
        const double x0 = avatar->x;
        game.input().keyDown(gd::vk::Right);
        frames(20);
        game.input().keyUp(gd::vk::Right);
        frames(2);
        shot("8_walked");
        EXPECT_GT(game.first("Player")->x, x0 + 20);

        // The player's menu, its pages, and the hold-Esc quit overlay, for a look.
        frames(5);
        press('C');
        ASSERT_TRUE(until([&] { return game.exists("CMenu"); }, 30));
        frames(5);
        shot("9_cmenu");
        press(gd::vk::Enter);  // stats
        frames(3);
        shot("10_stats");
        press('X');
        frames(3);
        press(gd::vk::Down);
        press(gd::vk::Down);
        press(gd::vk::Enter);  // functions
        frames(3);
        shot("11_grid");
        press(gd::vk::Down);
        press(gd::vk::Down);
        press(gd::vk::Enter);  // options
        frames(3);
        shot("12_options");
        press('X');
        press('X');
        press('X');
        ASSERT_TRUE(until([&] { return !game.exists("CMenu"); }, 30));
        game.input().keyDown(gd::vk::Escape);
        frames(45);  // two seconds would quit
        shot("13_quit");
        game.input().keyUp(gd::vk::Escape);
        frames(3);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace title_test
