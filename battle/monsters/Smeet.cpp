// Smeet: long jointed arms that sweep into the box. Each arm is a root above or below the
// box with five links that follow it; petting Smeet puts a healing piece on one arm's tip.
#include <cmath>

#include "battle/EnemyAttack.h"
#include "battle/Monster.h"
#include "battle/attack_patterns.h"
#include "battle/battle.h"
#include "battle/monsters/bullet_math.h"
#include "battle/monsters/monsters.h"

namespace gloam {

namespace {

class Smeet : public Monster {
public:
    static void describe(gd::KindBuilder<Smeet>& b) {
        b.field("timer", &Smeet::timer).field("rot1", &Smeet::rot1).field("offsetY", &Smeet::offsetY)
            .field("animFrame", &Smeet::animFrame);
    }
    int timer = 0, animFrame = 0, animDelay = 0;
    double rot1 = 0, offsetY = -10;

    void onStep() override {
        Monster::onStep();
        // The arms swing 20 degrees either way in 45 steps, while the body bobs between 7 and 13
        // pixels above y in 90.
        rot1 = std::sin(rad(8 * timer)) * 20;
        offsetY = -std::cos(rad(4 * timer)) * 3 - 10;
        timer = timer >= 359 ? 1 : timer + 1;
        // The frame pair changes every 11 steps.
        if (++animDelay > 10) {
            animDelay = 0;
            animFrame = 1 - animFrame;
        }
    }
    void onDraw() override {
        gd::Game& g = game();
        if (g.currentView() == 1) return;
        const int arms = g.spriteNumber("sprSmeetArms");
        g.drawSpriteExt(arms, 2 * animFrame, x + 30, y + offsetY, 6, 6, rot1, gd::kWhite, image_alpha);
        // The negative x scale and negated angle make this arm the mirror of the other. The body
        // is drawn after both and covers where they join.
        g.drawSpriteExt(arms, 2 * animFrame + 1, x - 40, y - 10 + offsetY, -6, 6, -rot1, gd::kWhite, image_alpha);
        g.drawSpriteExt(g.spriteNumber("sprSmeetBody"), 0, x, y + offsetY, 3, 3, 0, gd::kWhite, image_alpha);
    }
};

// One link of an arm: turns toward the link it follows and keeps 26 pixels beyond it.
class SmeetArmSegment : public EnemyAttack {
public:
    static void describe(gd::KindBuilder<SmeetArmSegment>& b) {
        b.field("follow", &SmeetArmSegment::follow).field("base", &SmeetArmSegment::base);
    }
    int follow = -1, base = -1;
    double turn = 12;  // the share of the way it turns each frame: 1/12

    void onCreate() override {
        sprite_index = game().spriteNumber("sprSmeetArmLink");
        image_speed = 0;
    }
    // False when the link it follows is gone (it is then removed).
    bool keep_up() {
        gd::Instance* f = game().find(follow);
        if (!f) {
            destroy();
            return false;
        }
        // The link closes a twelfth of the gap each step: 24 degrees apart, it turns 2. Every link
        // lags the one before it, which bends the arm as the root swings.
        image_angle += angle_difference(f->image_angle, image_angle) / turn;
        // The place comes from the followed link's angle, not this one's own, so a link's turn
        // shows in the position of the next link.
        x = f->x + std::cos(rad(f->image_angle)) * 26;
        y = f->y - std::sin(rad(f->image_angle)) * 26;
        return true;
    }
    void onStep() override {
        // When the root is destroyed, its first link finds nothing to follow and goes too, and the
        // removal passes down the arm.
        if (!keep_up()) return;
        gd::Instance* root = game().find(base);
        // The type is read from the root each step. Type 0 hurts on touch for 4; type 1 hurts for
        // 6, and then only while the heart is moving. A missing root counts as type 0.
        image_index = root && root->get("type").i() == 1 ? 1 : 0;
        if (!touching_heart()) return;
        if (image_index == 0) damage_player(game(), 4);
        else if (gd::Instance* h = game().first("PlayerHeart"); h && h->get("moving").i() == 1) damage_player(game(), 6);
    }
};

class SmeetSpecial : public SmeetArmSegment {
public:
    static void describe(gd::KindBuilder<SmeetSpecial>& b) { b.field("owner", &SmeetSpecial::owner); }
    int owner = -1;
    void onCreate() override {
        sprite_index = game().spriteNumber("sprSmeetSpecial");
        image_speed = 0;
        // Turning a thirtieth of the gap instead of a twelfth, the piece trails further behind
        // than the arm's links.
        turn = 30;
    }
    void onStep() override {
        // Doesn't call the link's own onStep, so touching the piece does no damage. It heals 1,
        // makes the owner sparable if it still exists, and is then used up.
        if (!keep_up() || !touching_heart()) return;
        if (gd::Instance* s = game().find(owner)) s->set("sparable", 1);
        heal_player(game(), 1);
        destroy();
    }
};

class SmeetArmParent : public EnemyAttack {
public:
    static void describe(gd::KindBuilder<SmeetArmParent>& b) {
        b.field("type", &SmeetArmParent::type).field("rotSPD", &SmeetArmParent::rotSPD)
            .field("rotAccel", &SmeetArmParent::rotAccel).field("dir", &SmeetArmParent::dir);
    }
    int type = 0, dir = 0;
    double rotSPD = 4, rotAccel = -0.07;
    std::vector<int> links;

