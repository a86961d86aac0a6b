// Dopple: has the player's own HP, shows an act in its flavour line and smiles when the
// player copies it; after three smiles it can be spared. Its bullet is a copy of the heart
// that chases it and copies (or mirrors) the held arrow keys.
#include <cmath>

#include "battle/EnemyAttack.h"
#include "battle/Monster.h"
#include "battle/attack_patterns.h"
#include "battle/battle.h"
#include "battle/battle_texts.h"
#include "battle/monsters/bullet_math.h"
#include "battle/monsters/monsters.h"
#include "core/KeyCont.h"
#include "core/game_lists.h"

namespace gloam {

namespace {

// The order matches the lines of the "wanted" pool, since one drawn index picks from both. The
// words are compared with the global lastAction, so they must equal the act labels exactly.
const char* const kWantedActs[] = {"Yawn", "Wait", "Blink", "Stare"};

class Dopple : public Monster {
public:
    static void describe(gd::KindBuilder<Dopple>& b) {
        b.field("wantedAct", &Dopple::wantedAct).field("smileCount", &Dopple::smileCount).field("timer", &Dopple::timer);
    }
    std::string wantedAct;
    int smileCount = 0;
    double timer = 0;
    double headAngle = 270, armsY = 0;

    // The drop is set after the base call, so it wins over whatever the base set. With no
    // inventory list the drop stays on.
    void onCreate() override {
        Monster::onCreate();
        // It drops the item of slot 3 only while the player does not carry one.
        drop = 1;
        if (auto* inv = list_of(game(), "inventory"))
            for (const gd::Value& v : *inv)
                if (v.i() == 3) drop = 0;
        dropItem = 3;
    }
    void onStep() override {
        Monster::onStep();
        // The angle swings between 180 and 360, which onDraw turns into a point on the lower half
        // of a circle of radius 8. At 270 the head hangs lowest, 12 pixels below y, and at 360 it
        // is 8 to the right and 4 below.
        headAngle = 270 + 90 * std::sin(0.05 * timer);
        armsY = -2 * std::sin(0.05 * timer);
        timer = 0.05 * timer < 359 ? timer + 1 : 0;
    }
    void onDraw() override {
        gd::Game& g = game();
        const double a = image_alpha, s = image_xscale;
        // armsY runs from -2 to 2 and also sets the tilt, so the arms turn up to 14 degrees in
        // opposite directions.
        g.drawSpriteExt(g.spriteNumber("sprDoppleLeftArm"), 0, x + 10, y + armsY + 28, s, s, 7 * armsY, gd::kWhite, a);
        g.drawSpriteExt(g.spriteNumber("sprDoppleRightArm"), 0, x - 8, y + armsY + 30, s, s, -7 * armsY, gd::kWhite, a);
        g.drawSpriteExt(g.spriteNumber("sprDoppleBody"), 0, x, y, s, s, 0, gd::kWhite, a);
        g.drawSpriteExt(g.spriteNumber("sprDoppleHead"), 0, x + std::cos(rad(headAngle)) * 8,
                        y + 4 - std::sin(rad(headAngle)) * 8, s, s, 0, gd::kWhite, a);
    }
    void onUser(int n) override {
        gd::Game& g = game();
        if (n == MonFlavour) {
            // Sparing opens at the next flavour line after the third smile, not at the smile
            // itself.
            if (smileCount < 3) {
                const int k = g.irandom(0, 3);
                wantedAct = kWantedActs[k];
                write_main_text(pool("wanted").at(k));
            } else {
                sparable = 1;
                // count lets it answer once; while it is not 0 the event goes to the base class.
                write_main_text(pool_line("sparable"));
            }
        } else if (n == MonSpeak && count == 0) {
            count = 1;
            std::string text = "...";
            // An empty wantedAct means no act has been shown yet, so it cannot match an empty
            // lastAction. The laugh grows with the count: "heh." for the first smile, "heheh." for
            // the second.
            if (!wantedAct.empty() && g.globalOr("lastAction", "").str() == wantedAct) {
                ++smileCount;
                text.clear();
                for (int k = 0; k < smileCount; ++k) text += "he";
                text += "h.";
            }
            say({text});
        } else {
            Monster::onUser(n);
        }
    }
};

// The copy of the heart: pulled toward the heart and fed by the held arrows, kept in the box.
class DoppleAttack : public EnemyAttack {
public:
    static void describe(gd::KindBuilder<DoppleAttack>&) {}
    double chase = 0.5;
    int mirror = 1;  // 1 copies the keys, -1 mirrors them
    double vx = 0, vy = 0;
    void onCreate() override {
        sprite_index = game().spriteNumber("sprDoppleHeart");
        image_speed = 0;
    }
    void onStep() override {
        gd::Game& g = game();
        gd::Instance* h = g.first("PlayerHeart");
        BoxArea box;
        const bool hasBox = box_area(g, box);
        // A held key counts only while the heart has room to move that way, so pushing against the
        // edge does not drive the copy on. The edge lies 8 pixels inside the box.
        if (h && hasBox) {
            const double l = box.x + 8, r = box.x + box.w - 8, t = box.y + 8, b = box.y + box.h - 8;
            auto held = [&](InputAction a) { return key_state(g, a) == KeyHeld; };
            if (held(InputAction::up) && h->y > t) vy -= 0.5 * mirror;
            if (held(InputAction::right) && h->x < r) vx += 0.5 * mirror;
            if (held(InputAction::down) && h->y < b) vy += 0.5 * mirror;
            if (held(InputAction::left) && h->x > l) vx -= 0.5 * mirror;
        }
        if (h) {
            // Screen y grows downward while the angle counts upward, so the sine is subtracted.
            const double d = point_direction(x, y, h->x, h->y);
            vx += std::cos(rad(d)) * chase;
            vy -= std::sin(rad(d)) * chase;
        }
        // Damping after the push sets a top speed. A steady pull of 0.5 settles at 4.5 pixels a
        // frame, since (4.5 + 0.5) * 0.9 is 4.5 again, and the 1.3 of Dopple_Atk_2 settles at
        // 11.7.
        vx *= 0.9;
        vy *= 0.9;
        x += vx;
        y += vy;
        if (hasBox) {
            x = std::clamp(x, box.x + 8, box.x + box.w - 8);
            y = std::clamp(y, box.y + 8, box.y + box.h - 8);
        }
        // Touching does not remove the copy, so the hit is asked for on each frame of contact and
        // damage_player decides whether it counts.
        if (touching_heart()) damage_player(g, 3);
    }
};

class Dopple_Atk_1 : public DoppleAttack {
public:
    static void describe(gd::KindBuilder<Dopple_Atk_1>&) {}
};

class Dopple_Atk_2 : public DoppleAttack {
public:
    static void describe(gd::KindBuilder<Dopple_Atk_2>&) {}
    void onCreate() override {
        // The base call comes first, as it sets up the sprite that this variant then turns upside
        // down.
        DoppleAttack::onCreate();
        image_angle = 180;
        chase = 1.3;
        mirror = -1;
    }
};

}  // namespace

// DoppleAttack is only a base and gets no kind of its own. The monster class must be added before
// the monster table is read.
void register_dopple(gd::Game& game) {
    add_monster_class(game, "Dopple", monster_class<Dopple>());
    game.addDescribed<Dopple_Atk_1>("Dopple_Atk_1", "EnemyAttack");
    game.addDescribed<Dopple_Atk_2>("Dopple_Atk_2", "EnemyAttack");
}

}  // namespace gloam
