#pragma once
// A virtual stick for touch screens: a base and a knob drawn in the screen
// overlay, grabbed by one touch point and read as two axes of -1..1.
// Sticks are numbered; a game keeps its own set (gd::Game::ext<Joysticks>()).
#include <array>
#include <map>

#include "platform/engine/input.h"

namespace gd {

class Game;

class VirtualStick {
public:
    // Centre in overlay coordinates, radius in pixels. `reach` is how far from the
    // centre, in percent of the radius, a new touch still grabs the stick.
    void setup(double x, double y, double radius, double reach, int baseSprite, int knobSprite);
    void setOn(bool on);
    bool on() const { return on_; }
    // Once per frame, from the touch points in overlay coordinates.
    void update(const std::array<TouchPoint, kTouchPoints>& touches);
    void setRadius(double r) { radius_ = r > 0 ? r : 1; }
    void setSprites(int baseSprite, int knobSprite) { base_ = baseSprite; knob_ = knobSprite; }
    void setPosition(double x, double y) { x_ = x; y_ = y; }
    double x() const { return x_; }
    double y() const { return y_; }
    double radius() const { return radius_; }
    int baseSprite() const { return base_; }
    int knobSprite() const { return knob_; }
    // Deflection, +1 right / down at full throw; 0 while no touch holds the stick.
    double axisX() const { return ax_; }
    double axisY() const { return ay_; }
    int grabbedBy() const { return finger_; }  // touch point holding it, -1 none
    // Base, then knob, at the game's current drawing opacity. Call from an overlay pass.
    void draw(Game& game) const;

private:
    void release() { finger_ = -1; ax_ = ay_ = 0; }
    double x_ = 0, y_ = 0, radius_ = 1, reach_ = 100;
    int base_ = -1, knob_ = -1;
    bool on_ = false;
    int finger_ = -1;
    double ax_ = 0, ay_ = 0;
};

struct Joysticks {
    std::map<int, VirtualStick> sticks;
    VirtualStick& operator[](int n) { return sticks[n]; }
};

}  // namespace gd
