// What the avatar puts in the frame's draw list.
#include <cmath>

#include "tests/player/avatar_fixture.h"

namespace avatar_test {
namespace {

// Text and colour must match exactly, and only commands with view -1 count, so the same words
// drawn inside a numbered view are not enough.
bool overlayText(gd::Game& g, const std::string& text, gd::Colour c) {
    for (const gd::DrawCmd& d : g.drawList())
        if (d.op == gd::DrawOp::Text && d.view == -1 && d.text == text && d.colour == c) return true;
    return false;
}

TEST_F(playerAvatar, EmoteShowsItsHintAndSecondaryEndsIt) {
    enter(nullptr, 100, 100);
    g.global("dance") = 1;
    t.run(1);
    EXPECT_EQ(pl().sprite_index, pl().dance_sprite[0]);
    EXPECT_TRUE(overlayText(g, "Presiona [SHIFT/X] para dejar de hacer el emote.", 65535));
    t.press("X");
    t.run(2);
    // The key must clear the global as well as restore the standing sprite, since the global is
    // what started the emote.
    EXPECT_EQ(g.global("dance").num(), 0);
    EXPECT_EQ(pl().sprite_index, pl().walk_down);
    EXPECT_FALSE(overlayText(g, "Presiona [SHIFT/X] para dejar de hacer el emote.", 65535));
}

TEST_F(playerAvatar, DebugOverlayAndNoReflectionInAPlainRoom) {
    enter(nullptr, 100, 100);
    g.global("debug") = 1;
    t.run(3);  // the measured rate needs two frames
    // The frame rate shown is the measured one, rounded, not the nominal 30.
    std::string fps = "FPS : " + std::to_string(std::lround(g.realFrameRate())) + "#Instances : ";
    bool debugLines = false;
    // rfind with position 0 is a starts-with test, which leaves the instance count after the
    // prefix free to vary.
    for (const gd::DrawCmd& d : g.drawList())
        if (d.op == gd::DrawOp::Text && d.view == -1 && d.text.rfind(fps, 0) == 0) debugLines = true;
    EXPECT_GT(g.realFrameRate(), 0);
    EXPECT_TRUE(debugLines) << fps;
    // The avatar stands facing down, so a walk_up sprite in the list could only be its reflection.
    int walkUp = 0;
    for (const gd::DrawCmd& d : g.drawList()) walkUp += d.op == gd::DrawOp::Sprite && d.asset == pl().walk_up;
    EXPECT_EQ(walkUp, 0);
}

TEST(playerMirror, ReflectionDrawsTheOppositeWalkingSprite) {
    gd::test::TestGame t{noStart()};
    gd::Game& g = t.game();
    const int newhome6 = g.roomNumber("room_newhome_6");
    ASSERT_GE(newhome6, 0);
    // enterRoom empties the room but keeps its number, so the reflection cannot depend on
    // instances or tiles from the room's file.
    Player* p = enterRoom(t, nullptr, 100, 100, 640, 480, newhome6);
    t.run(1);
    bool mirrored = false;
    // The reflection is flipped around the room height: with the avatar at y 100 in a room 480
    // high it is drawn at 480 - 100 - 4 = 376, with the same x and xscale -1.
    for (const gd::DrawCmd& d : g.drawList())
        if (d.op == gd::DrawOp::Sprite && d.asset == p->walk_up && d.x == 100 && d.y == 480 - 100 - 4 &&
            d.xscale == -1)
            mirrored = true;
    EXPECT_TRUE(mirrored);
}

}  // namespace
}  // namespace avatar_test
