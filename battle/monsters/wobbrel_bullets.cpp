// Wobbrel's darting fly and leaping frog: bullets with a timing of their own.
#include "battle/EnemyAttack.h"
#include "battle/battle.h"
#include "battle/monsters/bullet_math.h"
#include "battle/monsters/monsters.h"

namespace gloam {

namespace {

// Counts `aim` up once a step and acts on its value: a dart towards the heart at 20, a stop at 37,
// a restart at `maxaim`. A touch costs 4 and removes the fly.
class wobbrelFly : public EnemyAttack {
public:
    static void describe(gd::KindBuilder<wobbrelFly>& b) {
        b.field("spd", &wobbrelFly::spd).field("aim", &wobbrelFly::aim).field("maxaim", &wobbrelFly::maxaim);
    }
    double spd = 4;
    // The first step makes this 38, already past the stop, so a new fly waits 33 steps to reach 70
    // before its first restart.
    int aim = 37, maxaim = 70;
    void onCreate() override {
        sprite_index = game().spriteNumber("sprWobbrelFly");
        image_speed = 0.5;
    }
    void onStep() override {
        gd::Game& g = game();
        ++aim;
        if (aim == 20)
            if (gd::Instance* h = g.first("PlayerHeart")) motionSet(point_direction(x, y, h->x, h->y), spd);
        if (aim == 37) setSpeed(0);
        if (aim >= maxaim) {
            // Restarting at 0, 10 or 15 leaves 20, 10 or 5 steps until the next dart.
            aim = g.choose(std::vector<int>{0, 10, 15});
            maxaim = 65;
        }
        if (touching_heart()) {
            damage_player(g, 4);
            destroy();
        }
    }
};

class wobbrelFrog : public EnemyAttack {
public:
    static void describe(gd::KindBuilder<wobbrelFrog>&) {}
    void onCreate() override {
        sprite_index = game().spriteNumber("sprWobbrelFrog");
        image_speed = 0;
        image_index = 0;
        alarm[1] = 60;
    }
    void onAlarm(int n) override {
        if (n != 1) return;
        image_index = 2;
        gd::Instance* h = game().first("PlayerHeart");
        const double ty = h ? h->y - 70 : y - 70;
        // Only the vertical part of this aim survives the next line. With a target 200 left and 70
        // up, it is 7 * 70 / 212, about 2.3 upwards.
        motionSet(point_direction(x, y, x - 200, ty), 7);
        hspeed = -5;
    }
    void onStep() override {
        // Frame 2 marks the leap, so the pull downwards starts only after the alarm; a rise of 2.3
        // is used up in about 16 steps.
        if (image_index == 2) vspeed += 0.15;
        if (touching_heart()) {
            damage_player(game(), 11);
            destroy();
        }
    }
};

}  // namespace

void register_wobbrel_bullets(gd::Game& game) {
    game.addDescribed<wobbrelFly>("wobbrelFly", "EnemyAttack");
    game.addDescribed<wobbrelFrog>("wobbrelFrog", "EnemyAttack");
}

}  // namespace gloam
