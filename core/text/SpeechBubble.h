#pragma once
// A battle monster's speech: shows nothing and goes away at its first update;
// going away completes the monster's speech hand-shake (its custom event 1).
#include <string>
#include <vector>

#include "core/text/TextTyper.h"

namespace gloam {

class SpeechBubble : public TextTyper {
public:
    // Its dumped fields and settings.
    static void describe(gd::KindBuilder<SpeechBubble>& b);
    int parent = 0;  // the monster

    void onCreate() override;
    void onDestroy() override;
    void onStep() override;
    void onAlarm(int n) override;
    void onDraw() override {}
};

// Run as a battle monster: a bubble at its (x + speechX, y + speechY) with its
// wiggle, wobble and text_speed, removed after its lifetime at the latest.
SpeechBubble* scrSpeechBubble(gd::Game& game, gd::Instance* monster, const std::vector<std::string>& pages);

}  // namespace gloam
