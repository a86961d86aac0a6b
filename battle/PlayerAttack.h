#pragma once
// The FIGHT cursor: sweeps right over the attack bar; one press of confirm stops it, and
// the nearer to the bar's centre, the larger the damage.
#include "platform/engine/game.h"

namespace gloam {

class PlayerAttack : public gd::Instance {
public:
    static void describe(gd::KindBuilder<PlayerAttack>& b);
    double moveSPD = 12;
    double pow = 20;
    int target = -1;
    int owner = -1;  // the sequence that sent it

    void onCreate() override;
    void onStep() override;
};

}  // namespace gloam
