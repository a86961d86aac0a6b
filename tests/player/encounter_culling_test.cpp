// Encounter step counting and the culling of far instances.
#include "player/KeepAliveList.h"
#include "player/NPC.h"
#include "tests/player/avatar_fixture.h"

using namespace gloam;

namespace avatar_test {
namespace {

// An encounter zone that only carries its weight: the count is what is tested,
// not the battle the real zone starts.
class ZoneProbe : public gd::Instance {
public:
    double steps = 1;
};

void addZoneKind(gd::Game& g) {
    std::string parent = g.kind("CombatController") ? "CombatController" : "";
    g.addKind<ZoneProbe>(parent.empty() ? "CombatController" : "ZoneProbe", parent).field("steps", &ZoneProbe::steps);
}

struct Count {
    int mode;
    int frames;
    double expected;
};

TEST(playerEncounter, StepCountIsExactOverLongWalks) {
    const Count cases[] = {{0, 2500, 500}, {2, 50, 10}, {1, 40, 0}};
    for (const Count& c : cases) {
        SCOPED_TRACE(c.frames);
        gd::test::TestGame t{noStart()};
        gd::Game& g = t.game();
        addZoneKind(g);
        std::string zone = g.kind("ZoneProbe") ? "ZoneProbe" : "CombatController";
        Player* p = enterRoom(t, [&](gd::RoomDef& r) { r.place(zone, 10, 10); }, 40, 400, 8000, 960);
        g.global("encounterMode") = c.mode;
        g.global("step") = c.mode == 1 ? 7 : 0;
        t.down("RIGHT");
        t.run(c.frames - 1);
        if (c.mode != 1) {
            EXPECT_LT(g.global("step").num(), c.expected);
        }
        t.run(1);
        EXPECT_EQ(g.global("step").num(), c.expected);  // exactly, not within a tolerance
        EXPECT_DOUBLE_EQ(p->x, 40 + 3.0 * c.frames);
    }
}

TEST(playerEncounter, StandingOrFrozenAddsNothing) {
    gd::test::TestGame t{noStart()};
    gd::Game& g = t.game();
    addZoneKind(g);
    std::string zone = g.kind("ZoneProbe") ? "ZoneProbe" : "CombatController";
    enterRoom(t, [&](gd::RoomDef& r) { r.place(zone, 10, 10); }, 40, 400);
    t.run(30);
    EXPECT_EQ(g.global("step").num(), 0);
    g.global("playable") = 0;
    t.down("RIGHT");
    t.run(30);
    EXPECT_EQ(g.global("step").num(), 0);
}

// A plain placed kind with a 20 x 20 box from its origin.
void block(gd::Game& g, gd::RoomDef& r, double x, double y) {
    r.place("Button", x, y, {{"sprite_index", g.spriteNumber("sprSolid")}});
}

TEST_F(playerAvatar, CullingSuspendsBeyondFiftyPixelsOnEverySide) {
    // The view stays at the room's top-left corner: the avatar stands near it.
    enter(
        [&](gd::RoomDef& r) {
            block(g, r, 640 + 40, 100);   // 0: right, 40 past the edge
            block(g, r, 640 + 60, 100);   // 1: right, 60 past
            block(g, r, 100, 480 + 40);   // 2: below
            block(g, r, 100, 480 + 60);   // 3: below
        },
        100, 100);
    auto ids = g.all("Button");
    ASSERT_EQ(ids.size(), 2u);  // the suspended ones are invisible to kind queries
    EXPECT_EQ(g.count("Button"), 2);
    int n = 0;
    for (const auto& up : g.instances())
        if (up->isA("Button")) {
            bool near = up->x == 680 || up->y == 520;
            EXPECT_EQ(up->active(), near) << up->x << "," << up->y;
            ++n;
        }
    EXPECT_EQ(n, 4);
}

TEST_F(playerAvatar, CullingOnTheLeftAndTopInAScrolledView) {
    enter(
        [&](gd::RoomDef& r) {
            block(g, r, 1000 - 40 - 20, 700);  // box ends 40 left of the view
            block(g, r, 1000 - 60 - 20, 700);
            block(g, r, 1200, 600 - 40 - 20);
            block(g, r, 1200, 600 - 60 - 20);
        },
        1320, 840, 3000, 3000);
    t.run(1);
    ASSERT_DOUBLE_EQ(g.view(0).x, 1000);
    ASSERT_DOUBLE_EQ(g.view(0).y, 600);
    for (const auto& up : g.instances())
        if (up->isA("Button")) {
            bool near = up->x == 940 || up->y == 540;
            EXPECT_EQ(up->active(), near) << up->x << "," << up->y;
        }
}

TEST_F(playerAvatar, FarTalkerWakesWithItsFields) {
    enter([&](gd::RoomDef& r) { r.place("NPC", 1100, 100, {{"sprite_index", 1080}}); }, 100, 100);
    EXPECT_FALSE(g.exists("NPC"));
    EXPECT_EQ(g.collisionPoint(1100, 95, "NPC"), nullptr);
    NPC* npc = nullptr;
    for (const auto& up : g.instances())
        if (auto* n = dynamic_cast<NPC*>(up.get())) npc = n;
    ASSERT_NE(npc, nullptr);
    npc->speechi = 1;
    npc->depth = 12345;  // the talker's update would set it to -y
    t.run(20);
    EXPECT_DOUBLE_EQ(npc->depth, 12345);  // ran nothing while suspended
    pl().x = 1000;  // the view scrolls after this frame, the culling wakes it in the next
    t.run(3);
    EXPECT_TRUE(g.exists("NPC"));
    EXPECT_EQ(npc->speechi, 1);
    EXPECT_DOUBLE_EQ(npc->depth, -100);
}

TEST_F(playerAvatar, KeepAliveKindsRunAnywhere) {
    enter([&](gd::RoomDef& r) { r.place("KeyCont", 5000, 5000); }, 100, 100, 6000, 6000);
    t.run(2);
    for (const auto& up : g.instances())
        if (up->isA("KeyCont")) {
            EXPECT_TRUE(up->active());
        }
}

// An overlay the list leaves off, placed at view coordinates.
class OverlayStub : public gd::Instance {};

TEST(playerCulling, OpenOverlayKeepsRunningWhereverTheViewIs) {
    gd::test::TestGame t{noStart()};
    gd::Game& g = t.game();
    std::string kind;
    for (std::string_view k : kKeepAliveOverlays)
        if (!g.kind(k)) {
            kind = std::string(k);
            break;
        }
    if (kind.empty()) GTEST_SKIP() << "every overlay kind is registered";
    g.addKind<OverlayStub>(kind);
    enterRoom(t, nullptr, 2800, 2800, 3000, 3000);
    gd::Instance* menu = g.create(kind, 320, 240);  // centre of the view in room coordinates
    menu->sprite_index = g.spriteNumber("sprSolid");
    t.run(3);
    EXPECT_TRUE(menu->active());
    EXPECT_TRUE(g.exists(kind));
}

}  // namespace
}  // namespace avatar_test
