#pragma once
// The bullet family: every bullet and spawner of every pattern derives from EnemyAttack,
// so the battle removes or freezes them all at once. EnemyAttack itself does nothing.
#include "platform/engine/game.h"

namespace gloam {

class EnemyAttack : public gd::Instance {
public:
    static void describe(gd::KindBuilder<EnemyAttack>& b);
    double dmg = 1;
    // Drawn inside the box only (the box's view).
    void onDraw() override;
    // The heart it touches now, or nullptr.
    gd::Instance* touching_heart() const;
};

// The plain bullet the simple patterns spawn: moves by its speed, turns by `spin` degrees
// a frame, hurts the heart by `dmg` on every frame it touches it (the heart's blinking
// keeps that to one hit per blink) and, with `pierce` 0, goes on touching.
class enemyBullet : public EnemyAttack {
public:
    static void describe(gd::KindBuilder<enemyBullet>& b);
    double spin = 0;
    int pierce = 1;  // 1 stays after a hit, 0 is removed by it
    void onCreate() override;
    void onStep() override;
};

void register_enemy_attack(gd::Game& game);

}  // namespace gloam