    void onCreate() override {
        gd::Game& g = game();
        sprite_index = g.spriteNumber("sprSmeetArmLink");
        image_speed = 0;
        // The root picks its own place, replacing the position it was created at.
        x = 320 + g.irandom(-200, 200);
        y = g.irandom(0, 1) ? 220 : 440;
        type = g.irandom(0, 1);
        image_index = type;
        rotSPD = g.choose(std::vector<double>{4, 4.5, 5, 5.5});
        rotAccel = g.choose(std::vector<double>{-0.07, -0.08, -0.09, -0.10});
        dir = g.irandom(0, 1);
        // The starting side is matched to the turning direction in onStep so that the arm sweeps
        // into the box. With dir 0 the angle grows: a root at 220 goes from 180 toward 270,
        // straight down, and one at 440 from 0 toward 90, straight up.
        image_angle = (dir == 1 && y > 320) || (dir == 0 && y < 320) ? 180 : 0;
        alarm[0] = 130;
        int follow = id();
        double lx = x, ly = y;
        // Lays the links out straight from the root, 26 pixels apart, each following the one
        // before. If one can't be created the arm stays shorter, so links may hold fewer than five
        // ids.
        for (int k = 0; k < 5; ++k) {
            lx += std::cos(rad(image_angle)) * 26;
            ly -= std::sin(rad(image_angle)) * 26;
            auto* s = dynamic_cast<SmeetArmSegment*>(g.create("SmeetArmSegment", lx, ly));
            if (!s) break;
            s->follow = follow;
            s->base = id();
            s->image_angle = image_angle;
            s->image_index = type;
            follow = s->id();
            links.push_back(follow);
        }
    }
    void onAlarm(int n) override {
        if (n == 0) destroy();
    }
    void onStep() override {
        // The steady deceleration turns the sweep around. With 4 and -0.07 the arm swings about
        // 116 degrees in 57 steps and is back near its start by step 115, before alarm 0 removes
        // it at 130.
        image_angle += (1 - 2 * dir) * rotSPD;
        rotSPD += rotAccel;
    }
};

}  // namespace

void register_smeet(gd::Game& game) {
    add_monster_class(game, "Smeet", monster_class<Smeet>());
    game.addDescribed<SmeetArmParent>("SmeetArmParent", "EnemyAttack");
    game.addDescribed<SmeetArmSegment>("SmeetArmSegment", "EnemyAttack");
    // Registered as a kind of SmeetArmSegment, from which it takes follow and keep_up().
    game.addDescribed<SmeetSpecial>("SmeetSpecial", "SmeetArmSegment");
    // smeet_attack_2's piece, on the tip of the arm just created, with Smeet as its owner.
    add_moment_action(game, "smeet_special", [](gd::Game& g, gd::Instance& self, const PatternMoment&) {
        auto arms = g.all("SmeetArmParent");
        if (arms.empty()) return;
        auto* arm = dynamic_cast<SmeetArmParent*>(arms.back());
        // links[4] is the tip, so an arm that could not grow all five links gets no piece.
        if (!arm || arm->links.size() < 5) return;
        gd::Instance* tip = g.find(arm->links[4]);
        if (!tip) return;
        auto* s = dynamic_cast<SmeetSpecial*>(g.create("SmeetSpecial", tip->x, tip->y));
        if (!s) return;
        // Following the tip makes the piece a sixth link: from its first step it sits 26 pixels
        // beyond it. The copied angle starts it in line with the arm.
        s->follow = tip->id();
        s->owner = self.id();
        s->image_angle = tip->image_angle;
    });
}

}  // namespace gloam
