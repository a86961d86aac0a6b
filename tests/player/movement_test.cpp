// Controls, facing, walls and corner slides, limits, through the real frame loop.
#include "tests/player/avatar_fixture.h"

namespace avatar_test {
namespace {

struct Precedence {
    std::vector<std::string> keys;
    double dx, dy, dir;
};

TEST_F(playerAvatar, HeldKeysMoveWithUpAndLeftWinning) {
    enter(nullptr, 400, 400);
    const Precedence cases[] = {
        {{"LEFT", "RIGHT"}, -3, 0, 180},
        {{"DOWN", "UP"}, 0, -3, 90},
        {{"RIGHT", "DOWN"}, 3, 3, 0},  // a diagonal keeps the first facing latched
        {{"UP", "LEFT"}, -3, -3, 90},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys[0] + "+" + c.keys[1]);
        pl().x = 400;
        pl().y = 400;
        hold(c.keys[0]);
        t.run(1);
        hold(c.keys[1]);
        t.run(1);
        double x0 = pl().x, y0 = pl().y;
        t.run(1);
        EXPECT_DOUBLE_EQ(pl().x - x0, c.dx);
        EXPECT_DOUBLE_EQ(pl().y - y0, c.dy);
        EXPECT_DOUBLE_EQ(pl().dir, c.dir);
        release(c.keys[0]);
        release(c.keys[1]);
        t.run(3);
    }
}

TEST_F(playerAvatar, RunStartsTheFrameAfterSecondary) {
    enter(nullptr, 400, 400);
    hold("RIGHT");
    t.run(3);
    double x0 = pl().x;
    hold("X");
    t.run(1);
    EXPECT_DOUBLE_EQ(pl().x - x0, 3);  // the speed chosen in the previous frame
    x0 = pl().x;
    t.run(1);
    EXPECT_DOUBLE_EQ(pl().x - x0, 5);
    release("X");
    t.run(1);
    x0 = pl().x;
    t.run(1);
    EXPECT_DOUBLE_EQ(pl().x - x0, 3);
}

TEST_F(playerAvatar, SpeedBoundsWithoutAdminRights) {
    enter(nullptr, 400, 400);
    pl().runspd = 12;
    g.global("anticlip") = 1;
    g.global("ghost") = 1;
    hold("RIGHT");
    hold("X");
    t.run(3);
    double x0 = pl().x;
    t.run(1);
    EXPECT_DOUBLE_EQ(pl().x - x0, 5);
    EXPECT_EQ(g.global("anticlip").num(), 0);
    EXPECT_EQ(g.global("ghost").num(), 0);
}

TEST_F(playerAvatar, FacingTurnsToThePerpendicularKeyOnlyWhenThatAxisAloneMoves) {
    enter(nullptr, 400, 400);
    hold("RIGHT");
    t.run(2);
    hold("UP");
    t.run(3);
    EXPECT_DOUBLE_EQ(pl().dir, 0);  // diagonal: still facing right
    release("RIGHT");
    t.run(3);
    EXPECT_DOUBLE_EQ(pl().dir, 90);
}

// The avatar's box (skin sprites): x-7..x+6, y-7..y.
TEST_F(playerAvatar, WallStopEndsFlush) {
    enter([&](gd::RoomDef& r) { wall(g, r, 409, 0, 20, 900); }, 400, 400);
    hold("RIGHT");
    t.run(1);
    EXPECT_DOUBLE_EQ(pl().x, 402);
    EXPECT_DOUBLE_EQ(pl().xSPD, 0);
    t.run(5);
    EXPECT_DOUBLE_EQ(pl().x, 402);
    // With the x axis stopped, a held down key turns the latched right facing.
    hold("DOWN");
    t.run(2);
    EXPECT_DOUBLE_EQ(pl().dir, 270);
}

struct Slide {
    const char* name;
    double wx, wy, ww, wh;  // wall
    const char* key;
    double dx, dy;          // where the avatar ends after one frame
};

TEST(playerWalls, CornerSlideBothWays) {
    const Slide cases[] = {
        // Moving right past a corner 2 px below its top edge: tries down first, then slides up.
        {"right, corner below", 409, 399, 40, 200, "RIGHT", 3, -2},
        // A corner 2 px into its bottom: slides down.
        {"right, corner above", 409, 200, 40, 195, "RIGHT", 3, 2},
        // Walking left at speed 3 probes the current position: no slide, only the wall stop.
        {"left, corner below", 352, 399, 40, 200, "LEFT", -1, 0},
        // Moving down past a corner: slides right first, else left.
        {"down, corner left", 200, 403, 195, 40, "DOWN", 2, 3},
        {"down, corner right", 405, 403, 100, 40, "DOWN", -2, 3},
        // Walking up at speed 3: no slide.
        {"up, corner right", 405, 350, 100, 41, "UP", 0, -2},
    };
    for (const Slide& c : cases) {
        SCOPED_TRACE(c.name);
        gd::test::TestGame t{noStart()};
        gd::Game& g = t.game();
        Player* p = enterRoom(t, [&](gd::RoomDef& r) { wall(g, r, c.wx, c.wy, c.ww, c.wh); }, 400, 400);
        t.down(c.key);
        t.run(1);
        EXPECT_DOUBLE_EQ(p->x - 400, c.dx);
        EXPECT_DOUBLE_EQ(p->y - 400, c.dy);
    }
}

TEST_F(playerAvatar, EscalatorPushMovesEvenWhenFrozenAndOppositePushesCancel) {
    enter(nullptr, 400, 400);
    g.global("playable") = 0;
    pl().auto_right = 1;
    t.run(1);
    EXPECT_DOUBLE_EQ(pl().x, 403);
    EXPECT_EQ(pl().auto_right, 0);
    pl().auto_left = 1;
    pl().auto_right = 1;
    t.run(1);
    EXPECT_DOUBLE_EQ(pl().x, 403);
}

}  // namespace
}  // namespace avatar_test
