#pragma once
// Boots the real game headless on the Android paths and works the touch controls
// and the on-screen keyboard with touch points, frame by frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/KeyCont.h"
#include "core/keyboard/OnScreenKeyboard.h"
#include "core/touch/AndroidControl.h"
#include "tests/support/harness.h"
#include "tests/support/service_fixture.h"

using namespace gloam;

// A plain room for the tests: 640 by 480, view 0 showing 320 by 240 (the overworld's shape)
// or the whole room (the menus' shape).
constexpr const char* kTestRoom = "room_unused_255";

struct TouchGame {
    gd::test::LoopbackServer service{{}};
    std::filesystem::path dir;
    std::unique_ptr<gd::test::TestGame> t;

    // settings: the text of settings.ini; w, h: the screen overlay at start-up.
    explicit TouchGame(bool android = true, const std::string& settings = "", int w = 640, int h = 480,
                       bool viewSmall = true) {
        dir = gd::test::makeTempDir("gd_touch");
        if (!settings.empty()) std::ofstream(dir / "settings.ini") << settings;
        gd::test::Options o;
        o.android = android;
        o.start = false;
        o.configDir = dir.string();
        o.serverUrl = service.url;  // the login room's host connects at once
        t = std::make_unique<gd::test::TestGame>(o);
        gd::RoomDef& r = game().defineRoom(kTestRoom);
        r.width = 640;
        r.height = 480;
        r.views[0].enabled = true;
        r.views[0].w = viewSmall ? 320 : 640;
        r.views[0].h = viewSmall ? 240 : 480;
        game().setOverlaySize(w, h);
        game().start();
    }
    ~TouchGame() {
        t.reset();
        std::filesystem::remove_all(dir);
    }
    gd::Game& game() { return t->game(); }
    void run(int n = 1) { t->run(n); }
    // Through the keyboard rooms to the title room, then into the test room.
    void toTestRoom() {
        ASSERT_TRUE(t->runUntilRoom(game().roomNumber("room_mainmenu"), 10));
        game().gotoRoom(game().roomNumber(kTestRoom));
        run(2);  // entered, and the overlay took the view's size
    }
    void gotoRoom(const char* name) {
        game().gotoRoom(game().roomNumber(name));
        run(1);
    }

    void touch(int n, double x, double y) { game().input().touch(n, x, y); }
    void untouch(int n) { game().input().untouch(n); }
    // Overlay point over the middle of an instance placed at (xl, yl) in the 320 by 240 overlay.
    static void centre(gd::Game& g, const gd::Instance& i, double xl, double yl, double& gx, double& gy) {
        const gd::SpriteInfo* s = g.sprite(i.sprite_index);
        const double k = g.overlayWidth() >= 640 ? 2 : 1;
        gx = (xl + s->width / 2.0) * k;
        gy = (yl + s->height / 2.0) * k;
    }
    template <class T>
    void touchOn(int n, const T& inst) {
        double gx, gy;
        centre(game(), inst, inst.xl, inst.yl, gx, gy);
        touch(n, gx, gy);
    }
    // One tap: down this frame, up the next.
    template <class T>
    void tap(const T& inst) {
        touchOn(0, inst);
        run(1);
        untouch(0);
        run(1);
    }

    AndroidControl* control(const char* kind) { return dynamic_cast<AndroidControl*>(game().first(kind)); }
    int flag(InputAction a) { return key_flag(game(), a); }
    int state(InputAction a) { return key_state(game(), a); }

    std::string typed() { return game().globalOr("_keyboard_string", "").str(); }
    KeySmall* letter(const std::string& word) {
        for (KeySmall* k : game().all<KeySmall>())
            if (k->word == word) return k;
        ADD_FAILURE() << "no key " << word;
        return nullptr;
    }
    template <class T> T* key() { return game().first<T>(); }
};
