#include "platform/joystick/joystick.h"

#include <cmath>

#include "platform/engine/game.h"

namespace gd {

void VirtualStick::setup(double x, double y, double radius, double reach, int baseSprite, int knobSprite) {
    setPosition(x, y);
    setRadius(radius);
    reach_ = reach > 0 ? reach : 100;
    setSprites(baseSprite, knobSprite);
    release();
}

void VirtualStick::setOn(bool on) {
    if (on_ == on) return;
    on_ = on;
    if (!on) release();  // a stick switched off must not keep a stale direction
}

void VirtualStick::update(const std::array<TouchPoint, kTouchPoints>& touches) {
    if (!on_) return;
    if (finger_ >= 0 && !touches[finger_].down) release();
    if (finger_ < 0) {
        const double reach = radius_ * reach_ / 100;
        for (int n = 0; n < kTouchPoints && finger_ < 0; ++n) {
            const TouchPoint& t = touches[n];
            // Only a touch that starts on the stick grabs it; a finger sliding in from a button does not.
            if (t.pressed && t.down && std::hypot(t.x - x_, t.y - y_) <= reach) finger_ = n;
        }
    }
    if (finger_ < 0) return;
    double dx = (touches[finger_].x - x_) / radius_, dy = (touches[finger_].y - y_) / radius_;
    const double len = std::hypot(dx, dy);
    if (len > 1) {
        dx /= len;
        dy /= len;
    }
    ax_ = dx;
    ay_ = dy;
}

void VirtualStick::draw(Game& game) const {
    game.drawSprite(base_, 0, x_, y_);
    game.drawSprite(knob_, 0, x_ + ax_ * radius_, y_ + ay_ * radius_);
}

}  // namespace gd
