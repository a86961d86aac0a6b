#pragma once
// The duel patterns' own bullets and the heal pickups. Every one is a member of the bullet
// family, so the end of an attack phase removes them all; each bullet hurts by the `dmg` its
// pattern gave it, the attacker's published damage.
#include "battle/EnemyAttack.h"

namespace gloam {

// Moves left 5 pixels a frame.
class stickAttack : public EnemyAttack {
public:
    void onCreate() override;
    void onStep() override;
};

// Moves by minus `spd` a frame (horizontally).
class fireAttack : public EnemyAttack {
public:
    static void describe(gd::KindBuilder<fireAttack>& b);
    double spd = 4;
    void onCreate() override;
    void onStep() override;
};

// A bone standing in the box, moving by minus `spd` a frame like the fire.
class boneAttack : public fireAttack {
public:
    static void describe(gd::KindBuilder<boneAttack>& b);
    void onCreate() override;
};

// Closes in on y 290 while it crosses the box; hurts by half its damage.
class knifeAttack : public EnemyAttack {
public:
    static void describe(gd::KindBuilder<knifeAttack>& b);
    int top = 0;
    double spd = 4;
    void onCreate() override;
    void onStep() override;

private:
    void face();
};

// Sweeps left, stops, and sweeps back faster each time.
class axeAttack : public EnemyAttack {
public:
    static void describe(gd::KindBuilder<axeAttack>& b);
    double spd = 5, spd_1 = 5;
    int state = 0;
    void onCreate() override;
    void onStep() override;
    void onAlarm(int n) override;
};

// Waits, darts at where the heart was, stops, and again.
class nullAttack : public EnemyAttack {
public:
    static void describe(gd::KindBuilder<nullAttack>& b);
    double spd = 4;
    int aim = 37, maxaim = 70;
    void onCreate() override;
    void onStep() override;
};

// A petal drifting right at the speed its pattern gave it.
class petalAttack : public EnemyAttack {
public:
    void onCreate() override;
    void onStep() override;
};

// The heal pickup: drifts right, heals the heart it touches by 1 and goes.
class healAttack : public EnemyAttack {
public:
    void onCreate() override;
    void onStep() override;
};

// Five heal pickups scattered left of the box.
void scrPVPHeal(gd::Game& game);

void register_pvp_bullets(gd::Game& game);

}  // namespace gloam
