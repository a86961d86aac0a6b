/*
 * Moves and draws a single character. Each step rebuilds the position from the anchor plus shake,
 * wiggle and nudge offsets, so the effects add up without the letter drifting away. Timer 0
 * supplies the nudges, and relative chooses between the room's draw pass and the overlay's.
 */
#include "core/text/Letter.h"

#include <algorithm>
#include <cmath>

namespace gloam {

namespace {
constexpr double kDegToRad = 3.14159265358979323846 / 180.0;
}

void Letter::onCreate() {
    anchorX = x;
    anchorY = y;
    // A timer set to 0 stops without firing, so a first nudge drawn for "at once" comes
    // in the first timer pass instead of never.
    alarm[0] = std::max(1, game().irandom(0, 420));
}

void Letter::onStep() {
    gd::Game& g = game();
    // New shake offsets come every third step, as the delay runs 2, 1, 0; a shake of 4 gives -2 to
    // 2 on each axis.
    if (shakeDelay == 0) {
        double h = std::fabs(shake) / 2;
        shakeX = h > 0 ? g.random(-h, h) : 0;
        shakeY = h > 0 ? g.random(-h, h) : 0;
        shakeDelay = 2;
    } else {
        --shakeDelay;
    }
    // xSPD acts as an offset, not a speed: a nudge of 2 gives 2, 1.8, 1.62 and so eases back to
    // the anchor.
    x = anchorX + wiggleOffsetX + shakeX + xSPD;
    y = anchorY + wiggleOffsetY + shakeY + ySPD;
    xSPD *= 0.9;
    ySPD *= 0.9;
    if (wiggle == 1) {
        wiggleOffsetX = std::sin(timer * freq * kDegToRad) * amp;
        wiggleOffsetY = std::cos(timer * freq * kDegToRad) * amp;
        // Wrapping at 360 is seamless for a whole freq: at 10, step 360 stands at 3600 degrees,
        // ten full turns.
        timer = (timer + 1) % 360;
    }
}

void Letter::onAlarm(int n) {
    if (n != 0 || wobble != 1) return;
    gd::Game& g = game();
    if (g.irandom(0, 1) == 0) xSPD = g.irandom(-2, 2);
    else ySPD = g.irandom(-2, 2);
    alarm[0] = g.irandom(30, 450);
}

void Letter::drawLetter() {
    if (letter.empty()) return;
    gd::Game& g = game();
    g.setFont(font);
    g.setHAlign(gd::HAlign::Left);
    g.setVAlign(gd::VAlign::Top);
    g.drawTextColour(x, y, letter, color, 1);
}

void Letter::onDrawEnd() {
    if (relative == 1) drawLetter();
}

void Letter::onDrawGuiEnd() {
    if (relative == 0) drawLetter();
}

void Letter::describe(gd::KindBuilder<Letter>& b) {
    letter_fields(b);
}

void LetterPVP::describe(gd::KindBuilder<LetterPVP>& b) {
    letter_fields(b);
}

}  // namespace gloam
