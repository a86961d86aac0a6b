#pragma once
// A headless game with the avatar standing in a room the test builds.
#include <gtest/gtest.h>

#include <functional>

#include "core/KeyCont.h"
#include "player/Player.h"
#include "tests/support/harness.h"

using namespace gloam;

namespace avatar_test {

constexpr int kTestRoom = 30;

inline gd::test::Options noStart() {
    gd::test::Options o;
    o.start = false;
    return o;
}

// Walls are placed by their top-left corner and sized in pixels.
inline void wall(gd::Game& g, gd::RoomDef& r, double x, double y, double w, double h) {
    r.place("Solid", x, y,
            {{"sprite_index", g.spriteNumber("sprSolid")}, {"image_xscale", w / 20}, {"image_yscale", h / 20}});
}

// Builds the test room, enters it and puts the avatar at (px, py), free to walk.
inline Player* enterRoom(gd::test::TestGame& t, const std::function<void(gd::RoomDef&)>& build, double px, double py,
                         int w = 1280, int h = 960, int room = kTestRoom) {
    gd::Game& g = t.game();
    gd::RoomDef& r = g.defineRoom(room);
    r.instances.clear();
    r.walls.clear();  // the test builds its own room, not the one of the file
    r.tiles.clear();
    r.width = w;
    r.height = h;
    r.views[0].enabled = true;
    r.views[0].w = 640;
    r.views[0].h = 480;
    if (build) build(r);
    g.setFirstRoom(room);
    g.start();
    if (!g.exists("KeyCont")) g.create("KeyCont");
    Player* p = g.create<Player>(px, py);
    p->onRoomStart();
    g.global("playable") = 1;
    t.run(1);
    return p;
}

class playerAvatar : public ::testing::Test {
protected:
    gd::test::TestGame t{noStart()};
    gd::Game& g = t.game();
    int playerId = 0;

    void enter(const std::function<void(gd::RoomDef&)>& build, double px, double py, int w = 1280, int h = 960) {
        playerId = enterRoom(t, build, px, py, w, h)->id();
    }
    Player& pl() {
        auto* p = dynamic_cast<Player*>(g.findAny(playerId));
        EXPECT_NE(p, nullptr);
        return *p;
    }
    void hold(const std::string& key) { t.down(key); }
    void release(const std::string& key) { t.up(key); }
};

}  // namespace avatar_test
