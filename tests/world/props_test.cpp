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
