#pragma once
// The duel opponent's talk: typed in a drawn bubble with the opponent's font
// and voices, gone 200 frames after it appeared.
#include "core/text/TextTyper.h"

namespace gloam {

class SpeechBubblePVP : public TextTyper {
public:
    // Its dumped fields and settings.
    static void describe(gd::KindBuilder<SpeechBubblePVP>& b);
    int typeSnd0 = 53, typeSnd1 = 53, typeSnd2 = 53, typeSnd3 = 53;
    int parent = 0;  // the PlayerEnemy
    int max_i = 0;
    int complete = 0;
    int firstFrame = 1;
    int del = 0;
    double offsetX = -10, offsetY = 35, firstChunkWidth = 30, width = 150;

    void onCreate() override;
    void onDestroy() override;
    void onStep() override;
    void onEndStep() override;
    void onAlarm(int n) override;
    void onDraw() override {}
    void onDrawEnd() override;

    void typing_step();
};

// Run as the duel opponent: shows a line it received. The text loses its markup;
// a font or voice number outside the asset tables falls back to 8 and 53.
SpeechBubblePVP* scrSpeechBubblePVP(gd::Game& game, gd::Instance* opponent, const std::string& text, int font,
                                    int voice0, int voice1, int voice2, int voice3);

}  // namespace gloam
