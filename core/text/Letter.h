#pragma once
// One typed character: it keeps its place, jitters, circles and gets nudged,
// and draws itself in its font and colour.
#include <string>

#include "platform/engine/game.h"

namespace gloam {

class Letter : public gd::Instance {
public:
    // Its dumped fields and settings.
    static void describe(gd::KindBuilder<Letter>& b);
    std::string letter;
    int font = 0;
    gd::Colour color = gd::kWhite;
    double shake = 0;
    int wiggle = 0;
    int wobble = 0;
    int relative = 1;
    int parent = 0;  // id of the text object that typed it

    double anchorX = 0, anchorY = 0;
    int timer = 0;
    double freq = 10, amp = 2;
    double shakeX = 0, shakeY = 0;
    int shakeDelay = 0;
    double xSPD = 0, ySPD = 0;
    double wiggleOffsetX = 0, wiggleOffsetY = 0;

    void onCreate() override;
    void onStep() override;
    void onAlarm(int n) override;
    void onDraw() override {}
    void onDrawEnd() override;
    void onDrawGuiEnd() override;

private:
    void drawLetter();
};

// The duel bubble's letters: a kind of their own, so clearing the battle texts
// (which takes every Letter) leaves the opponent's talk on screen.
class LetterPVP : public Letter {
public:
    // Its dumped fields and settings.
    static void describe(gd::KindBuilder<LetterPVP>& b);
};

template <class T>
void letter_fields(gd::KindBuilder<T>& b) {
    b.template field<std::string>("letter", &Letter::letter);
    b.template field<int>("font", &Letter::font);
    b.template field<gd::Colour>("color", &Letter::color);
    b.template field<double>("shake", &Letter::shake);
    b.template field<int>("wiggle", &Letter::wiggle);
    b.template field<int>("wobble", &Letter::wobble);
    b.template field<int>("relative", &Letter::relative);
    b.template field<int>("parent", &Letter::parent);
    b.template field<double>("anchorX", &Letter::anchorX);
    b.template field<double>("anchorY", &Letter::anchorY);
    b.template field<int>("timer", &Letter::timer);
    b.template field<double>("xSPD", &Letter::xSPD);
    b.template field<double>("ySPD", &Letter::ySPD);
}

}  // namespace gloam
