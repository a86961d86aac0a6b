#pragma once
// The monster base. Every monster kind runs Enemy's creation first (defaults, its place
// in the row, its speech style) and then sets its record; its update runs Enemy's update
// (the hand-over of the turn once the monsters have spoken, the hit shake). The custom
// events are the ones the turn controller, the menu and the patterns drive it with.
#include <string>
#include <vector>

#include "platform/engine/game.h"

namespace gloam {

enum MonsterEvent : int { MonStartAttack = 0, MonSpeak = 1, MonFlavour = 2, MonChooseAttack = 3, MonOpener = 4 };

// One row of `moves`: the pattern, the box size for it and the heart's start.
struct AttackEntry {
    int pattern = 72;
    double boxWidth = 200, boxHeight = 130;
    double heartX = 320, heartY = 320;
};

// One row of `acts`: the label on the act page, the act text and the act script number.
struct ActEntry {
    std::string label;
    std::string text;
    int script = 72;
};

class Enemy : public gd::Instance {
public:
    static void describe(gd::KindBuilder<Enemy>& b);
    std::string name;
    double maxHP = 0, hp = 0;
    double atk = 1, def = 1;
    double sparable = 0;
    int fleeable = 0;
    std::vector<AttackEntry> moves;
    std::vector<ActEntry> acts;
    std::vector<std::string> opener, flavor, response;
    int instance = 0;  // place in the battle: 0, 1, 2 in creation order
    double anchorX = 0, anchorY = 0;
    double hpDisplayOffset = 140;
    double speechX = 80, speechY = -80;
    int lifetime = 60;
    int wiggle = 1, wobble = 0;
    int text_speed = 2;
    int deadSprite = 359, spareSprite = 359;
    int drop = 0;
    double dropItem = 0;
    int attack_i = 0;
    int count = 0, ready = 0;
    double shake = 0;
    int shake_time = 0;
    int targetState = -1;  // the heart mode the running pattern needs; -1 unset

    void onCreate() override;
    void onStep() override { enemy_update(); }
    void onUser(int n) override;
    void onDestroy() override;

    // The Enemy update: the place-0 monster's hand-over, then the hit shake.
    void enemy_update();
    // The chosen row of moves (the default row when the table is empty).
    AttackEntry attack_row() const;
    // Places the monster in the row of n monsters at height y (room coordinates).
    void place_in_row(double y);
    // How many monsters this battle has: the enemy list's length while it is read.
    int monsters_in_battle() const;
};

// The picture a removed monster leaves: rises and fades (killed) or stays faint (spared).
class EnemyGib : public gd::Instance {
public:
    static void describe(gd::KindBuilder<EnemyGib>& b);
    int state = 0;  // 0 killed, 1 spared
    double fadeSpeed = 0.04, riseSpeed = 5, freq = 10, amp = 20;
    int timer = 0;
    double anchorX = 0;
    void onCreate() override;
    void onStep() override;
};

void register_enemy(gd::Game& game);

}  // namespace gloam
