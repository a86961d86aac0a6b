// Sagarcella: the talking cactus. Its attack follows the turn number, its speech a small
// dialogue tree (the story, the answer to "Spare?", the pleading once hurt), and it gives
// the heart its green shield by squashing and releasing a falling colour band.
#include <cmath>

#include "battle/BattleWindowCont.h"
#include "battle/Monster.h"
#include "battle/PlayerHeart.h"
#include "battle/attack_patterns.h"
#include "battle/battle_util.h"
#include "battle/monsters/bullet_math.h"
#include "battle/monsters/monsters.h"

namespace gloam {

void register_sagarcella_attacks(gd::Game& game);  // Sagarcella_attacks.cpp

namespace {

// The user event that starts the squash. The "user" pattern action can raise it by passing this
// number, so both sides must agree on it.
constexpr int kSquashEvent = 15;

// Three counters steer the talk: dialogue_tree picks the branch of speech(), speechi the place
// within it, and emotion the face and the hurt stage. animationState is 0 for idling, 1 for the
// stretch and squash, and 2 for the hold after it.
class Sagarcella : public Monster {
public:
    static void describe(gd::KindBuilder<Sagarcella>& b) {
        // The attack code reads accuracy and intensity by these names: accuracy scales the sway of
        // the thorns' aim, intensity is the number of shooters on the ring.
        b.field("emotion", &Sagarcella::emotion)
            .field("dialogue_tree", &Sagarcella::dialogue_tree)
            .field("speechi", &Sagarcella::speechi)
            .field("accuracy", &Sagarcella::accuracy)
            .field("intensity", &Sagarcella::intensity)
            .field("animationState", &Sagarcella::animationState)
            .field("scaling", &Sagarcella::scaling)
            .field("scaleSpeed", &Sagarcella::scaleSpeed)
            .field("scaleAccel", &Sagarcella::scaleAccel)
            .field("timer", &Sagarcella::timer)
            .field("freq", &Sagarcella::freq);
    }
    int emotion = 0, dialogue_tree = 0, speechi = 0;
    double accuracy = 1, intensity = 2;
    int animationState = 0;
    double scaling = 0, scaleSpeed = 0, scaleAccel = -0.05;
    int timer = 0;
    double freq = 4, amp = 8;
    double arm1x = 0, arm1y = 0, arm2x = 0, arm2y = 0;

    void onStep() override {
        Monster::onStep();
        // At freq 4 the wrap comes after timer 90, which is 360 degrees. Once speech() raises freq
        // to 8 it comes after 45.
        timer = timer * freq < 359 ? timer + 1 : 0;
        if (animationState == 0) {
            // The arms trail the body by 10 ticks, 40 degrees at freq 4.
            const double s = std::sin(rad((timer - 10) * freq));
            set_arms(8 * s / 3, 8 * s);
            scaling = -0.1 * std::sin(rad(timer * freq));
        } else {
            // From the event's 0, 0.2 and -0.02, scaling climbs to 1.1 by the tenth step, falls
            // back through 0 and reaches -0.46 on the 23rd, where the test below catches it.
            scaling += scaleSpeed;
            scaleSpeed += scaleAccel;
            set_arms(8 * scaling / 3, -8 * scaling);
            if (scaling < -0.25) {
                timer = 0;
                // Held at exactly -0.25 with no speed left, scaling no longer passes the strict
                // test above, so one squash releases one band. Alarm 0 ends the hold 30 steps
                // later.
                scaling = -0.25;
                animationState = 2;
                scaleSpeed = scaleAccel = 0;
                alarm[0] = 30;
                if (gd::Instance* band = game().create("BlueSwipe")) band->set("fallSPD", 20);
            }
        }
        // While the monster shakes, the talk moves to the hurt branch. With maxHP 90, HP 60 gives
        // stage 1, 59 gives 2 and 29 gives 3. speechi restarts when the stage changes, so another
        // hit within a stage doesn't repeat its first line.
        if (shake != 0) {
            dialogue_tree = 2;
            const int e = hp < maxHP / 3 ? 3 : hp < 2 * maxHP / 3 ? 2 : 1;
            if (e != emotion) speechi = 0;
            emotion = e;
        }
    }
    void onAlarm(int n) override {
        if (n == 0) animationState = 0;
    }
    void onDraw() override {}
    void onDrawBegin() override {
        gd::Game& g = game();
        if (g.currentView() != 0) return;
        const int s = g.spriteNumber("sprCactus");
        // Idle frames run from 2 to 7 with emotion 0 to 5; the squash uses 12 and the hold 13.
        const double px = std::round(x), py = std::round(y), body = animationState == 0 ? 2 + emotion : 11 + animationState;
        g.drawSpriteExt(s, 1, px + arm2x, py + arm2y, 3, 3, image_angle, gd::kWhite, image_alpha);
        g.drawSpriteExt(s, body, px, py, 3, 3 + scaling, image_angle, gd::kWhite, image_alpha);
        g.drawSpriteExt(s, 0, px + arm1x, py + arm1y, 3, 3, image_angle, gd::kWhite, image_alpha);
    }

