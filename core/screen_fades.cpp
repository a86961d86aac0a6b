/*
 * Covers the whole screen with a rectangle whose alpha changes on timer 0. Both fades have the
 * same two phases: while run is 1 each alarm moves fadeAlpha one step and re-arms the timer, and
 * once the end value is reached run becomes 0 and one last 30-frame wait follows. After that wait
 * one fade changes room and removes itself, while the other just removes itself.
 */
#include "core/screen_fades.h"

namespace gloam {

namespace {
// Over every view and every overlay size a screen may have.
void drawCover(gd::Instance& self, double colour, double alpha) {
    gd::Game& g = self.game();
    // Colour and alpha are draw state shared through the game, so the old values are put back at
    // the end.
    const gd::Colour oldC = g.colour();
    const double oldA = g.alpha();
    g.setColour(static_cast<gd::Colour>(colour));
    g.setAlpha(alpha);
    g.drawRect(-1000, -1000, 1000, 1000, false);
    g.setColour(oldC);
    g.setAlpha(oldA);
}
constexpr double kFadeDepth = -1000000;  // drawn over every other overlay
}  // namespace

void effFadeToBlack::onCreate() {
    depth = kFadeDepth;
    alarm[0] = fadeSpeed;
}

// The hold after the fade re-arms the same timer: a second timer armed inside the
// first's handler would count down once in that same frame.
void effFadeToBlack::onAlarm(int n) {
    if (n != 0) return;
    if (run == 1) {
        // At fadeSpeed 1 five steps of 0.2 take 5 frames, and the 30-frame hold makes it 35 until
        // the room change.
        fadeAlpha += 0.2;
        if (gd::approxLE(1, fadeAlpha)) {
            fadeAlpha = 1;
            run = 0;
            alarm[0] = 30;
        } else {
            alarm[0] = fadeSpeed;
        }
    } else {
        game().gotoRoom(newRoom);
        destroy();
    }
}

void effFadeToBlack::onDrawGui() { drawCover(*this, color, fadeAlpha); }

void effBlackToFade::onCreate() {
    depth = kFadeDepth;
    // Has to outlive the room change it is created before.
    persistent = true;
    alarm[0] = fadeSpeed;
}

void effBlackToFade::onAlarm(int n) {
    if (n != 0) return;
    if (run == 1) {
        // Fifty steps of 0.02; the sum may miss 0 by a rounding error, hence the approximate
        // compare and the exact 0 after it.
        fadeAlpha -= 0.02;
        if (gd::approxLE(fadeAlpha, 0)) {
            fadeAlpha = 0;
            run = 0;
            alarm[0] = 30;
        } else {
            alarm[0] = fadeSpeed;
        }
    } else {
        destroy();
    }
}

void effBlackToFade::onDrawGui() { drawCover(*this, color, fadeAlpha); }

effFadeToBlack* fade_to_room(gd::Game& game, int room, gd::Colour colour) {
    auto* f = game.create<effFadeToBlack>();
    if (f) {
        f->newRoom = room;
        f->color = colour;
    }
    return f;
}

void register_screen_fades(gd::Game& game) {
    game.addKind<effFadeToBlack>("effFadeToBlack")
        .field("newRoom", &effFadeToBlack::newRoom)
        .field("color", &effFadeToBlack::color)
        .field("fadeAlpha", &effFadeToBlack::fadeAlpha)
        .field("fadeSpeed", &effFadeToBlack::fadeSpeed)
        .field("run", &effFadeToBlack::run);
    game.addKind<effBlackToFade>("effBlackToFade")
        .field("color", &effBlackToFade::color)
        .field("fadeAlpha", &effBlackToFade::fadeAlpha)
        .field("fadeSpeed", &effBlackToFade::fadeSpeed)
        .field("run", &effBlackToFade::run);
}

}  // namespace gloam
