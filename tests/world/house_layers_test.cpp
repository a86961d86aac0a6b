// The layered house in its room: the zones' rules, the layer walls, doors and the
// trash can, what another player's layer shows, and the escalators' pushes.
#include "player/PlayerOther.h"
#include "tests/world/world_fixture.h"

namespace world_test {
namespace {

// Drives the layered house in a running game and reads back which of three states, notkitchen,
// kitchen or roof, the avatar's position has selected. The fixture enters the house room with the
// avatar frozen, so standAt can place it at will and run the frame in which the zones react.
// layer() reads the state from the first obj_tuvris_kitchen, even where a test adds a kitchen zone
// of its own. Roof opacity, masks and depths are then compared with that state. The walk through
// the doorway uses key presses instead, in a separate game for each room.
struct House : ::testing::Test {
    gd::test::TestGame t{noStart()};
    gd::Game& g = t.game();
    gloam::Player* p = nullptr;
    void SetUp() override {
        startInLobby(t);
        p = enterWithAvatar(t, g.roomNumber("room_brisselm_tuvrishouse"), 160, 60);
        g.global("playable") = 0;  // the avatar stands where the test puts it
    }
    // A zone of 20 x 20 whose middle is (x, y).
    gd::Instance* zone(const char* kind, double x, double y) { return g.create(kind, x - 10, y - 10); }
    // Moves the avatar without walking, then lets one frame pass. That frame counts: a fade
    // advances by one step in it, so the values expected after a call include it.
    void standAt(double x, double y) {
        p->x = x;
        p->y = y;
        t.run(1);
    }
    std::string layer() { return g.first("obj_tuvris_kitchen")->get("state").str(); }
};

// Enters each room twice: once at (0, 0) just to learn where the doorway instance sits, then at a
// start point derived from it.
TEST(HouseRooms, EachPlacedHouseIsWalkedIntoThroughItsDoorwayAndOutAgain) {
    for (const char* room : {"room_brisselm_tuvrishouse", "room_surface_tuvrishouse"}) {
        SCOPED_TRACE(room);
        gd::test::TestGame t{noStart()};
        gd::Game& g = t.game();
        startInLobby(t);
        enterWithAvatar(t, g.roomNumber(room), 0, 0);
        gd::Instance* holder = g.first("obj_tuvris_kitchen");  // the placed one sits in the doorway
        ASSERT_NE(holder, nullptr);
        ASSERT_NE(g.first("obj_tuvris_roof"), nullptr);
        // The start is 50 pixels below the holder and the indoor check is 20 above it, so the walk
        // up has to cover more than 70 pixels within its 40 frames.
        const double x = holder->x + 14, below = holder->y + 50;
        gloam::Player* p = enterWithAvatar(t, g.roomNumber(room), x, below);
        // Looked up again because the earlier pointer belongs to the first visit of the room.
        holder = g.first("obj_tuvris_kitchen");
        g.global("playable") = 1;
        t.run(2);
        t.down("UP");
        t.run(40);
        t.up("UP");
        t.run(2);
        EXPECT_EQ(holder->get("state").str(), "kitchen");
        EXPECT_LT(p->y, holder->y - 20) << "inside the house";
        EXPECT_EQ(g.first("obj_tuvris_roof")->image_alpha, 0) << "the roof no longer hides the inside";
        t.down("DOWN");
        t.run(40);
        t.up("DOWN");
        t.run(2);
        EXPECT_EQ(holder->get("state").str(), "notkitchen");
        EXPECT_GT(p->y, holder->y + 20) << "out in the yard";
        EXPECT_EQ(g.first("obj_tuvris_roof")->image_alpha, 1);
    }
}

TEST_F(House, ZonesSwitchOnlyThroughTheFloorAndFadeTheRoof) {
    // zone() takes the middle, so this one spans 50 to 70 on both axes and the avatar's start at
    // (160, 60) lies outside it.
    zone("obj_tuvris_kitchen", 60, 60);
    zone("obj_tuvris_floor", 160, 200);
    gd::Instance* roof = g.create("obj_tuvris_roof", 250, 50);
    EXPECT_EQ(layer(), "notkitchen");
    EXPECT_EQ(roof->image_alpha, 1);
    standAt(60, 60);
    EXPECT_EQ(layer(), "kitchen");
    EXPECT_NEAR(roof->image_alpha, 0.65, 1e-9);
    // The fade takes 0.35 a frame: 1, 0.65, 0.30, and the third step would give -0.05, so it stops
    // at 0.
    t.run(2);
    EXPECT_EQ(roof->image_alpha, 0) << "three frames in the kitchen";
    standAt(260, 60);  // the roof's zone, its top-left 20 x 20
    EXPECT_EQ(layer(), "kitchen") << "the roof is reached only from the floor";
    EXPECT_EQ(roof->image_alpha, 0);
    standAt(160, 200);
    EXPECT_EQ(layer(), "notkitchen");
    // Coming back is slower, 0.2 a frame: one frame on the floor takes the roof from 0 to 0.2.
    EXPECT_NEAR(roof->image_alpha, 0.2, 1e-9);
    standAt(260, 60);
    EXPECT_EQ(layer(), "roof");
    standAt(60, 60);
    EXPECT_EQ(layer(), "roof") << "and the kitchen only from the floor";
}

TEST_F(House, EachLayersWallsDoorsAndTrashCanFollowTheLayer) {
    zone("obj_tuvris_kitchen", 60, 60);
    gd::Instance* floorWall = g.create("obj_solid_floor", 100, 100);
    gd::Instance* kitchenWall = g.create("obj_solid_kitchen", 140, 100);
    gd::Instance* door = g.create("obj_pathway_kitchen", 200, 100);
    gd::Instance* roofDoor = g.create("obj_pathway_roof", 240, 100);
    gd::Instance* can = g.create("obj_tuvris_trashcan", 280, 120);
    gd::Instance* outside = g.create("obj_tuvris_trashcan", 280, 140);
    // With other_room set the can keeps the depth of its own y, -140, while the one without it
    // sits at 500 until the kitchen is entered.
    outside->set("other_room", gd::Value(1));
    EXPECT_EQ(door->get("path_dest").num(), 73);
    EXPECT_EQ(door->get("dest_x").num(), 2140);
    EXPECT_EQ(door->get("dest_y").num(), 140);
    t.run(1);
    EXPECT_TRUE(floorWall->hasMask());
    EXPECT_FALSE(kitchenWall->hasMask());
    EXPECT_FALSE(door->hasMask()) << "on the floor neither house door fires";
    EXPECT_FALSE(roofDoor->hasMask());
    EXPECT_EQ(can->depth, 500);
    EXPECT_EQ(outside->depth, -140);
    EXPECT_TRUE(p->wallAt(110, 110));

    standAt(60, 60);
    // standAt ran the frame that switches the layer; one more lets the walls and doors read it,
    // whichever of them updates first.
    t.run(1);
    EXPECT_FALSE(floorWall->hasMask()) << "in the kitchen the floor walls let the avatar through";
    EXPECT_FALSE(p->wallAt(110, 110));
    EXPECT_TRUE(p->wallAt(150, 110)) << "and the kitchen walls block it";
    EXPECT_TRUE(door->hasMask());
    EXPECT_FALSE(roofDoor->hasMask());
    EXPECT_EQ(can->depth, -120);
}

TEST_F(House, AnotherPlayersLayerShowsAsTheLocalLayerAllows) {
    using gloam::PlayerOther;
    struct Case {
        const char *other, *local;
        bool shown;
    };
    // The relation is not symmetric: an avatar in the kitchen is hidden from the floor, yet one on
    // the floor is seen from the kitchen.
    for (const Case& c : {Case{"kitchen", "notkitchen", false}, Case{"kitchen", "kitchen", true},
                          Case{"roof", "notkitchen", true}, Case{"roof", "kitchen", false},
                          Case{"notkitchen", "kitchen", true}, Case{"roof", "roof", true}})
        EXPECT_EQ(PlayerOther::layerShows(c.other, c.local), c.shown) << c.other << " seen from " << c.local;
}

// The fixture keeps playable at 0, so a change of position here comes from the belts and not from
// walking.
TEST_F(House, EscalatorsCarryAFrozenAvatarThroughWalls) {
    g.create("obj_escalator_right", 100, 150);  // 40 x 40
    gd::Instance* up = g.create("obj_escalator_up", 200, 150);
    EXPECT_EQ(up->sprite_index, g.spriteNumber("sprEscalatorUp"));
    gd::Instance* wall = g.create("Solid", 120, 130);  // a wall across the belt
    wall->sprite_index = g.spriteNumber("sprSolid");
    wall->image_yscale = 3;
    standAt(105, 170);
    // Taken after the frame inside standAt, so a push made in that frame is not counted.
    const double x0 = p->x;
    t.run(2);
    EXPECT_EQ(p->x - x0, 6) << "3 pixels a frame walking, walls or not";
    p->spd = 5;  // running
    t.run(2);
    // 6 pixels from the first two frames plus 2 x 5 from these two.
    EXPECT_EQ(p->x - x0, 16);
    EXPECT_EQ(p->y, 170);
    standAt(210, 180);
    const double y0 = p->y;
    t.run(1);
    EXPECT_LT(p->y, y0);
}

}  // namespace
}  // namespace world_test
