// Lacrimoe: eyes open inside the box and shed pairs of curling tears. Crying along makes
// the eyes come faster, and at full speed it becomes sparable; comforting it sharpens the tears.
#include <cmath>

#include "battle/EnemyAttack.h"
#include "battle/Monster.h"
#include "battle/battle.h"
#include "battle/monsters/bullet_math.h"
#include "battle/monsters/monsters.h"

namespace gloam {

namespace {

// attackSpeed is the link to the attack: LacrimoeSpawner reads it from this instance as the wait
// between eyes, so a lower value means more eyes.
class Lacrimoe : public Monster {
public:
    static void describe(gd::KindBuilder<Lacrimoe>& b) {
        b.field("attackSpeed", &Lacrimoe::attackSpeed).field("timer", &Lacrimoe::timer).field("rotX", &Lacrimoe::rotX)
            .field("animFrame", &Lacrimoe::animFrame);
    }
    double attackSpeed = 15;
    int timer = 0, animFrame = 0, animWait = 5;
    double rotX = 0;

    void onStep() override {
        Monster::onStep();
        // Eight degrees a step makes one full swing of 20 degrees to each side in 45 steps.
        rotX = std::sin(rad(8 * timer)) * 20;
        timer = timer >= 359 ? 1 : timer + 1;
        // The first change comes after 5 steps and later ones after 12. animFrame runs from 0 to
        // 3, and onDraw adds 1 because image 0 is the piece that does not turn.
        if (--animWait <= 0) {
            animWait = 12;
            animFrame = (animFrame + 1) % 4;
        }
    }
    void onDraw() override {
        gd::Game& g = game();
        if (g.currentView() == 1) return;
        const int s = g.spriteNumber("sprLacrimoePieces");
        g.drawSpriteExt(s, 0, x, y, image_xscale, image_yscale, 0, gd::kWhite, image_alpha);
        g.drawSpriteExt(s, animFrame + 1, x, y, image_xscale, image_yscale, rotX, gd::kWhite, image_alpha);
    }
    void onUser(int n) override {
        gd::Game& g = game();
        if (n == MonFlavour) {
            // Only exactly 0 counts as full speed. Nothing here clears sparable again, so it stays
            // set even if attackSpeed rises later.
            if (attackSpeed == 0) sparable = 1;
            write_main_text(sparable == 1 ? pool_line("sparable") : g.choose(flavor));
        } else if (n == MonSpeak && count == 0) {
            count = 1;
            say({g.globalOr("lastAction", "").str() == "Comfort" ? pool_line("Comfort") : g.choose(response)});
        } else {
            Monster::onUser(n);
        }
    }
};

// A tear: runs along a small circle, fades and is gone after 20 frames.
class LacrimoeTear : public EnemyAttack {
public:
    static void describe(gd::KindBuilder<LacrimoeTear>& b) {
        b.field("dir", &LacrimoeTear::dir).field("parent", &LacrimoeTear::parent);
    }
    int dir = 0, parent = -1, age = 0;
    void onCreate() override {
        sprite_index = game().spriteNumber("sprLacrimoeTear");
        image_speed = 0;
    }
    void onStep() override {
        // Turning 10 degrees for every 4 pixels follows a circle of about 23 pixels radius. The
        // two values of dir curl in opposite directions.
        image_angle += dir == 0 ? 10 : -10;
        x += std::cos(rad(image_angle)) * 4;
        y -= std::sin(rad(image_angle)) * 4;
        ++age;
        // The image moves on at ages 12, 14, 16, 18 and 20, and the fifth change ends the tear.
        if (age > 10 && (age - 10) % 2 == 0) image_index += 1;
        if (image_index >= 5) {
            destroy();
            return;
        }
        if (touching_heart()) {
            gd::Instance* l = game().find(parent);
            // A hit is the monster's atk plus 1. If the parent is gone, atk counts as 1 and the
            // hit is 2.
            damage_player(game(), (l ? l->get("atk").num() : 1) + 1);
        }
    }
};

// An eye: opens away from the heart, sheds two tears, closes.
class LacrimoeEye : public EnemyAttack {
public:
    static void describe(gd::KindBuilder<LacrimoeEye>& b) {
        b.field("dir", &LacrimoeEye::dir).field("parent", &LacrimoeEye::parent);
    }
    int dir = 0, parent = -1, age = 0;
    void onCreate() override {
        gd::Game& g = game();
        sprite_index = g.spriteNumber("sprLacrimoeEye");
        image_speed = 0;
        image_index = 0;
        gd::Instance* h = g.first("PlayerHeart");
        // An eye closer than 20 pixels to the heart draws a new place from the ranges the spawner
        // uses. The limit of 1000 tries keeps this from running forever, and without a heart the
        // first place stands.
        for (int tries = 0; h && point_distance(x, y, h->x, h->y) < 20 && tries < 1000; ++tries) {
            x = 320 + g.irandom(-50, 50);
            y = 330 + g.irandom(-45, 45);
        }
    }
    void onStep() override {
        gd::Game& g = game();
        ++age;
        // The eye opens by one image at ages 2, 4, 6 and 8, sheds its tears at 13, and closes by
        // one image at 38, 40, 42 and 44, where it reaches 0 and is removed. It does no damage
        // itself.
        if (age <= 8) {
            if (age % 2 == 0) image_index += 1;
        } else if (age == 13) {
            // The tears start facing opposite ways but share dir, so the pair curls like one shape
            // turned by half a circle.
            for (double a : {180.0, 0.0})
                if (auto* t = dynamic_cast<LacrimoeTear*>(g.create("LacrimoeTear", x, y))) {
                    t->image_angle = a;
                    t->dir = dir;
                    t->parent = parent;
                }
        } else if (age > 36 && (age - 36) % 2 == 0) {
            image_index -= 1;
            if (image_index <= 0) destroy();
        }
    }
};

// Places eyes for the whole attack, a wait of Lacrimoe's attackSpeed + 0..10 frames apart.
class LacrimoeSpawner : public EnemyAttack {
public:
    static void describe(gd::KindBuilder<LacrimoeSpawner>& b) {
        b.field("dir", &LacrimoeSpawner::dir).field("parent", &LacrimoeSpawner::parent);
    }
    int dir = 0, parent = -1;
    double wait = 5;
    void onCreate() override {
        // Drawn once per attack and passed on to eyes and tears, so all of them curl the same way.
        dir = game().irandom(0, 1);
        wait = 5;
    }
    void onStep() override {
        gd::Game& g = game();
        // A wait that is not a whole number runs down by frames: 7.5 + n comes after 8 + n.
        wait -= 1;
        if (wait > 0) return;
        if (auto* e = dynamic_cast<LacrimoeEye*>(g.create("LacrimoeEye", 320 + g.irandom(-50, 50), 330 + g.irandom(-45, 45)))) {
            // These are set after create, so the eye's onCreate cannot use them.
            e->dir = dir;
            e->parent = parent;
        }
        gd::Instance* l = g.find(parent);
        // Adding to the wait instead of setting it carries the fraction over. With 7.5 and a draw
        // of 0, an eye comes on the eighth frame with -0.5 left, and the next one seven frames
        // later. The minimum of 1 matters at attackSpeed 0, where it still allows at most one eye
        // a frame.
        wait += std::max(1.0, (l ? l->get("attackSpeed").num() : 15) + g.irandom(0, 10));
    }
    void onDraw() override {}
};

}  // namespace

// The bullet names must match the strings passed to create above, as the spawner and the eye make
// their children by name.
void register_lacrimoe(gd::Game& game) {
    add_monster_class(game, "Lacrimoe", monster_class<Lacrimoe>());
    game.addDescribed<LacrimoeSpawner>("LacrimoeSpawner", "EnemyAttack");
    game.addDescribed<LacrimoeEye>("LacrimoeEye", "EnemyAttack");
    game.addDescribed<LacrimoeTear>("LacrimoeTear", "EnemyAttack");
}

}  // namespace gloam
