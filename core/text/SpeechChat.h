#pragma once
// The chat bubble over an avatar: reveals its line one character per frame with
// the speaker's voices and goes away 120 frames after the last one.
#include <string>

#include "platform/engine/game.h"

namespace gloam {

class SpeechChat : public gd::Instance {
public:
    // Its dumped fields and settings.
    static void describe(gd::KindBuilder<SpeechChat>& b);
    std::string text;
    int font = 15;
    int typeSnd = 53, typeSnd1 = 53, typeSnd2 = 53, typeSnd3 = 53;
    int object = 0;  // id of the speaking avatar (Player or PlayerOther)
    double playerid = 0;
    int own = 0;     // 1: the speaker is the own avatar
    int char_ = 0;   // characters shown ("char")
    int char_time = 1;

    void onCreate() override;
    void onAlarm(int n) override;
    void onDraw() override {}
    void onDrawEnd() override;

private:
    bool speakerGoneOrFar(double margin) const;
};

// Shows a chat line over the speaker with that service player id: the own avatar
// for the own id, else the PlayerOther of that id. Replaces that player's older
// bubble. Font and voice numbers not in the asset tables fall back to 15 and 53.
SpeechChat* scrBubbleChat(gd::Game& game, const std::string& text, double playerId, int font, int voice0,
                          int voice1, int voice2, int voice3);

// Sets the drawing font to the avatar's skin font.
void scrChatFont(gd::Game& game);

// A voice number received from elsewhere: a known effect sound, else the default voice.
int checked_voice(gd::Game& game, int voice);
// A font number received from elsewhere: a known font, else the fallback.
int checked_font(gd::Game& game, int font, int fallback);

}  // namespace gloam
