#pragma once
// The real game booted headless through room_begin, the avatar standing in a
// plain room, driven by key presses frame by frame.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/Event.h"
#include "core/GlobalCont.h"
#include "core/KeyCont.h"
#include "core/game_lists.h"
#include "core/Layer.h"
#include "player/CMenu.h"
#include "player/Player.h"
#include "player/items.h"
#include "tests/support/harness.h"

namespace menus_test {

using namespace gloam;

constexpr int kRoom = 30;

inline gd::test::Options options(bool android = false) {
    gd::test::Options o;
    o.start = false;
    o.android = android;
    return o;
}

class MenuGame : public ::testing::Test {
protected:
    gd::test::TestGame t{options()};
    gd::Game& g = t.game();

    void SetUp() override {
        gd::RoomDef& r = g.defineRoom(kRoom);
        r.instances.clear();
        r.width = 640;
        r.height = 480;
        r.views[0].enabled = true;
        r.views[0].w = 320;
        r.views[0].h = 240;
        g.start();
        g.gotoRoom(kRoom);
        t.run(1);
        g.create("Player", 100, 100);
        g.global("playable") = 1;
        t.run(3);
    }

    Player* player() { return g.first<Player>(); }
    CMenu* menu() { return g.first<CMenu>(); }
    // A press in the next frame and the frame after, in which a layer (which
    // runs before KeyCont) sees it.
    void key(const std::string& k) {
        t.press(k);
        t.run(2);
    }
    void keys(std::initializer_list<const char*> ks) {
        for (const char* k : ks) key(k);
    }
    int sounds(std::string_view name) {
        int n = 0, want = g.soundNumber(name);
        for (const auto& e : g.soundLog()) n += (e.op == gd::SoundEvent::Play && e.sound == want) ? 1 : 0;
        return n;
    }
    std::string settingsFile() {
        std::ifstream in(t.configDir() / "settings.ini");
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    void give(std::initializer_list<int> ids) {
        for (int id : ids) item_add(g, id);
        load_item_list(g);
    }
};

}  // namespace menus_test
