// The touch buttons and the virtual stick, driven through the real game headless.
#include "tests/touch/touch_fixture.h"

#include "core/touch/touch_input.h"
#include "platform/joystick/joystick.h"

namespace {

TEST(touchButtons, HeldButtonIsDownWhileTouchedAndUpWhenLetGo) {
    TouchGame tg;
    tg.toTestRoom();
    AndroidControl* z = tg.control("ControlZ");
    ASSERT_NE(z, nullptr);
    tg.touchOn(0, *z);
    tg.run(1);
    EXPECT_EQ(tg.flag(InputAction::primary), 1);
    EXPECT_EQ(tg.state(InputAction::primary), KeyPressed);
    EXPECT_EQ(z->image_index, 1);
    tg.run(3);
    EXPECT_EQ(tg.state(InputAction::primary), KeyHeld);
    tg.untouch(0);
    tg.run(1);
    EXPECT_EQ(tg.flag(InputAction::primary), 0);
    EXPECT_EQ(tg.state(InputAction::primary), KeyReleased);
    EXPECT_EQ(z->image_index, 0);
}

TEST(touchButtons, ReleaseButtonPulsesOnceWhereverTheTouchStarted) {
    TouchGame tg;
    tg.toTestRoom();
    AndroidControl* t = tg.control("ControlT");
    ASSERT_NE(t, nullptr);
    double gx, gy;
    TouchGame::centre(tg.game(), *t, t->xl, t->yl, gx, gy);

    // A tap on the button: nothing while down, one frame of flag at the release.
    tg.touch(1, gx, gy);
    tg.run(2);
    EXPECT_EQ(tg.flag(InputAction::chat), 0);
    tg.untouch(1);
    tg.run(1);
    EXPECT_EQ(tg.flag(InputAction::chat), 1);
    EXPECT_EQ(tg.state(InputAction::chat), KeyPressed);
    tg.run(1);
    EXPECT_EQ(tg.flag(InputAction::chat), 0);
    EXPECT_EQ(tg.state(InputAction::chat), KeyReleased);
    tg.run(1);
    EXPECT_EQ(tg.state(InputAction::chat), KeyIdle);

    // Started elsewhere, slid on and let go over it: raises it.
    tg.touch(2, 160, 120);
    tg.run(1);
    tg.touch(2, gx, gy);
    tg.run(1);
    tg.untouch(2);
    tg.run(1);
    EXPECT_EQ(tg.flag(InputAction::chat), 1);
    tg.run(1);

    // Started on it and let go elsewhere: nothing.
    tg.touch(3, gx, gy);
    tg.run(1);
    tg.touch(3, 160, 120);
    tg.run(1);
    tg.untouch(3);
    tg.run(1);
    EXPECT_EQ(tg.flag(InputAction::chat), 0);
    EXPECT_EQ(tg.state(InputAction::chat), KeyIdle);
}

TEST(touchButtons, AnyOfFourTouchPointsWorksAButtonAndAFifthIsIgnored) {
    TouchGame tg;
    tg.toTestRoom();
    AndroidControl* x = tg.control("ControlX");
    ASSERT_NE(x, nullptr);
    double gx, gy;
    TouchGame::centre(tg.game(), *x, x->xl, x->yl, gx, gy);
    tg.game().input().touch(4, gx, gy);  // a fifth finger
    tg.run(1);
    EXPECT_EQ(tg.flag(InputAction::secondary), 0);
    for (int n = 0; n < 4; ++n) {
        tg.touch(n, gx, gy);
        tg.run(1);
        EXPECT_EQ(tg.flag(InputAction::secondary), 1) << "point " << n;
        tg.untouch(n);
        tg.run(1);
        EXPECT_EQ(tg.flag(InputAction::secondary), 0) << "point " << n;
    }
}

TEST(touchButtons, CollisionAreaFollowsTheViewAndDoublesOnA640View) {
    // A 320 by 240 view scrolled right: the button's area moves with it.
    {
        TouchGame tg;
        tg.toTestRoom();
        tg.game().view(0).x = 100;
        AndroidControl* z = tg.control("ControlZ");
        tg.run(1);
        EXPECT_DOUBLE_EQ(z->x, z->xl + 100);
        EXPECT_DOUBLE_EQ(z->image_xscale, 1);
        tg.touchOn(0, *z);
        tg.run(1);
        EXPECT_EQ(tg.flag(InputAction::primary), 1);
    }
    // A 640 view over a 640 room: doubled position, scale 2, and drawn doubled.
    {
        TouchGame tg(true, "", 640, 480, false);
        tg.toTestRoom();
        AndroidControl* z = tg.control("ControlZ");
        EXPECT_DOUBLE_EQ(z->x, 2 * z->xl);
        EXPECT_DOUBLE_EQ(z->image_xscale, 2);
        tg.touch(0, 2 * z->xl + 44, 2 * z->yl + 44);  // inside only at scale 2
        tg.run(1);
        EXPECT_EQ(tg.flag(InputAction::primary), 1);
        bool drawn = false;
        for (const gd::DrawCmd& c : tg.game().drawList())
            if (c.view == -1 && c.asset == z->sprite_index && c.x == 2 * z->xl && c.xscale == 2) drawn = true;
        EXPECT_TRUE(drawn);
    }
}

TEST(touchButtons, OpacityZeroHidesToTheEyeButStillResponds) {
    TouchGame tg(true, "[Controls]\nopacity=0\n");
    tg.toTestRoom();
    AndroidControl* z = tg.control("ControlZ");
    tg.touchOn(0, *z);
    tg.run(1);
    EXPECT_EQ(tg.flag(InputAction::primary), 1);
    bool drawnClear = false;
    for (const gd::DrawCmd& c : tg.game().drawList())
        if (c.view == -1 && c.asset == z->sprite_index) drawnClear = c.alpha == 0;
    EXPECT_TRUE(drawnClear);
}

TEST(touchButtons, HiddenByATextEntryTheButtonsStillRespond) {
    TouchGame tg;
    tg.toTestRoom();
    AndroidControl* z = tg.control("ControlZ");
    tg.touchOn(0, *z);
    for (int f = 0; f < 3; ++f) {
        tg.run(1);
        EXPECT_EQ(tg.flag(InputAction::primary), 1);
        touch_hide_for_entry(tg.game());  // as an open entry does at the end of its frames
        EXPECT_FALSE(z->visible);
        EXPECT_TRUE(tg.control("ControlEscape")->visible);
    }
}

TEST(touchButtons, InTheLoginRoomOnlyEscapeAndTheUnguardedReleaseButtonsRespond) {
    TouchGame tg;
    tg.toTestRoom();
    AndroidControl* z = tg.control("ControlZ");
    // A finger on Z while the room changes: Z is hidden there and keeps its flag.
    tg.touchOn(0, *z);
    tg.run(1);
    tg.gotoRoom("room_zov");
    tg.run(1);
    EXPECT_FALSE(z->visible);
    tg.untouch(0);
    tg.run(2);
    EXPECT_EQ(tg.flag(InputAction::primary), 1);

    AndroidControl* esc = tg.control("ControlEscape");
    EXPECT_TRUE(esc->visible);
    tg.touchOn(1, *esc);
    tg.run(1);
    EXPECT_EQ(tg.flag(InputAction::pause), 1);
    tg.untouch(1);
    tg.run(1);

    // Hidden buttons keep the area they had when last shown (here the test room's).
    AndroidControl* emote = tg.control("ControlEmote");
    EXPECT_FALSE(emote->visible);
    tg.touch(2, emote->x + 5, emote->y + 5);
    tg.run(1);
    tg.untouch(2);
    tg.run(1);
    EXPECT_EQ(tg.flag(InputAction::dance), 1);

    AndroidControl* t = tg.control("ControlT");
    tg.touch(2, t->x + 5, t->y + 5);
    tg.run(1);
    tg.untouch(2);
    tg.run(1);
    EXPECT_EQ(tg.flag(InputAction::chat), 0);
}

TEST(touchButtons, AvatarButtonsNeedAPlayerAndStayOutOfBattle) {
    TouchGame tg;
    tg.toTestRoom();
    AndroidControl* skin = tg.control("ControlSkin");
    ASSERT_NE(skin, nullptr);
    tg.run(1);
    EXPECT_FALSE(skin->visible);  // no avatar
    tg.touchOn(0, *skin);
    tg.run(1);
    tg.untouch(0);
    tg.run(1);
    EXPECT_EQ(tg.flag(InputAction::skin), 0);

    // The unguarded skins button works outside battle, not in room_combat.
    AndroidControl* skins = tg.control("ControlSkins");
    tg.tap(*skins);
    EXPECT_EQ(tg.flag(InputAction::skin), 1);
    tg.gotoRoom("room_combat");
    tg.run(1);
    tg.tap(*skins);
    EXPECT_EQ(tg.flag(InputAction::skin), 0);
}

// ---- the stick ------------------------------------------------------------------------------

TEST(touchStick, ControlTypeChoosesBetweenStickAndDirectionButtons) {
    {
        TouchGame tg(true, "[Controls]\ncontrol_type=1\n");
        tg.toTestRoom();
        EXPECT_TRUE(tg.game().exists("obj_joystick"));
        for (const char* k : {"ControlUp", "ControlDown", "ControlLeft", "ControlRight"})
            EXPECT_FALSE(tg.game().exists(k)) << k;
    }
    {
        TouchGame tg(true, "[Controls]\ncontrol_type=0\n");
        tg.toTestRoom();
        EXPECT_FALSE(tg.game().exists("obj_joystick"));
        EXPECT_FALSE(tg.game().ext<gd::Joysticks>()[0].on());
        EXPECT_TRUE(tg.game().exists("ControlUp"));
    }
}

TEST(touchStick, AxisBeyondHalfSetsTheDirectionFlags) {
    TouchGame tg(true, "[Controls]\ncontrol_type=1\n");
    tg.toTestRoom();
    auto* stick = dynamic_cast<obj_joystick*>(tg.game().first("obj_joystick"));
    ASSERT_NE(stick, nullptr);
    const double cx = stick->xl, cy = stick->yl;  // radius 30 on a 320 view
    struct Case {
        double dx, dy;
        int up, down, left, right;
    } cases[] = {
        {25, 0, 0, 0, 0, 1},    // 0.83 right
        {10, 0, 0, 0, 0, 0},    // 0.33: under the threshold
        {-16, 0, 0, 0, 1, 0},   // 0.53 left
        {0, -29, 1, 0, 0, 0},   // up
        {20, 20, 0, 1, 0, 1},   // a diagonal sets two flags
        {0, 90, 0, 1, 0, 0},    // far past the rim counts as full throw
    };
    for (const Case& c : cases) {
        tg.touch(0, cx, cy);
        tg.run(1);
        tg.touch(0, cx + c.dx, cy + c.dy);
        tg.run(1);
        EXPECT_EQ(tg.flag(InputAction::up), c.up) << c.dx << "," << c.dy;
        EXPECT_EQ(tg.flag(InputAction::down), c.down) << c.dx << "," << c.dy;
        EXPECT_EQ(tg.flag(InputAction::left), c.left) << c.dx << "," << c.dy;
        EXPECT_EQ(tg.flag(InputAction::right), c.right) << c.dx << "," << c.dy;
        tg.untouch(0);
        tg.run(1);
        EXPECT_EQ(tg.flag(InputAction::right) + tg.flag(InputAction::down), 0);
    }
}

TEST(touchStick, OnA640ScreenTheStickIsDoubled) {
    TouchGame tg(true, "[Controls]\ncontrol_type=1\n", 640, 480, false);
    tg.toTestRoom();
    auto* j = dynamic_cast<obj_joystick*>(tg.game().first("obj_joystick"));
    ASSERT_NE(j, nullptr);
    const gd::VirtualStick& s = tg.game().ext<gd::Joysticks>()[0];
    EXPECT_EQ(s.radius(), 60);
    EXPECT_EQ(s.baseSprite(), 1426);
    EXPECT_EQ(s.knobSprite(), 1424);
    EXPECT_EQ(s.x(), 2 * j->xl);
    tg.touch(0, s.x(), s.y());
    tg.run(1);
    tg.touch(0, s.x() + 40, s.y());  // 0.67 of the larger radius
    tg.run(1);
    EXPECT_EQ(tg.flag(InputAction::right), 1);
}

TEST(touchStick, StickIsOffInTheLoginRoomAndDrawsAtTheOpacity) {
    TouchGame tg(true, "[Controls]\ncontrol_type=1\nopacity=40\n");
    tg.toTestRoom();
    auto* stick = tg.game().first("obj_joystick");
    bool drawn = false;
    for (const gd::DrawCmd& c : tg.game().drawList())
        if (c.view == -1 && c.asset == 1425) drawn = std::abs(c.alpha - 0.4) < 1e-9;
    EXPECT_TRUE(drawn);
    EXPECT_DOUBLE_EQ(tg.game().alpha(), 1);

    tg.gotoRoom("room_zov");
    tg.run(1);
    EXPECT_FALSE(stick->visible);
    tg.run(1);  // hidden through the previous frame: switched off
    EXPECT_FALSE(tg.game().ext<gd::Joysticks>()[0].on());
    const double cx = dynamic_cast<obj_joystick*>(stick)->xl, cy = dynamic_cast<obj_joystick*>(stick)->yl;
    tg.touch(0, cx, cy);
    tg.run(1);
    tg.touch(0, cx + 28, cy);
    tg.run(1);
    EXPECT_EQ(tg.flag(InputAction::right), 0);
}

// ---- start-up -------------------------------------------------------------------------------

TEST(touchStartup, DesktopRemovesEveryTouchControl) {
    TouchGame tg(false);
    tg.toTestRoom();
    EXPECT_EQ(tg.game().count("AndroidControl"), 0);
    EXPECT_EQ(tg.game().count("obj_border"), 1);  // the frame draws in fullscreen only
}

// ---- the disconnect screen's way out ----------------------------------------------------------

TEST(touchTapped, ATapIsATouchOrTheStandInMouseLetGoThisFrame) {
    // Read by a screen inside the frame: the input fed before it is what the frame sees.
    for (bool android : {true, false}) {
        TouchGame tg(android);
        tg.toTestRoom();
        tg.touch(2, 10, 10);
        EXPECT_FALSE(touch_tapped(tg.game()));
        tg.run(1);
        tg.untouch(2);
        EXPECT_TRUE(touch_tapped(tg.game()));
        tg.run(1);
        EXPECT_FALSE(touch_tapped(tg.game()));
        // The mouse stands in for a finger only on the Android paths.
        tg.game().input().mouseButton(0, true);
        tg.run(1);
        tg.game().input().mouseButton(0, false);
        EXPECT_EQ(touch_tapped(tg.game()), android);
    }
}

}  // namespace
