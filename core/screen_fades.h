#pragma once
// Whole-screen fades that screens use outside the event queue: effFadeToBlack
// fades to a colour and then changes room, effBlackToFade fades in from a colour.
#include "platform/engine/game.h"

namespace gloam {

class effFadeToBlack : public gd::Instance {
public:
    int newRoom = 0;
    double color = 0;
    double fadeAlpha = 0;
    int fadeSpeed = 1;
    int run = 1;

    void onCreate() override;
    void onAlarm(int n) override;
    void onDraw() override {}
    void onDrawGui() override;
};

// Created right before a room change, it plays in the new room.
class effBlackToFade : public gd::Instance {
public:
    double color = 0;
    double fadeAlpha = 1;
    int fadeSpeed = 1;
    int run = 1;

    void onCreate() override;
    void onAlarm(int n) override;
    void onDraw() override {}
    void onDrawGui() override;
};

// Creates a fade to `colour` that enters room `room` 35 frames later.
effFadeToBlack* fade_to_room(gd::Game& game, int room, gd::Colour colour = gd::kBlack);

void register_screen_fades(gd::Game& game);

}  // namespace gloam