    void onUser(int n) override {
        gd::Game& g = game();
        const int turn = g.globalOr("turn", 0).i();
        const bool afterSpare = g.globalOr("lastAction", "").str() == "Spare?";
        if (n == MonChooseAttack) {
            // Turns 0 and 1 give attack 0, turn 2 gives 1, and turn 3 or later gives 2.
            attack_i = std::clamp(turn, 1, 3) - 1;
        } else if (n == MonFlavour) {
            // The first three turns have fixed lines unless "Spare?" was the last action; after
            // that emotion decides, with 4 and 5 falling through to the manic line.
            if (turn >= 1 && turn < 4 && !afterSpare) write_main_text(flavor.at(turn - 1));
            else if (afterSpare) write_main_text(pool_line("spare_turn"));
            else if (emotion == 0) write_main_text(pool_line("neutral"));
            else if (emotion == 1 || emotion == 2) write_main_text(pool("geno").at(g.irandom(0, 1)));
            else if (emotion == 3) write_main_text(pool("geno").at(2));
            else write_main_text(pool_line("manic"));
        } else if (n == MonSpeak && count == 0) {
            // Must come before speech(), which may put count back to 0 to ask for another bubble;
            // set afterwards, it would cut the turn 3 chain short.
            count = 1;
            say({speech(turn)});
        } else if (n == kSquashEvent) {
            animationState = 1;
            scaling = 0;
            scaleSpeed = 0.2;
            scaleAccel = -0.02;
        } else {
            Monster::onUser(n);
        }
    }

private:
    void set_arms(double ax, double ay) {
        arm1x = ax;
        arm1y = ay;
        arm2x = -ax;
        arm2y = ay;
    }
    // The line of this turn's speech; a line that returns count to 0 opens the next bubble
    // when its own is removed.
    std::string speech(int turn) {
        if (dialogue_tree == 1) {
            if (speechi == 0) {
                speechi = 1;
                return pool("spared").at(0);
            }
            return pool("spared").at(1);
        }
        if (dialogue_tree == 2 && emotion >= 1 && emotion <= 3) {
            const auto& lines = pool("hurt" + std::to_string(emotion));
            // The first line of a stage also sets the attack's strength, so stage 2 brings
            // accuracy 3 and intensity 5 when it is spoken, not when the hit lands. Later calls in
            // the stage return the second line.
            if (speechi == 0) {
                speechi = 1;
                static const double kAccuracy[] = {0, 2, 3, 7}, kIntensity[] = {0, 3, 5, 8};
                accuracy = kAccuracy[emotion];
                intensity = kIntensity[emotion];
                if (emotion == 3) speechi = 2;
                return lines.at(0);
            }
            return lines.at(1);
        }
        if (turn == 1 || turn == 2) return pool("story").at(turn - 1);
        if (turn == 3) {
            const auto& chain = pool("story_turn3");
            if (speechi == 0) {
                emotion = 4;
                speechi = 1;
                count = 0;
                return chain.at(0);
            }
            if (speechi == 1) {
                speechi = 2;
                count = 0;
                return chain.at(1);
            }
            // The last link leaves count at 1, which ends the chain; further calls on this turn
            // repeat this line.
            emotion = 5;
            freq = 8;
            return chain.at(2);
        }
        // Reached by turns after the third, and also by a turn below 1.
        return pool_line("story_later");
    }
};

// The colour band: falls from the box's top and gives the heart the acting monster's mode as it passes.
class BlueSwipe : public gd::Instance {
public:
    static void describe(gd::KindBuilder<BlueSwipe>& b) {
        b.field("fallSPD", &BlueSwipe::fallSPD).field("bandWidth", &BlueSwipe::bandWidth);
    }
    double fallSPD = 10, bandWidth = 0;
    int mode = 0;
    bool passed = false;
    void onCreate() override {
        gd::Game& g = game();
        if (BattleWindowCont* box = battle_box(g)) {
            x = box->xPos;
            y = box->yPos;
            bandWidth = box->width;
        }
        // This copy sets the tint alone. The mode given to the heart is read again from the acting
        // monster when the band passes.
        if (Enemy* m = acting_monster(g)) mode = m->targetState;
        static const gd::Colour kTints[] = {gd::makeColour(255, 0, 0), gd::makeColour(0, 0, 255),
                                            gd::makeColour(255, 255, 0), gd::makeColour(128, 0, 128),
                                            gd::makeColour(0, 128, 0)};
        image_blend = mode >= 0 && mode <= 4 ? kTints[mode] : gd::kWhite;
    }
    void onStep() override {
        gd::Game& g = game();
        y += fallSPD;
        // The reach equals one step of the fall, so a fast band can't jump over the heart: at
        // speed 20 it goes from 30 above to 10 above and counts. Several steps can qualify, and
        // passed lets the first one act.
        if (PlayerHeart* h = player_heart(g); h && !passed && std::abs(y - h->y) <= fallSPD) {
            passed = true;
            if (Enemy* m = acting_monster(g)) h->currentState = m->targetState;
        }
        BattleWindowCont* box = battle_box(g);
        // y is the band's top edge, so it goes on falling until that edge is 300 pixels, its drawn
        // height, below the box.
        if (!box || y > box->yPos + box->height + 300) destroy();
    }
    void onDraw() override {
        gd::Game& g = game();
        if (g.currentView() != 1) return;
        g.drawSpriteStretched(g.spriteNumber("sprBlueSwipe"), 0, x, y, bandWidth, 300, image_blend, 0.5);
    }
};

}  // namespace

void register_sagarcella(gd::Game& game) {
    add_monster_class(game, "Sagarcella", monster_class<Sagarcella>());
    game.addDescribed<BlueSwipe>("BlueSwipe");
    register_sagarcella_attacks(game);
}

}  // namespace gloam
