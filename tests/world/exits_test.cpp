// Walking into a door by keys leads to its target room and arrival point.
#include "tests/world/world_fixture.h"

namespace world_test {
namespace {

// Enters room n at (x, y), finds the way to the door at (dx, dy), stands in front of it
// and walks in with the key. Returns the y the avatar had when it touched the door.
double walkIntoDoor(gd::test::TestGame& t, int n, double x, double y, double dx, double dy) {
    gd::Game& g = t.game();
    gloam::Player* p = enterWithAvatar(t, n, x, y);
    g.activateAll();
    std::vector<gd::Instance*> doors;
    for (gd::Instance* d : g.all("Pathway"))
        if (d->x == dx && d->y == dy) doors.push_back(d);
    EXPECT_EQ(doors.size(), 1u);
    std::map<int, Approach> steps;
    reachableDoors(g, *p, x, y, doors, &steps);
    EXPECT_EQ(steps.count(0), 1u) << "no way to the door";
    if (!steps.count(0)) return 0;
    const Approach a = steps[0];
    p->x = a.x;
    p->y = a.y;
    t.down(a.key);
    double touchedY = a.y;
    for (int f = 0; f < 20 && g.roomIndex() == n; ++f) {
        if (!g.findAny(doors[0]->id()) || touches(*p, p->x, p->y, *doors[0])) break;
        t.run(1);
    }
    touchedY = p->y;
    t.up(a.key);
    return touchedY;
}

TEST(worldExits, TheClosetDoorLeadsToTheLobby) {
    gd::test::TestGame t{noStart()};
    startInLobby(t);
    walkIntoDoor(t, 321, 80, 120, 204, 238);  // arriving from the night-world house
    ASSERT_TRUE(t.runUntilRoom(23, 200));
    gd::Instance* p = t->first("Player");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->x, 760);
    EXPECT_EQ(p->y, 1550);
}

TEST(worldExits, TheWobbrelCorridorKeepsTheAvatarsHeight) {
    gd::test::TestGame t{noStart()};
    startInLobby(t);
    const double y = walkIntoDoor(t, 26, 300, 360, 0, 140);
    ASSERT_TRUE(t.runUntilRoom(41, 200));
    gd::Instance* p = t->first("Player");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->x, 2480);
    EXPECT_EQ(p->y, y);  // the door reads the height at its first contact
}

}  // namespace
}  // namespace world_test
