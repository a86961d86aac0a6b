/*
 * Reads touches in overlay coordinates and tests them against collision areas in room coordinates.
 * place_by_view puts an area into the room, and scrGetAndroidGesture maps each touch the same way
 * before comparing, so the two conversions must agree.
 */
#include "core/touch/touch_input.h"

namespace gloam {

std::array<gd::TouchPoint, gd::kTouchPoints> touch_points(gd::Game& game) {
    const gd::Input& in = game.input();
    std::array<gd::TouchPoint, gd::kTouchPoints> t = in.touches;
    gd::TouchPoint& p0 = t[0];
    // The mouse replaces point 0 in the returned copy, not in the engine's input, and just while
    // that point is idle.
    if (game.isAndroid() && !p0.down && !p0.pressed && !p0.released) {
        p0.down = in.mouseCheck(0);
        p0.pressed = in.mousePressed(0);
        p0.released = in.mouseReleased(0);
        p0.x = in.mouseX;
        p0.y = in.mouseY;
    }
    return t;
}

void overlay_to_room(gd::Game& game, double gx, double gy, double& rx, double& ry) {
    const gd::View& v = game.view(0);
    // Without a view or an overlay size there is nothing to scale by, and dividing by zero is
    // avoided.
    if (!v.enabled || game.overlayWidth() <= 0 || game.overlayHeight() <= 0) {
        rx = gx;
        ry = gy;
        return;
    }
    // With a 320-wide view at x 100 and a 320-wide overlay, gx 80 becomes 180, the same x
    // place_by_view gives for xl 80.
    rx = v.x + gx * v.w / game.overlayWidth();
    ry = v.y + gy * v.h / game.overlayHeight();
}

bool scrGetAndroidGesture(gd::Game& game, const gd::Instance& self, std::string_view mode) {
    enum { Check, Press, Release } m;
    if (mode == "check") m = Check;
    else if (mode == "press") m = Press;
    else if (mode == "release") m = Release;
    else return false;
    // Without a mask there is no area to hit.
    if (!self.hasMask()) return false;
    const gd::Rect box = self.bbox();
    for (const gd::TouchPoint& t : touch_points(game)) {
        const bool hit = m == Check ? t.down : m == Press ? t.pressed : t.released;
        if (!hit) continue;
        double rx, ry;
        overlay_to_room(game, t.x, t.y, rx, ry);
        if (box.contains(rx, ry)) return true;
    }
    return false;
}

bool touch_tapped(gd::Game& game) {
    for (const gd::TouchPoint& t : touch_points(game))
        if (t.released) return true;
    return false;
}

bool view_is_640(gd::Game& g) { return gd::approxEqual(g.view(0).w, 640); }
bool screen_is_640(gd::Game& g) { return view_is_640(g) && g.roomWidth() == 640; }

void place_by_view(gd::Game& g, gd::Instance& i, double xl, double yl) {
    if (view_is_640(g)) {
        i.x = 2 * xl;
        i.y = 2 * yl;
        i.image_xscale = i.image_yscale = 2;
    } else {
        i.x = xl + g.view(0).x;
        i.y = yl + g.view(0).y;
        i.image_xscale = i.image_yscale = 1;
    }
}

void draw_at_overlay(gd::Game& g, const gd::Instance& i, double xl, double yl, double alpha) {
    if (screen_is_640(g)) g.drawSpriteExt(i.sprite_index, i.image_index, 2 * xl, 2 * yl, 2, 2, 0, gd::kWhite, alpha);
    else
        g.drawSpriteExt(i.sprite_index, i.image_index, xl, yl, i.image_xscale, i.image_yscale, 0, gd::kWhite, alpha);
}

}  // namespace gloam
