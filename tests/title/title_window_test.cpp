// The real window under Xvfb: start-up reaches the title, and a screenshot of it
// shows the title's picture, labels and banner.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "app/embedded_host.h"
#include "app/game_setup.h"
#include "platform/sdl/sdl_backend.h"
#include "tests/sdl/xvfb_display.h"
#include "tests/support/harness.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define GD_LSAN 1
#endif

namespace title_test {
namespace {

// The X and D-Bus client libraries keep a few allocations for the life of the
// process; they are not ours, so the leak checker looks away while the window lives.
struct SystemLibrariesMayLeak {
#ifdef GD_LSAN
    SystemLibrariesMayLeak() { __lsan_disable(); }
    ~SystemLibrariesMayLeak() { __lsan_enable(); }
#endif
};

TEST(TitleWindow, StartUpReachesTheTitleOnScreen) {
    [[maybe_unused]] SystemLibrariesMayLeak lsan;
    gd::test::XDisplay display;
    if (!display.ok()) GTEST_SKIP() << "no X server for the window test: " << display.why();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::filesystem::path dir = gd::test::makeTempDir("gd-title-window");
    // GD_TITLE_SHOT names where to keep the screenshot for a look.
    const char* keep = std::getenv("GD_TITLE_SHOT");
    const std::string shotPath = keep && *keep ? keep : (dir / "title.bmp").string();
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
        gd::EmbeddedHost host(dir.string());  // as the program starts it without --server
        gd::GameConfig cfg;
        cfg.configDir = dir.string();
        cfg.userDataDir = dir.string();
        cfg.serverUrl = host.url();
        cfg.fixedSeed = true;
        gd::Game game(cfg, sdl.get());
        gloam::setupGame(game);
        ASSERT_TRUE(gloam::titleRouteBuilt(game));
        game.start();
        const int title = game.roomNumber("room_mainmenu");
        for (int f = 0; f < 90 && (game.roomIndex() != title || f < 60); ++f) ASSERT_TRUE(game.runFrame());
        ASSERT_EQ(game.roomIndex(), title);
        ASSERT_TRUE(sdl->saveScreenshot(shotPath));

        SDL_Surface* raw = SDL_LoadBMP(shotPath.c_str());
        ASSERT_NE(raw, nullptr) << SDL_GetError();
        SDL_Surface* shot = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(raw);
        ASSERT_NE(shot, nullptr);
        auto pixel = [&](int x, int y) {
            return static_cast<const Uint32*>(shot->pixels)[y * (shot->pitch / 4) + x] | 0xFF000000u;
        };
        std::set<Uint32> colours;
        long white = 0, lit = 0;
        for (int y = 0; y < shot->h; ++y)
            for (int x = 0; x < shot->w; ++x) {
                const Uint32 p = pixel(x, y);
                colours.insert(p);
                white += p == 0xFFFFFFFFu;
                lit += p != 0xFF000000u;
            }
        EXPECT_GT(lit, 20000) << "the title picture and the labels";
        EXPECT_GT(white, 100) << "the highlighted label and the banner are white";
        EXPECT_GE(colours.size(), 6u);
        // The banner sits at the bottom, under the labels.
        long bannerWhite = 0;
        for (int y = 435; y < 470 && y < shot->h; ++y)
            for (int x = 0; x < shot->w; ++x) bannerWhite += pixel(x, y) == 0xFFFFFFFFu;
        EXPECT_GT(bannerWhite, 50);
        SDL_FreeSurface(shot);

        // "Acceder" leads on; the login room then shows its form and the typed name.
        game.gotoRoom(game.roomNumber("room_zov"));
        ASSERT_TRUE(game.runFrame());
        game.input().typeText("alice");
        for (int f = 0; f < 5; ++f) ASSERT_TRUE(game.runFrame());
        const std::string loginShot = shotPath + ".login.bmp";
        ASSERT_TRUE(sdl->saveScreenshot(loginShot));
        raw = SDL_LoadBMP(loginShot.c_str());
        ASSERT_NE(raw, nullptr) << SDL_GetError();
        shot = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(raw);
        ASSERT_NE(shot, nullptr);
        long form = 0, text = 0;
        for (int y = 0; y < shot->h; ++y)
            for (int x = 0; x < shot->w; ++x) {
                const Uint32 p = pixel(x, y);
                form += p != 0xFF000000u;
                if (y > 185 && y < 215) text += p == 0xFFFFFFFFu;
            }
        EXPECT_GT(form, 200000) << "the form's backdrop fills the screen";
        EXPECT_GT(text, 20) << "the typed user name in the field";
        SDL_FreeSurface(shot);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace title_test
