/*
 * Runs a talker that shows one page per user event 0 and turns to the player as it speaks. speechi
 * holds the next page between events; one further event after the last page hands control back and
 * rewinds. With a single page, the first event shows it and the second ends the talk.
 */
#include "player/testNPC.h"

#include <cmath>

#include "player/Player.h"
#include "core/player_helpers.h"
#include "player/talk_boxes.h"

namespace gloam {

namespace {
// The per-page arrays may be shorter than text; pages beyond their end use dflt.
template <class T>
T pageOr(const std::vector<T>& v, int p, T dflt) {
    return p >= 0 && p < static_cast<int>(v.size()) ? v[p] : dflt;
}
}  // namespace

// fmod keeps the sign of its input, so the second round brings negative angles into 0 up to 360:
// -90 becomes 270, which is down. Each upper bound belongs to its own quarter: 45 is right, 315 is
// still down.
int testnpc_facing_sprite(const testNPC& t, double d) {
    d = std::fmod(std::fmod(d, 360.0) + 360.0, 360.0);
    if (d <= 45 || d > 315) return t.sprite_right;
    if (d <= 135) return t.sprite_up;
    if (d <= 225) return t.sprite_left;
    return t.sprite_down;
}

void testNPC::onCreate() {
    Interactible::onCreate();
    sprite_index = sprite_down;
    image_speed = 0;
    image_index = 0;
}

void testNPC::onStep() {
    Interactible::onStep();
    image_speed = 0;
    image_index = 0;
    if (fade_away == 1) {
        image_alpha -= 0.1;
        // The small margin absorbs rounding from the repeated 0.1 steps. From alpha 1 the tenth
        // step lands near 0 and the eleventh destroys the talker.
        if (image_alpha < -1e-9) destroy();
    }
}

void testNPC::onUser(int n) {
    if (n != 0) return;
    player_stop(game());
    int pages = static_cast<int>(text.size());
    if (speechi != pages) {
        // A page number outside the text restarts at the first page instead of indexing past the
        // end.
        if (speechi < 0 || speechi > pages) speechi = 0;
        int p = speechi;
        if (Player* pl = game().first<Player>()) {
            // Screen y grows downward, so it is negated to get a counter-clockwise angle.
            double d = std::atan2(-(pl->y - y), pl->x - x) * 180.0 / 3.14159265358979323846;
            sprite_index = testnpc_facing_sprite(*this, d);
        }
        talk_face_box(game(), this, text[p], pageOr(face, p, 0), pageOr(face_index, p, 0), pageOr(sound, p, 54),
                      pageOr(font, p, 4));
        int script = pageOr(code, p, 0);
        // Code 0 means the page has no script. The script runs after the box is opened and before
        // speechi moves on.
        if (script != 0 && game().hasScript(script)) game().callScript(script, {}, this);
        ++speechi;
    } else {
        game().global("playable") = 1;
        speechi = 0;
    }
}

void testNPC::describe(gd::KindBuilder<testNPC>& b) {
    b.array("text", &testNPC::text)
        .array("face", &testNPC::face)
        .array("face_index", &testNPC::face_index)
        .array("font", &testNPC::font)
        .array("sound", &testNPC::sound)
        .array("code", &testNPC::code)
        .field("sprite_down", &testNPC::sprite_down)
        .field("sprite_up", &testNPC::sprite_up)
        .field("sprite_left", &testNPC::sprite_left)
        .field("sprite_right", &testNPC::sprite_right)
        .field("fade_away", &testNPC::fade_away);
}

}  // namespace gloam
