#pragma once
// Small effects of the menus and the overworld: the fade back from the shop,
// the mouse heart, the ruins trapdoor and its way back, ice and pulsing lava.
#include "platform/engine/game.h"

namespace gloam {

// Fades to black, then brings the player back from the shop (35 frames in all).
class effFadeToScript : public gd::Instance {
public:
    double fadeAlpha = 0;
    int fadeSpeed = 1;
    int run = 1;
    void onCreate() override;
    void onAlarm(int n) override;
    void onDrawGui() override;
    static void describe(gd::KindBuilder<effFadeToScript>& b);
};

// A heart that follows the mouse on desktop systems; at most one exists.
class Cursor : public gd::Instance {
public:
    void onCreate() override;
    void onStep() override;
    void onDrawGui() override;
};

// Drops the avatar, turning, until it passes `target`.
class obj_ruins_trap : public gd::Instance {
public:
    double target = 550;
    int already = 0, alreadyalready = 0, delay = 0;
    double xOffset = 0, playerY = 0;
    bool turned = false;  // turned once in this fall
    void onRoomStart() override;
    void onStep() override;
    void onDraw() override;
    static void describe(gd::KindBuilder<obj_ruins_trap>& b);
};

// Lifts the hidden avatar until it is above `target`.
class obj_ruins_trap_back : public gd::Instance {
public:
    double target = 110;
    int already = 0;
    void onRoomStart() override;
    void onStep() override;
    static void describe(gd::KindBuilder<obj_ruins_trap_back>& b);
};

// Pushes the avatar along its facing while it stands on ice. However many
// patches there are, the first one to update in a frame decides `sliding` from
// all of them and pushes once; the others do nothing that frame.
class IceSlide : public gd::Instance {
public:
    void onStep() override;
    void onRoomEnd() override;
};

// Makes background layer 1 pulse: 10 updates up, 30 held, 10 down, 30 held.
class FadeLava : public gd::Instance {
public:
    double alpha = 0.3;
    int state = 0;
    void onStep() override;
    void onAlarm(int n) override;
    static void describe(gd::KindBuilder<FadeLava>& b);
};

void register_effects(gd::Game& game);

}  // namespace gloam
