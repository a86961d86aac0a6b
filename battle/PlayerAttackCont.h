#pragma once
// FIGHT: the sequence that sends one cursor over the attack bar and then shows the hit
// (pattern enemy_take_damage) or the miss; drawn as the attack bar.
#include "platform/engine/game.h"

namespace gloam {

class PlayerAttackCont : public gd::Instance {
public:
    static void describe(gd::KindBuilder<PlayerAttackCont>& b);
    int state = 0;  // 0 the cursor runs, 2 a hit is shown, 1 fading out
    int ammo = 1;
    int attack_speed = 20;
    double pow = 20;
    double damage = 0;
    int target = -1;

    void onCreate() override;
    void onAlarm(int n) override;
    void onStep() override;
};

}  // namespace gloam
