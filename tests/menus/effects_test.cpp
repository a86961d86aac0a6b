// The trapdoor and its way back, ice, lava and the mouse heart, by frame.
#include "player/effects.h"
#include "tests/player/avatar_fixture.h"

namespace avatar_test {
namespace {

// A placed patch of w x h pixels at (x, y), by its top-left corner.
std::vector<std::pair<std::string, gd::Value>> area(gd::Game& g, double w, double h) {
    return {{"sprite_index", g.spriteNumber("sprSolid")}, {"image_xscale", w / 20}, {"image_yscale", h / 20}};
}

TEST_F(playerAvatar, TrapdoorDropsTurningAndLandsReady) {
    enter([&](gd::RoomDef& r) { r.place("obj_ruins_trap", 80, 80, area(g, 40, 40)).settings.push_back({"target", 200}); },
          100, 100);
    // The first update already touched: the fall started there.
    auto* trap = g.first<obj_ruins_trap>();
    ASSERT_EQ(trap->already, 1);
    EXPECT_EQ(g.global("playable").num(), 0);
    pl().dir = 0;  // facing right as the fall goes on
    const double y0 = pl().y;
    int updates = 1;
    auto until = [&](int n) {
        while (updates < n) {
            t.run(1);
            ++updates;
        }
    };
    until(4);
    EXPECT_DOUBLE_EQ(pl().dir, 0);
    until(5);
    EXPECT_DOUBLE_EQ(pl().dir, 90);
    EXPECT_DOUBLE_EQ(pl().image_alpha, 0.5);
    until(10);
    EXPECT_DOUBLE_EQ(pl().dir, 180);
    EXPECT_DOUBLE_EQ(pl().y, y0 + 4 * 9);
    // Down 4 a frame until past 200, then free again with full opacity.
    for (int k = 0; k < 40 && trap->already; ++k) t.run(1);
    EXPECT_EQ(trap->already, 0);
    EXPECT_GT(pl().y, 200);
    EXPECT_DOUBLE_EQ(pl().image_alpha, 1);
    EXPECT_EQ(g.global("playable").num(), 1);
    EXPECT_EQ(trap->alreadyalready, 0);
}

TEST_F(playerAvatar, TrapBackLiftsTheHiddenAvatar) {
    enter([&](gd::RoomDef& r) { r.place("obj_ruins_trap_back", 80, 280, area(g, 40, 40)); }, 100, 300);
    auto* back = g.first<obj_ruins_trap_back>();
    ASSERT_EQ(back->already, 1);
    EXPECT_FALSE(pl().visible);
    for (int k = 0; k < 60 && back->already; ++k) t.run(1);
    EXPECT_LT(pl().y, 110);
    EXPECT_TRUE(pl().visible);
    EXPECT_EQ(g.global("playable").num(), 1);
}

TEST_F(playerAvatar, IcePushesAlongTheFacingUntilAWall) {
    enter(
        [&](gd::RoomDef& r) {
            r.place("IceSlide", 60, 20, area(g, 80, 200));
            wall(g, r, 60, 0, 80, 40);
        },
        100, 200);
    pl().dir = 90;
    t.run(1);
    EXPECT_EQ(g.global("sliding").num(), 1);
    double y = pl().y;
    double frame = pl().image_index;
    t.run(1);
    EXPECT_DOUBLE_EQ(pl().y, y - (pl().spd + 2));
    t.run(60);
    EXPECT_EQ(g.global("sliding").num(), 1);  // still on the ice, at the wall
    EXPECT_GE(pl().bbox().top, 40);
    EXPECT_LT(pl().bbox().top, 40 + pl().spd + 2);
    EXPECT_DOUBLE_EQ(pl().image_index, frame);
}

TEST_F(playerAvatar, TwoTouchingPatchesPushOnceAndKeepSliding) {
    enter(
        [&](gd::RoomDef& r) {
            r.place("IceSlide", 40, 80, area(g, 100, 60));
            r.place("IceSlide", 140, 80, area(g, 100, 60));
        },
        130, 120);
    pl().dir = 0;
    t.run(1);
    std::vector<double> steps;
    for (int k = 0; k < 12; ++k) {
        double x = pl().x;
        t.run(1);
        if (g.global("sliding").num() == 1) steps.push_back(pl().x - x);
    }
    ASSERT_FALSE(steps.empty());
    for (double s : steps) EXPECT_DOUBLE_EQ(s, pl().spd + 2);  // never pushed twice in a frame
    // Off the ice: sliding ends in the first frame no patch touches.
    for (int k = 0; k < 40 && g.global("sliding").num() == 1; ++k) t.run(1);
    EXPECT_EQ(g.global("sliding").num(), 0);
    EXPECT_GT(pl().x, 240);
}

TEST_F(playerAvatar, LavaPulsesTenUpThirtyHeldTenDown) {
    enter(
        [&](gd::RoomDef& r) {
            r.backgrounds.resize(2);
            r.place("FadeLava", 0, 0);
        },
        100, 100);
    auto* lava = g.first<FadeLava>();
    // The first update ran in the frame of entry.
    std::vector<int> states;
    std::vector<double> alphas;
    for (int k = 0; k < 90; ++k) {
        states.push_back(lava->state);
        alphas.push_back(lava->alpha);
        t.run(1);
    }
    int rising = 0;
    while (rising < 90 && states[rising] == 0) ++rising;
    EXPECT_EQ(rising, 9);  // with the entry frame's update, 10 updates up
    EXPECT_NEAR(g.backgrounds()[1].alpha, lava->alpha, 0.051);
    int held = 0;
    while (states[rising + held] == 1) ++held;
    EXPECT_EQ(held, 30);
    int falling = 0;
    while (states[rising + held + falling] == 2) ++falling;
    EXPECT_EQ(falling, 9);  // the tenth update down reaches 0.3 and holds
    EXPECT_NEAR(alphas[rising + held + falling], 0.3, 1e-9);
    EXPECT_NEAR(alphas[rising], 0.8, 1e-9);
}

TEST_F(playerAvatar, OneCursorAtMostAndNoneOnAndroid) {
    enter(nullptr, 100, 100, 640, 480);
    gd::Instance* first = g.create("Cursor");
    gd::Instance* second = g.create("Cursor");
    EXPECT_TRUE(first->alive());
    EXPECT_FALSE(second->alive());
    t.run(1);
    EXPECT_DOUBLE_EQ(first->image_xscale, 2);  // a room 640 wide

    gd::test::Options o = noStart();
    o.android = true;
    gd::test::TestGame a{o};
    a->start();
    EXPECT_FALSE(a->create("Cursor")->alive());
}

}  // namespace
}  // namespace avatar_test
