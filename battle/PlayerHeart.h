#pragma once
// The heart: the menu cursor in the player's turn, the player inside the box in the
// monsters' turn. Its mode decides how it moves and its colour; a hit makes it blink.
#include "platform/engine/game.h"

namespace gloam {

// HeartMode, the heart's `currentState`.
enum HeartMode : int { ModeFree = 0, ModeGravity = 1, ModeYellow = 2, ModePurple = 3, ModeShield = 4, ModeBounce = 5 };

class PlayerHeart : public gd::Instance {
public:
    static void describe(gd::KindBuilder<PlayerHeart>& b);
    int currentState = ModeFree;
    double width = 8, height = 8;  // half extents kept inside the box
    double spd = 4;
    int state = 0;  // 0 can be hurt, 1 blinking
    int bleeps = 0;
    int active = 0;
    int PVPactive = 0;
    int alive = 1;
    double ySPD = 0, grav = 0.5, jumpPOW = 8;
    double dir = 0;
    int moving = 0;
    int ripple = 0;
    double rippleAlpha = 0.8, rippleScale = 1;

    void onCreate() override;
    void onBeginStep() override;
    void onStep() override;
    void onAlarm(int n) override;
    void onDraw() override;
    void onDrawGui() override;
    void onDestroy() override;

    // Starts the 33 frames of blinking after a hit.
    void startBlinking();
    // The tint of a mode (ModeFree: the avatar's name colour).
    gd::Colour modeColour(int mode) const;

private:
    double lastX_ = 0, lastY_ = 0;
    void startDeath();
    void move();
    void drawHeartImage(double scale, double alpha, bool rippleImage);
};

PlayerHeart* player_heart(gd::Game& game);

}  // namespace gloam
