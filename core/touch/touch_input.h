#pragma once
// The touch points as the game's touch controls and keys read them.
#include <array>
#include <string_view>

#include "platform/engine/game.h"

namespace gloam {

// Touch points 0..3 in screen-overlay coordinates. On the Android paths of a desktop
// build the left mouse button stands in for point 0 while no finger uses it, so the
// controls can be worked with a mouse in the window.
std::array<gd::TouchPoint, gd::kTouchPoints> touch_points(gd::Game& game);
// A point of the screen overlay in room coordinates of view 0.
void overlay_to_room(gd::Game& game, double gx, double gy, double& rx, double& ry);
// "check", "press" or "release": whether any touch point is down / pressed this frame /
// released this frame inside `self`'s collision area. Any other mode gives false.
bool scrGetAndroidGesture(gd::Game& game, const gd::Instance& self, std::string_view mode);
// A touch point (or the stand-in mouse on the Android paths) was let go this frame:
// a tap. Screens that must work without keys (the disconnect screen) read this.
bool touch_tapped(gd::Game& game);

// Touch controls and on-screen keys sit in a 320 by 240 overlay. Their collision area
// follows the view: on a 640-wide view at twice the placed position and scale 2, else
// at the placed position plus the view's offset, scale 1.
bool view_is_640(gd::Game& game);
bool screen_is_640(gd::Game& game);  // view and room both 640 wide
void place_by_view(gd::Game& game, gd::Instance& i, double xl, double yl);
// Draws i's sprite and frame in the screen overlay: doubled on a 640 screen, else at the
// placed position with i's current scale.
void draw_at_overlay(gd::Game& game, const gd::Instance& i, double xl, double yl, double alpha);

}  // namespace gloam
