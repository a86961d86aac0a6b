#pragma once
// Toasts: a line of text in a colour that fades in, holds, fades out and goes.
#include <string>

#include "platform/engine/game.h"

namespace gloam {

class PopUp : public gd::Instance {
public:
    // Its dumped fields and settings.
    static void describe(gd::KindBuilder<PopUp>& b);
    std::string music = "null";  // the text; '#' starts a new line
    gd::Colour color = gd::kWhite;
    int f = 1;      // 1 fading in and holding, 2 fading out
    int state = 0;  // the current phase armed its timer

    void onCreate() override;
    void onStep() override;
    void onAlarm(int n) override;
    void onRoomEnd() override;
    void onDrawGui() override;
};

// Shows a toast of text in colour (255 errors, 65280 successes, 65535 notices).
void zov_popup(gd::Game& game, const std::string& text, gd::Colour colour);

}  // namespace gloam
