// The hub room the load falls back to: the avatar arrives on free ground.
#include "tests/player/avatar_fixture.h"

namespace avatar_test {
namespace {

TEST(playerHub, ArrivalPointIsFreeAndTheRoomHasATalkerAndADoor) {
    gd::test::TestGame t{noStart()};
    gd::Game& g = t.game();
    g.setFirstRoom(23);
    g.start();
    g.create("KeyCont");
    if (g.kind("Event")) g.create("Event");
    Player* p = g.create<Player>(188, 273);
    p->onRoomStart();
    g.global("playable") = 1;
    t.run(12);
    EXPECT_FALSE(p->wallAt(p->x, p->y));
    // Talkers and doors far from the arrival point are culled, so count what the room placed.
    int talkers = 0, doors = 0;
    for (const gd::PlacedInstance& pi : g.room().instances) {
        talkers += g.kind(pi.kind) && g.kind(pi.kind)->isA(*g.kind("Interactible"));
        doors += pi.kind == "Pathway";
    }
    EXPECT_GT(talkers, 0);
    EXPECT_GT(doors, 0);
    // It walks from there.
    t.down("DOWN");
    t.run(5);
    t.up("DOWN");
    EXPECT_GT(p->y, 273);
}

}  // namespace
}  // namespace avatar_test
