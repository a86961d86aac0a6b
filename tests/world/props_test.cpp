// The props that move or fade.
#include <cmath>

#include "tests/world/world_fixture.h"

namespace world_test {
namespace {

TEST(worldProps, TheGreyFigureFadesWithinAFifthOfASecondAndTheDogRunsTenPixelsAFrame) {
    gd::test::TestGame t{noStart()};
    gd::Game& g = t.game();
    startInLobby(t);
    gd::Instance* fig = g.create("obj_drevvit", 300, 300);
    EXPECT_EQ(fig->depth, -300);
    gd::Instance* dog = g.create("obj_Dawg", 400, 400);
    EXPECT_EQ(std::fabs(dog->get("length").num()), 10);
    const int figId = fig->id();
    for (int f = 1; f <= 6; ++f) {
        const double x = dog->x, y = dog->y;
        t.run(1);
        EXPECT_NEAR(std::hypot(dog->x - x, dog->y - y), 10, 1e-9);
        EXPECT_EQ(dog->depth, -dog->y);
        EXPECT_EQ(g.findAny(figId) != nullptr, f < 5) << f;  // 1 - 5 x 0.2 reaches 0
    }
}

}  // namespace
}  // namespace world_test

namespace world_test {
namespace {

// The encounter zone only counts: the battle it leads to belongs to the battle system.
TEST(worldEncounterZone, WalkingInItsRoomCountsItsSteps) {
    gd::test::TestGame t{noStart()};
    gd::Game& g = t.game();
    startInLobby(t);
    g.global("encounterMode") = 0;
    g.global("step") = 0;
    enterWithAvatar(t, 69, 150, 260);
    gd::Instance* zone = g.first("CombatController");
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->get("steps").num(), 2);
    EXPECT_EQ(zone->get("category").num(), 1);
    t.down("UP");
    t.run(11);
    t.up("UP");
    t.run(1);
    EXPECT_GT(g.global("step").num(), 1.5);  // 2 / 5 a moving frame
    EXPECT_LE(g.global("step").num(), 12 * 0.4 + 1e-9);
    EXPECT_EQ(g.roomIndex(), 69);
}

}  // namespace
}  // namespace world_test
