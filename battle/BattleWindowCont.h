#pragma once
// The battle box: the rectangle the heart moves in. It resizes between the menu box and
// each attack's size (growing upward from its bottom edge at y 385), shakes, drifts, draws
// its white border in view 0 and maps view 1 onto its inside.
#include "platform/engine/game.h"

namespace gloam {

enum BoxState : int { BoxIdle = 0, BoxToAttack = 1, BoxToMenu = 2 };

constexpr int kMenuBoxWidth = 564, kMenuBoxHeight = 130;

class BattleWindowCont : public gd::Instance {
public:
    static void describe(gd::KindBuilder<BattleWindowCont>& b);
    int battleView = 1;
    double width = kMenuBoxWidth, height = kMenuBoxHeight;
    double xPos = 0, yPos = 0;
    double targetWidth = kMenuBoxWidth, targetHeight = kMenuBoxHeight;
    double spd = 20;
    double shakeX = 0, shakeY = 0;
    double xSPD = 0, ySPD = 0, xChange = 0, yChange = 0;
    int state = BoxIdle;

    void onCreate() override;
    void onStep() override;
    void onUser(int n) override;  // 0 toward the attack size, 1 back toward the menu box
    void onDraw() override {}
    void onDrawBegin() override;
    void onDrawEnd() override;
    void set_battle_window();
};

// A white border from (x1, y1) to (x2, y2), outside that rectangle, at the caller's opacity.
void border_draw(gd::Game& game, double alpha, double x1, double y1, double x2, double y2, double thickness);
// Shakes the drawn box by n pixels in a random direction.
void shake_battle_window(gd::Game& game, double n);

void register_battle_window(gd::Game& game);

}  // namespace gloam
