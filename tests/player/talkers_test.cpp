// The confirm key, the talk cycle and the face talker.
#include "player/NPC.h"
#include "player/testNPC.h"
#include "core/player_helpers.h"
#include "tests/player/avatar_fixture.h"

using namespace gloam;

namespace avatar_test {
namespace {

// Drives talkers placed in a test room, either with the confirm key or by g.perform, and checks
// the line counter speechi, the text box and the "playable" global. The lambda given to enter
// places the talker with its fields already set, and findNpc then fetches the first one, or null
// if there is none. The other tests cover which way a talker faces and the freezing and freeing of
// the avatar.
NPC* findNpc(gd::Game& g) {
    for (const auto& up : g.instances())
        if (auto* n = dynamic_cast<NPC*>(up.get())) return n;
    return nullptr;
}

TEST_F(playerAvatar, ConfirmTalksToTheTalkerAheadOnlyOnceEnabled) {
    // The talker's box (sprite 1080) spans x-7..x+6; the avatar faces right 3 px short of it.
    enter([&](gd::RoomDef& r) { r.place("NPC", 114, 100, {{"sprite_index", 1080}, {"text[0]", "A"}, {"text[1]", "B"}}); },
          100, 100);
    pl().dir = 0;
    NPC* npc = findNpc(g);
    ASSERT_NE(npc, nullptr);
    t.press("Z");  // within the first 10 frames: locked
    t.run(2);
    EXPECT_EQ(npc->speechi, 0);
    // Brings the total to 12 frames, past the lock of the first 10.
    t.run(10);
    t.press("Z");
    t.run(1);
    EXPECT_EQ(npc->speechi, 1);
    EXPECT_EQ(g.global("playable").num(), 0);
    EXPECT_EQ(g.count("TextBox"), 1);
    // The menu keys do nothing with a talker ahead.
    g.destroyAll("TextBox");
    // The box is gone and the avatar free again, so the talker ahead is the only thing left to
    // keep the menu shut.
    g.global("playable") = 1;
    t.press("C");
    t.run(2);
    // Asks whether the kind is registered first, so the test also holds where CMenu is not built
    // in.
    EXPECT_FALSE(g.kind("CMenu") && g.exists("CMenu"));
}

TEST_F(playerAvatar, TalkCycleShowsEachLineThenFreesThenStartsOver) {
    enter([&](gd::RoomDef& r) { r.place("NPC", 400, 400, {{"sprite_index", 1080}, {"text[0]", "A"}, {"text[1]", "B"}}); },
          100, 100);
    NPC* npc = findNpc(g);
    t.run(1);
    // Two lines take three turns: speechi goes to 1 and 2 with a box each, the third turn finds no
    // line left, opens nothing and returns to 0, and the fourth begins again at "A".
    const int expectSpeechi[] = {1, 2, 0, 1};
    const bool expectBox[] = {true, true, false, true};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        // Each turn starts without a box and with a free avatar, or the leftovers of the last turn
        // would pass for its result.
        g.destroyAll("TextBox");
        g.global("playable") = 1;
        g.perform(npc, 0);
        EXPECT_EQ(npc->speechi, expectSpeechi[k]);
        EXPECT_EQ(g.exists("TextBox"), expectBox[k]);
        EXPECT_EQ(g.global("playable").num(), expectBox[k] ? 0 : 1);
    }
}

TEST(playerFaceTalker, TurnsTowardTheAvatar) {
    testNPC t;
    struct Case {
        double d;
        int sprite;
    } cases[] = {{45, t.sprite_right}, {135, t.sprite_up}, {225, t.sprite_left}, {315, t.sprite_down},
                 {90, t.sprite_up},    {0, t.sprite_right}, {316, t.sprite_right}, {-90, t.sprite_down}};
    for (const Case& c : cases) EXPECT_EQ(testnpc_facing_sprite(t, c.d), c.sprite) << c.d;
}

TEST_F(playerAvatar, FaceTalkerFacesAnAvatarStraightAbove) {
    // y grows downwards, so the avatar at y 100 is straight above the talker at y 140.
    enter([&](gd::RoomDef& r) { r.place("testNPC", 100, 140, {{"text[0]", "Hola."}, {"face[0]", 0}}); }, 100, 100);
    testNPC* n = nullptr;
    for (const auto& up : g.instances())
        if (auto* f = dynamic_cast<testNPC*>(up.get())) n = f;
    ASSERT_NE(n, nullptr);
    g.perform(n, 0);
    EXPECT_EQ(n->sprite_index, n->sprite_up);
    EXPECT_EQ(n->speechi, 1);
}

TEST_F(playerAvatar, StopAndStartFreezeAndFree) {
    enter(nullptr, 100, 100);
    pl().xSPD = 3;
    player_stop(g);
    EXPECT_EQ(g.global("playable").num(), 0);
    EXPECT_EQ(pl().xSPD, 0);
    // Hidden by hand, so that the last check shows player_start itself making the avatar visible.
    pl().visible = false;
    player_start(g, nullptr);
    EXPECT_EQ(g.global("playable").num(), 1);
    EXPECT_TRUE(pl().visible);
}

}  // namespace
}  // namespace avatar_test
