#pragma once
// The damage display of one hit: a draining HP bar over the monster with its new HP
// bouncing above it; after the drain it removes a monster left at 0 HP and ends the
// FIGHT (victory, or the monsters' turn). In a duel it shows only the damage figure.
#include "platform/engine/game.h"

namespace gloam {

class EnemyHealthBar : public gd::Instance {
public:
    static void describe(gd::KindBuilder<EnemyHealthBar>& b);
    int target = -1;
    double maxHP = 1, startHP = 0, newHP = 0, hp_i = 0, drainSPD = 0;
    int state = 0;  // 0 draining, 1 drained
    double numDisplayOffset = 31, ySPD = 5, grav = 1;

    void onCreate() override;
    void onStep() override;
    void onAlarm(int n) override;
    void onDraw() override {}
    void onDrawEnd() override;
};

}  // namespace gloam
