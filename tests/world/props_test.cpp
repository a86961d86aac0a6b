// The props that move or fade.
#include <cmath>

#include "tests/world/world_fixture.h"

namespace world_test {
namespace {

// Creates props by hand in a running game, advances it a few frames at a time and compares
// position, depth, image and sound with exact per-frame amounts. Each test builds its own game and
// starts in the Lobby, so nothing carries over between them. The encounter zone is the exception
// to the hand-made props: it is found in its real room, and the avatar walks there by key to make
// it count.
TEST(worldProps, TheGreyFigureFadesWithinAFifthOfASecondAndTheDogRunsTenPixelsAFrame) {
    gd::test::TestGame t{noStart()};
    gd::Game& g = t.game();
    startInLobby(t);
    gd::Instance* fig = g.create("obj_drevvit", 300, 300);
    EXPECT_EQ(fig->depth, -300);
    gd::Instance* dog = g.create("obj_Dawg", 400, 400);
    EXPECT_EQ(std::fabs(dog->get("length").num()), 10);
    // The figure is destroyed during the loop, so it is looked up by id; its pointer must not be
    // used after that.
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
    // The key is held for 11 frames and one more follows, so at most 12 frames count, 4.8 in all.
    // The lower bound of 1.5 needs four moving frames, as three give only 1.2.
    EXPECT_LE(g.global("step").num(), 12 * 0.4 + 1e-9);
    EXPECT_EQ(g.roomIndex(), 69);
}

}  // namespace
}  // namespace world_test

namespace world_test {
namespace {

TEST(worldProps, ButtonPressesOnceSpikesRiseOnlyUnderfootAndTheShadowPassesTwiceAsFast) {
    gd::test::TestGame t{noStart()};
    gd::Game& g = t.game();
    startInLobby(t);
    auto* p = enterWithAvatar(t, 23, 188, 273);
    g.global("playable") = 0;
    const int sq = g.spriteNumber("sprDogWalkLeft");  // two frames: up and down
    gd::Instance* button = g.create("obj_ruinsbutton", 188, 272);
    gd::Instance* spike = g.create("obj_ruins_spike", 400, 272);
    button->sprite_index = spike->sprite_index = sq;
    // Two avatars now stand on the button for three frames, and still a single click is expected.
    gd::Instance* other = g.create("PlayerOther", 186, 270);  // a second avatar on the button
    other->sprite_index = p->sprite_index;
    g.soundLog().clear();
    t.run(3);
    int clicks = 0;
    for (const auto& e : g.soundLog()) clicks += e.op == gd::SoundEvent::Play && e.sound == g.soundNumber("sndSwitch");
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(button->image_index, 1);
    EXPECT_EQ(spike->image_index, 0);
    p->x = 410;
    t.run(1);
    EXPECT_EQ(spike->image_index, 1);
    p->x = 188;
    t.run(1);
    EXPECT_EQ(spike->image_index, 0) << "down again once the avatar is off";
    EXPECT_EQ(button->image_index, 1) << "the button stays pressed";

    gd::Instance* shadow = g.create("obj_tree_shadow", 100, 50);
    t.run(1);
    const double screen0 = shadow->x - g.view(0).x;
    // Detached from what it follows, the view moves by exactly the 10 pixels added below.
    g.view(0).follow = -1;
    g.view(0).x += 10;
    t.run(1);
    // The view went 10 to the right and the shadow 10 to the left in the room, from x to x - 10,
    // which makes 20 on the screen.
    EXPECT_EQ(shadow->x - g.view(0).x, screen0 - 20);

    gd::Instance* portal = g.create("obj_portal", 300, 300);
    gd::Instance* lamp = g.create("obj_lava_lamp", 300, 300);
    t.run(2);
    EXPECT_EQ(portal->image_angle, 2);
    // The lamp's depth is 10 beyond its negated y: -(300 + 10).
    EXPECT_EQ(lamp->depth, -310);
    EXPECT_DOUBLE_EQ(lamp->image_speed, 0.4);
    // Image and spin are checked as ranges, so a single meteor would prove little; twenty are
    // sampled.
    for (int k = 0; k < 20; ++k) {
        gd::Instance* m = g.create("obj_meteor", 0, 0);
        EXPECT_GE(m->image_index, 0);
        EXPECT_LE(m->image_index, 5);
        EXPECT_LE(std::fabs(m->get("spin").num()), 3);
    }
}

}  // namespace
}  // namespace world_test
