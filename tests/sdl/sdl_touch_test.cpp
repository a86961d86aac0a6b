// The Android paths in the real window: a finger on a touch button and the mouse
// standing in for a finger on the on-screen keyboard.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "app/game_setup.h"
#include "core/KeyCont.h"
#include "core/keyboard/OnScreenKeyboard.h"
#include "platform/engine/game.h"
#include "platform/sdl/sdl_backend.h"
#include "tests/sdl/xvfb_display.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// Finger positions are fractions of the window from 0 to 1, not pixels. Down and up carry the same
// finger id, so the release belongs to the press.
void pushFinger(bool down, float x, float y) {
    SDL_Event e{};
    e.type = down ? SDL_FINGERDOWN : SDL_FINGERUP;
    e.tfinger.fingerId = 7;
    e.tfinger.x = x;
    e.tfinger.y = y;
    SDL_PushEvent(&e);
}

// Unlike the finger, the mouse is placed in window pixels.
void pushClick(int x, int y, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
}

TEST(SdlTouch, AFingerWorksAButtonAndTheMouseTypesOnTheKeyboard) {
#if defined(__SANITIZE_ADDRESS__)
    __lsan_disable();  // the X and GL client libraries keep allocations for the process's life
#endif
    gd::test::XDisplay display;
    if (!display.ok()) GTEST_SKIP() << "no X server for the window test: " << display.why();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("gd-sdl-touch-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        // The inner block ends the game and then the window before the folder is removed and the
        // leak checker comes back on.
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
        gd::GameConfig cfg;
        cfg.configDir = dir.string();
        // Turns on the Android behaviour in a desktop window, which brings up the touch controls
        // tested here.
        cfg.android = true;
        cfg.fixedSeed = true;
        gd::Game game(cfg, sdl.get());
        gloam::setupGame(game);
        game.start();
        for (int f = 0; f < 6; ++f) ASSERT_TRUE(game.runFrame());
        ASSERT_EQ(game.roomName(game.roomIndex()), "room_mainmenu");
        ASSERT_EQ(game.overlayWidth(), 640);  // a 640 view: the controls are doubled

        // ControlZ of the narrow layout: its middle, in the window's 0..1 coordinates.
        gd::Instance* z = game.first("ControlZ");
        ASSERT_NE(z, nullptr);
        // Dividing by the 640x480 size turns pixels into fractions: a middle at (320, 240) would
        // be sent as (0.5, 0.5).
        const double zx = z->x + 24, zy = z->y + 24;
        pushFinger(true, static_cast<float>(zx / 640), static_cast<float>(zy / 480));
        // Press and release are in separate frames, so the flag can be read once in each state.
        ASSERT_TRUE(game.runFrame());
        EXPECT_EQ(gloam::key_flag(game, gloam::InputAction::primary), 1);
        pushFinger(false, static_cast<float>(zx / 640), static_cast<float>(zy / 480));
        ASSERT_TRUE(game.runFrame());
        EXPECT_EQ(gloam::key_flag(game, gloam::InputAction::primary), 0);

        gloam::keyboard_show(game);
        // The keyboard gets a frame before its keys are looked up.
        ASSERT_TRUE(game.runFrame());
        gloam::KeySmall* q = nullptr;
        for (gloam::KeySmall* k : game.all<gloam::KeySmall>())
            if (k->word == "q") q = k;
        ASSERT_NE(q, nullptr);
        // Key positions are in undoubled units, so they are doubled for the window, and the offset
        // moves the point inside the key: an xl of 10 gives x = 50.
        const int qx = static_cast<int>(2 * q->xl + 30), qy = static_cast<int>(2 * q->yl + 26);
        pushClick(qx, qy, true);
        ASSERT_TRUE(game.runFrame());
        pushClick(qx, qy, false);
        ASSERT_TRUE(game.runFrame());
        // The letter is checked after the release, when the whole click has been through the game.
        EXPECT_EQ(game.globalOr("_keyboard_string", "").str(), "q");
    }
    std::filesystem::remove_all(dir);
#if defined(__SANITIZE_ADDRESS__)
    __lsan_enable();
#endif
}

}  // namespace
