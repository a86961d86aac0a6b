// The virtual stick component on its own: grabbing, axes, switching off.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/joystick/joystick.h"

namespace {

using Touches = std::array<gd::TouchPoint, gd::kTouchPoints>;

Touches finger(int n, double x, double y, bool pressed) {
    Touches t{};
    t[n].down = true;
    t[n].pressed = pressed;
    t[n].x = x;
    t[n].y = y;
    return t;
}

gd::VirtualStick stickAt(double x, double y, double radius) {
    gd::VirtualStick s;
    s.setup(x, y, radius, 100, 1425, 1423);
    s.setOn(true);
    return s;
}

TEST(virtualStick, ATouchStartingOnTheStickDeflectsItUpToFullThrow) {
    gd::VirtualStick s = stickAt(100, 100, 30);
    s.update(finger(2, 110, 100, true));
    EXPECT_EQ(s.grabbedBy(), 2);
    EXPECT_NEAR(s.axisX(), 10.0 / 30, 1e-9);
    EXPECT_NEAR(s.axisY(), 0, 1e-9);
    s.update(finger(2, 100, 40, false));  // dragged far past the rim
    EXPECT_NEAR(s.axisY(), -1, 1e-9);
    s.update(finger(2, 190, 190, false));
    EXPECT_NEAR(s.axisX(), std::sqrt(0.5), 1e-9);
    EXPECT_NEAR(s.axisY(), std::sqrt(0.5), 1e-9);
    s.update(Touches{});  // let go
    EXPECT_EQ(s.grabbedBy(), -1);
    EXPECT_EQ(s.axisX(), 0);
    EXPECT_EQ(s.axisY(), 0);
}

TEST(virtualStick, TouchesThatStartElsewhereOrWhileOffDoNotMoveIt) {
    gd::VirtualStick s = stickAt(100, 100, 30);
    s.update(finger(0, 140, 100, true));  // outside the radius
    EXPECT_EQ(s.grabbedBy(), -1);
    s.update(finger(0, 110, 100, false));  // slid onto it: not a new touch
    EXPECT_EQ(s.axisX(), 0);

    s.setOn(false);
    s.update(finger(1, 110, 100, true));
    EXPECT_EQ(s.grabbedBy(), -1);
    s.setOn(true);
    s.update(finger(1, 120, 100, true));
    EXPECT_GT(s.axisX(), 0.5);
    s.setOn(false);  // switching off drops the direction at once
    EXPECT_EQ(s.axisX(), 0);
}

TEST(virtualStick, TheHoldingFingerKeepsItAgainstASecondOne) {
    gd::VirtualStick s = stickAt(50, 50, 30);
    Touches t = finger(0, 60, 50, true);
    s.update(t);
    t[0].pressed = false;
    t[1] = {true, true, false, 50, 70};
    s.update(t);
    EXPECT_EQ(s.grabbedBy(), 0);
    EXPECT_NEAR(s.axisX(), 10.0 / 30, 1e-9);
    s.setRadius(60);  // the larger stick of a 640 screen
    s.update(t);
    EXPECT_NEAR(s.axisX(), 10.0 / 60, 1e-9);
}

}  // namespace
