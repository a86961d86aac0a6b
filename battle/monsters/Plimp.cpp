// Plimp: a drifting plant. Its petals fall through the box while fans on the box's sides
// blow the heart and the petals sideways; asking it for fruit drops a healing fruit.
#include <cmath>

#include "battle/EnemyAttack.h"
#include "battle/Monster.h"
#include "battle/attack_patterns.h"
#include "battle/monsters/bullet_math.h"
#include "battle/monsters/monsters.h"

namespace gloam {

namespace {

class Plimp : public Monster {
public:
    static void describe(gd::KindBuilder<Plimp>& b) {
        // The actions registered below reach maxPush and nextAttack through these strings, so a
        // rename has to be made in both places.
        b.field("maxPush", &Plimp::maxPush).field("nextAttack", &Plimp::nextAttack).field("timer", &Plimp::timer)
            .field("topY", &Plimp::topY);
    }
    double maxPush = 6;
    int nextAttack = 0;
    int timer = 0;
    double arm1Scale = 2, arm2Scale = 2, topY = 0;

    void onCreate() override {
        Monster::onCreate();
        pathStart("path_plimp", 2, 1, true);
    }
    void onStep() override {
        Monster::onStep();
        // The arms swell between 1.9 and 2.1, the second a quarter cycle ahead of the first.
        arm1Scale = 2 + 0.1 * std::sin(rad(5 * timer));
        arm2Scale = 2 + 0.1 * std::sin(rad(5 * timer + 90));
        topY = 2 * std::sin(rad(5 * timer + 30));
        // At 5 degrees a step, timer 72 is 360 degrees, the same pose as 0, so the swing closes
        // without a jump.
        timer = 5 * timer < 359 ? timer + 1 : 0;
    }
    void onDraw() override {
        gd::Game& g = game();
        const int s = g.spriteNumber("sprPlimp");
        const double px = std::round(x), py = std::round(y);
        g.drawSpriteExt(s, 1, px, py, arm1Scale, arm1Scale, image_angle, gd::kWhite, image_alpha);
        g.drawSpriteExt(s, 2, px, py, arm2Scale, arm2Scale, image_angle, gd::kWhite, image_alpha);
        g.drawSpriteExt(s, 3, px, py + topY, image_xscale, image_yscale, image_angle, gd::kWhite, image_alpha);
        g.drawSpriteExt(s, 0, px, py, image_xscale, image_yscale, image_angle, gd::kWhite, image_alpha);
    }
};

// A fan on the box's side: pushes the heart and the bullets in its band, hardest at its own x.
class PlimpFan : public EnemyAttack {
public:
    static void describe(gd::KindBuilder<PlimpFan>& b) {
        b.field("maxPush", &PlimpFan::maxPush).field("dir", &PlimpFan::dir).field("height", &PlimpFan::height);
    }
    double height = 36, decayRate = 0.5, maxPush = 5, fallOff = 100;
    int dir = 0;
    void onCreate() override {
        sprite_index = game().spriteNumber("sprPlimpFan");
        image_speed = 0.2;
        // The sprite's height replaces the default of 36, which stays when the sprite is not
        // found.
        if (const gd::SpriteInfo* s = game().sprite(sprite_index)) height = s->height;
    }
    // Nothing outside a band of height / 1.5 above and below the fan, 24 pixels for a height of
    // 36. Inside it the push halves with every fallOff pixels sideways: a maxPush of 5 gives 5 at
    // the fan, 2.5 at 100 pixels and 1.25 at 200.
    double push_at(const gd::Instance& i) const {
        if (std::abs(i.y - y) >= height / 1.5) return 0;
        return maxPush * std::pow(decayRate, std::abs(i.x - x) / fallOff);
    }
    void onBeginStep() override {
        gd::Game& g = game();
        const double sense = dir == 0 ? 1 : -1;
        // A fan blowing left moves the heart at half strength. Each fan adds its own push, so a
        // heart where two bands overlap is moved by both.
        if (gd::Instance* h = g.first("PlayerHeart")) h->x += sense * push_at(*h) / (dir == 0 ? 1 : 2);
        // Fans are EnemyAttacks too; without the isA test each would push itself and its
        // neighbours along.
        for (gd::Instance* b : g.all("EnemyAttack"))
            if (!b->isA("PlimpFan")) b->x += sense * push_at(*b) / 3;
    }
    // Replaces the EnemyAttack step with nothing; a fan does its work in onBeginStep, by moving
    // others.
    void onStep() override {}
};

}  // namespace

void register_plimp(gd::Game& game) {
    add_monster_class(game, "Plimp", monster_class<Plimp>());
    game.addDescribed<PlimpFan>("PlimpFan", "EnemyAttack");
    // plimp_attack_1's fans: each may be turned to blow left from the far side with Plimp's push.
    add_moment_action(game, "plimp_fans", [](gd::Game& g, gd::Instance& self, const PatternMoment&) {
        for (double fy : {280.0, 320.0, 360.0}) {
            auto* f = dynamic_cast<PlimpFan*>(g.create("PlimpFan", 200, fy));
            // A fan that is not turned keeps dir 0, x 200 and its own maxPush of 5. A turned one
            // takes Plimp's 6, which the halving in onBeginStep makes 3 for a heart level with it
            // and at its x.
            if (!f || g.irandom(0, 1) == 0) continue;
            f->dir = 1;
            f->image_angle = 180;
            f->x = 440;
            f->maxPush = self.get("maxPush").num();
        }
    });
    add_moment_action(game, "plimp_fruit", [](gd::Game& g, gd::Instance& self, const PatternMoment&) {
        if (self.get("nextAttack").i() != 1) return;
        if (gd::Instance* f = g.create("PlimpFruit", 320 + g.irandom(-125, 125), 230)) f->set("parent", self.id());
        // Cleared so that one request gives one fruit; this happens even if the fruit could not be
        // created.
        self.set("nextAttack", 0);
    });
}

}  // namespace gloam
