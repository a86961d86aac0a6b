// The avatar's facing, motion against walls, limits and encounter steps.
#include <algorithm>
#include <cmath>

#include "core/KeyCont.h"
#include "core/core_util.h"
#include "player/Player.h"
#include "player/service_link.h"
#include "player/skin_tables.h"

namespace gloam {

namespace {

bool held(gd::Game& g, InputAction a) { return key_down(g, a); }
bool idle(gd::Game& g, InputAction a) { return key_state(g, a) == KeyIdle; }
double num(gd::Game& g, std::string_view name) { return g.global(name).num(); }
int sign(double v) { return (v > 0) - (v < 0); }

// `step` is fed in fifths of a zone's weight; summing the weights themselves and
// dividing once keeps the count exact over any number of frames (0.2 added 2500
// times falls short of 500 in floating point).
struct EncounterSum {
    double weights = 0;  // sum of `steps` since `step` was last set by someone else
    double written = 0;  // the `step` value this counter last wrote
};

}  // namespace

void Player::scrPlayerDirection() {
    gd::Game& g = game();
    using A = InputAction;
    if (dirStore == 0) {
        if (held(g, A::right)) dir = 0, dirStore = 1;
        if (held(g, A::left)) dir = 180, dirStore = 1;
        if (held(g, A::down)) dir = 270, dirStore = 1;
        if (held(g, A::up)) dir = 90, dirStore = 1;
        return;
    }
    const double d = dir;
    if (gd::approxEqual(d, 0)) {
        if (idle(g, A::right)) dirStore = 0;
        if (held(g, A::left)) dir = 180;
        if (xSPD == 0 && ySPD != 0) {
            if (held(g, A::up)) dir = 90;
            if (held(g, A::down)) dir = 270;
        }
    } else if (gd::approxEqual(d, 90)) {
        if (idle(g, A::up)) dirStore = 0;
        if (ySPD == 0 && xSPD != 0) {
            if (held(g, A::right)) dir = 0;
            if (held(g, A::left)) dir = 180;
        }
    } else if (gd::approxEqual(d, 180)) {
        if (idle(g, A::left)) dirStore = 0;
        if (xSPD == 0 && ySPD != 0) {
            if (held(g, A::up)) dir = 90;
            if (held(g, A::down)) dir = 270;
        }
    } else if (gd::approxEqual(d, 270)) {
        if (idle(g, A::down)) dirStore = 0;
        if (held(g, A::up)) dir = 90;
        if (ySPD == 0 && xSPD != 0) {
            if (held(g, A::right)) dir = 0;
            if (held(g, A::left)) dir = 180;
        }
    } else {
        dirStore = 0;  // a facing between the four: latch anew
    }
}

void Player::scr_slope(int axis) {
    auto probeHit = [&] { return axis == 0 ? wallAt(x + xSPD + 3, y) : wallAt(x, y + ySPD + 3); };
    if (!probeHit()) return;
    double& side = axis == 0 ? y : x;   // the coordinate that shifts
    const double n = std::fabs(axis == 0 ? xSPD : ySPD) / 2;
    const double old = side;
    for (int k = 0; probeHit() && k < n; ++k) side += 1;
    if (!probeHit()) return;
    side = old;
    for (int k = 0; probeHit() && k < n; ++k) side -= 1;
    if (!probeHit()) return;
    side = old;
}

void Player::scr_wall_detect(int axis) {
    double& pos = axis == 0 ? x : y;
    double& speed = axis == 0 ? xSPD : ySPD;
    pos = std::round(pos);
    auto wallOff = [&](double d) { return axis == 0 ? wallAt(x + d, y) : wallAt(x, y + d); };
    if (!wallOff(speed)) return;
    const int s = sign(speed);
    for (int k = 0; s != 0 && !wallOff(s) && k < std::fabs(speed); ++k) pos += s;
    speed = 0;
}

void Player::scrVelocityPhysics() {
    if (num(game(), "anticlip") == 1) {
        x += xSPD;
        y += ySPD;
        return;
    }
    scr_slope(0);
    scr_wall_detect(0);
    x += xSPD;
    scr_slope(1);
    scr_wall_detect(1);
    y += ySPD;
}

void Player::scrPlayerLimit() {
    gd::Game& g = game();
    if (num(g, "dance") != 0) image_index2 = image_index + 1;
    if (g.kind("MusicCont") && !g.exists("MusicCont")) g.create("MusicCont");
    if (sprite_index == 0 || !g.sprite(sprite_index)) {
        g.global("dance") = 0;
        g.global("skin") = 0;
        g.global("Outfit") = 0;
    }
    // An outfit without a row after a skin change stays as it is: the look shows the
    // skin's base row, and the outfit is published and saved unchanged.

    if (!avatar_svc::self_admin(g)) {
        image_alpha = 1;
        spd = std::clamp(spd, 3.0, 5.0);
        g.global("ghost") = 0;
        g.global("anticlip") = 0;
    } else {
        spd = std::clamp(spd, 3.0, 10.0);
        g.global("ghost") = std::clamp(num(g, "ghost"), 0.0, 1.0);
        g.global("anticlip") = std::clamp(num(g, "anticlip"), 0.0, 1.0);
    }
    if (num(g, "sliding") == 1) image_speed = 0;
}

void Player::countEncounterSteps() {
    gd::Game& g = game();
    if (in_room(g, "room_combat") || !g.kind("CombatController")) return;
    EncounterSum& sum = g.ext<EncounterSum>();
    for (gd::Instance* zone : g.all("CombatController")) {
        bool pushed = auto_down || auto_up || auto_left || auto_right;
        if (!pushed && num(g, "sliding") == 0 && num(g, "encounterMode") != 1) {
            if (num(g, "playable") == 1 && defaultspd <= 3) {
                double cur = num(g, "step");
                if (cur != sum.written) sum.weights = cur * 5;  // someone else set it
                sum.weights += zone->get("steps").num();
                sum.written = sum.weights / 5;
                g.global("step") = sum.written;
            }
        } else {
            g.global("step") = 0;
            sum.weights = 0;
            sum.written = 0;
        }
    }
}

}  // namespace gloam
