// The avatar's sprite choice, drawn frame, drawing and screen overlay.
#include <cmath>
#include <string>

#include "core/core_util.h"
#include "core/draw_helpers.h"
#include "player/Player.h"
#include "player/service_link.h"

namespace gloam {

namespace {

double num(gd::Game& g, std::string_view name) { return g.global(name).num(); }

double spriteHeight(gd::Game& g, int sprite, double yscale, double dflt) {
    const gd::SpriteInfo* s = g.sprite(sprite);
    return s ? s->height * yscale : dflt;
}

// A missing sprite counts as one frame, which keeps the divisor in wrapFrame from being zero.
int frameCount(gd::Game& g, int sprite) {
    const gd::SpriteInfo* s = g.sprite(sprite);
    return s ? s->frames : 1;
}

// Brings any frame number into 0..n-1. With four frames, 5.7 becomes 1; -1 stays negative after
// fmod and becomes 3.
double wrapFrame(gd::Game& g, int sprite, double frame) {
    int n = frameCount(g, sprite);
    double f = std::fmod(std::floor(frame), n);
    return f < 0 ? f + n : f;
}

// Outlined text of the screen overlay, in colour c.
void outlined(gd::Game& g, double x, double y, const std::string& text, gd::Colour c) {
    gd::Colour before = g.colour();
    g.setColour(c);
    draw_text_outline(g, x, y, text);
    g.setColour(before);
}

}  // namespace

// Tries the preview pose, an emote, a skin with skin_canidle and the plain walk in that order, and
// the first that applies ends the choice. Only the plain walk reaches countEncounterSteps and the
// `setting` check.
void Player::scrPlayerAnimation() {
    gd::Game& g = game();
    // The absolute values keep opposite speeds from cancelling: 3 and -3 add up to 6, not 0.
    const bool moving = std::fabs(xSPD) + std::fabs(ySPD) != 0;
    if (preview == 1) {
        image_speed = dance_speed;
        sprite_index = dance_sprite[0];
        return;
    }
    const int dance = static_cast<int>(num(g, "dance"));
    if (num(g, "dance") != 0) {
        // The comparison with the untruncated value refuses fractions: 2.5 is cut to 2, which
        // differs, so the sprite stays as it was. Emotes 1 to 3 use dance_sprite 0 to 2. The drawn
        // frame is advanced in scrPlayerLimit, not here.
        if (dance >= 1 && dance <= 3 && dance == num(g, "dance")) {
            image_speed = dance_speed;
            sprite_index = dance_sprite[dance - 1];
            yOffset = spriteHeight(g, sprite_index, image_yscale, yOffset);
        }
        return;
    }
    if (skin_canidle == 1) {
        sprite_index = moving ? facingSprite(skin_idlewalkup, skin_idlewalkdown, skin_idlewalkleft, skin_idlewalkright)
                              : facingSprite(walk_up, walk_down, walk_left, walk_right);
        image_speed = img_spd;
        image_index2 = image_index;
        return;
    }
    yOffset = walkDownHeight();
    if (!moving) {
        image_index2 = 0;
        sprite_index = facingSprite(walk_up, walk_down, walk_left, walk_right);
        image_index = 0;
    } else {
        image_speed = img_spd;
        countEncounterSteps();
        int frames = frameCount(g, sprite_index);
        // The drawn frame runs one ahead, so a walk starting at image_index 0 shows frame 1 at
        // once instead of the standing frame 0. In a four-frame sprite 3.2 becomes 4.2, which
        // wrapFrame brings back to 0.
        if (frames == 2 || frames == 4) image_index2 = image_index + 1;
        sprite_index = facingSprite(walk_up, walk_down, walk_left, walk_right);
    }
    // A pose reset by the world: the walking-down sprite once.
    if (num(g, "setting") == 0) {
        sprite_index = walk_down;
        g.global("setting") = 1;
    }
}

void Player::onDrawBegin() {
    gd::Game& g = game();
    if (!g.sprite(sprite_index)) return;
    // In room_home_4 a ghost has no reflection; in room_newhome_6 `ghost` makes no difference.
    bool mirror = in_room(g, "room_newhome_6") || (in_room(g, "room_home_4") && num(g, "ghost") == 0);
    if (!mirror) return;
    int s = sprite_index;
    // The chain must stay else-if: with separate tests, a sprite just swapped would be swapped
    // back. A sprite outside the four walking ones is reflected unchanged.
    if (s == walk_left) s = walk_right;
    else if (s == walk_right) s = walk_left;
    else if (s == walk_down) s = walk_up;
    else if (s == walk_up) s = walk_down;
    if (!g.sprite(s)) return;
    // The height is mirrored about the room's middle, less 4. In a room 240 high, y 200 draws at
    // 36 and y 180 at 56, so the reflection comes down as the avatar goes up.
    g.drawSpriteExt(s, wrapFrame(g, s, image_index2), x, g.roomHeight() - y - 4, -image_xscale, image_yscale,
                    image_angle, image_blend, image_alpha);
}

void Player::onDraw() {
    gd::Game& g = game();
    if (in_room(g, "room_combat") || in_room(g, "room_pvp") || !g.sprite(sprite_index)) return;
    // image_index2 may run past the last frame, so it is wrapped before drawing.
    double f = wrapFrame(g, sprite_index, image_index2);
    if (num(g, "ghost") == 0) {
        g.drawSpriteExt(sprite_index, f, std::floor(x), std::floor(y), image_xscale, image_yscale, image_angle,
                        image_blend, image_alpha);
        if (num(g, "name_style") != 2) call_if(g, "zov_draw_name", {1}, this);
    } else {
        // A ghost is drawn with 0.5 less alpha, so 1 becomes 0.5, and without the name call.
        g.drawSpriteExt(sprite_index, f, std::floor(x), std::floor(y), image_xscale, image_yscale, image_angle,
                        image_blend, image_alpha - 0.5);
    }
}

void Player::onDrawGui() {
    gd::Game& g = game();
    // Both blocks below change the alignment, so it is saved here and put back at the end for
    // whatever draws next.
    gd::HAlign h = g.hAlign();
    gd::VAlign v = g.vAlign();
    if (num(g, "debug") == 1) {
        g.setFont("mars_overworld");
        g.setHAlign(gd::HAlign::Left);
        g.setVAlign(gd::VAlign::Top);
        std::string text = "FPS : " + std::to_string(std::lround(g.realFrameRate())) + "#Instances : " +
                           std::to_string(g.activeCount()) + "#Pings : " + std::to_string(avatar_svc::ping(g)) +
                           "ms#Room: " + g.room().name;
        outlined(g, 9, 9, text, 8421376);
    }
    if (num(g, "dance") != 0) {
        g.setFont("mars_overworld");
        g.setHAlign(gd::HAlign::Center);
        g.setVAlign(gd::VAlign::Middle);
        outlined(g, g.view(0).w / 2, 230, "Presiona [SHIFT/X] para dejar de hacer el emote.", 65535);
    }
    g.setHAlign(h);
    g.setVAlign(v);
}

}  // namespace gloam
