// Meb: weak alone, stronger in groups. Its flavour follows its HP, its speech answers the
// last thing done to it, and its fourth attack is open to a group of three or more.
#include <cmath>

#include "battle/BattleWindowCont.h"
#include "battle/Monster.h"
#include "battle/attack_patterns.h"
#include "battle/battle_util.h"
#include "battle/battle_texts.h"
#include "battle/bullets.h"
#include "battle/monsters/bullet_math.h"
#include "battle/monsters/monsters.h"

namespace gloam {

namespace {

class Meb : public Monster {
public:
    static void describe(gd::KindBuilder<Meb>& b) {
        b.field("timer", &Meb::timer).field("freq", &Meb::freq).field("amp", &Meb::amp);
    }
    int timer = 0;
    double freq = 8, amp = 0.05;
    double headX = 0, headY = -10;

    void onStep() override {
        Monster::onStep();
        // At the default freq of 8 the angle makes a full turn in 45 steps. Width follows the sine
        // and height the cosine, so they peak a quarter turn apart: at timer 0 the scales are 1
        // and 1.05.
        const double a = rad(freq * timer);
        image_xscale = 1 + std::sin(a) * amp;
        image_yscale = 1 + std::cos(a) * amp;
        // The head circles at 3 pixels around a point 10 above the body's origin; at timer 0 that
        // puts headY at -13.
        headX = std::sin(a) * 3;
        headY = -std::cos(a) * 3 - 10;
        timer = timer >= 359 ? 1 : timer + 1;
    }

    void onDraw() override {
        gd::Game& g = game();
        if (g.currentView() == 1) return;
        const gd::Colour c = gd::kWhite;
        g.drawSpriteExt(g.spriteNumber("sprMebBody"), 1, x, y, 3 * image_xscale, 3 * image_yscale, 0, c, image_alpha);
        g.drawSpriteExt(g.spriteNumber("sprMebHead"), 0, x + headX, y + headY, 3 * image_xscale, 3 * image_yscale, 0, c,
                        image_alpha);
    }

    void onUser(int n) override {
        gd::Game& g = game();
        if (n == MonChooseAttack) {
            // attack_i counts from 0, so 3 is the fourth attack.
            attack_i = g.irandom(0, meb_count(g) >= 3 ? 3 : 2);
        } else if (n == MonFlavour) {
            // Being sparable outranks HP, and exactly half HP already takes the second set of
            // lines. The two ranges need flavor to hold at least 26 entries.
            if (sparable == 1) write_main_text(pool_line("sparable"));
            else if (hp / maxHP > 0.5) write_main_text(flavor[g.irandom(1, 21)]);
            else write_main_text(flavor[g.irandom(22, 25)]);
        } else if (n == MonSpeak && count == 0) {
            // Set before the line is shown: a repeated MonSpeak then fails the count test above
            // and goes to Monster::onUser.
            count = 1;
            say(speech());
        } else {
            Monster::onUser(n);
        }
    }

private:
    std::vector<std::string> speech() {
        gd::Game& g = game();
        const std::string action = g.globalOr("lastAction", "").str();
        // Drawn ahead of the tests below, so response needs at least one line even when the answer
        // comes from a pool.
        const std::string random = response[g.irandom(0, static_cast<int>(response.size()) - 1)];
        if (g.globalOr("lastTarget", -1).num() != id()) return {random};
        if (action == "miss") return pool("miss");
        // Damage of 19 gives the weak line and 20 the strong one. A miss, by contrast, returns its
        // whole pool.
        if (action == "fight") return {pool_line(g.globalOr("lastDamage", 0).num() < 20 ? "fight_weak" : "fight_strong")};
        if (action == "Flirt" || action == "Insult") return {pool_line(action)};
        return {random};
    }
};

}  // namespace

void register_meb(gd::Game& game) {
    add_monster_class(game, "Meb", monster_class<Meb>());
    // meb_attack_4: the bouncing cannon 20 pixels outside the box's left or right edge, level with its top.
    add_moment_action(game, "meb_side_cannon", [](gd::Game& g, gd::Instance&, const PatternMoment&) {
        BoxArea box;
        // Without a box there is no edge to measure from, so the moment creates nothing.
        if (!box_area(g, box)) return;
        const double x = g.irandom(0, 1) ? box.x - 20 : box.x + box.w + 20;
        g.create("HippoCannon2", x, box.y);
    });
}

}  // namespace gloam
