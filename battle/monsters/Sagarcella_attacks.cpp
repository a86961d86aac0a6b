// Sagarcella's attacks: the tumbling cactus block, and the ring of spinning shooters that
// pass the firing of thorns around a shielded heart in a shrunken, raised box.
#include <cmath>

#include "battle/BattleWindowCont.h"
#include "battle/EnemyAttack.h"
#include "battle/PlayerHeart.h"
#include "battle/TurnCont.h"
#include "battle/attack_patterns.h"
#include "battle/battle.h"
#include "battle/battle_util.h"
#include "battle/monsters/bullet_math.h"

namespace gloam {

namespace {

// A rectangle that tumbles over its corners: frame 0 pivots on the bottom-right corner of
// its picture, then top-right, top-left and bottom-left; x, y is the pivot.
class CactusWheel : public EnemyAttack {
public:
    static void describe(gd::KindBuilder<CactusWheel>& b) { b.field("delay", &CactusWheel::delay); }
    double width = 48, height = 60;
    int delay = 0;
    void onCreate() override {
        sprite_index = game().spriteNumber("sprCactusWheel");
        image_speed = 0;
        mask_index = gd::kNoMask;  // it touches by its turned rectangle (below)
    }
    // The rectangle's centre in the room.
    void centre(double& cx, double& cy) const {
        const double W = width * image_xscale, H = height * image_yscale;
        static const double kDx[] = {-0.5, -0.5, 0.5, 0.5}, kDy[] = {-0.5, 0.5, 0.5, -0.5};
        const int f = static_cast<int>(image_index) & 3;
        const double dx = kDx[f] * W, dy = kDy[f] * H, a = rad(image_angle);
        cx = x + dx * std::cos(a) + dy * std::sin(a);
        cy = y - dx * std::sin(a) + dy * std::cos(a);
    }
    void onStep() override {
        gd::Game& g = game();
        if (delay == 0) {
            image_angle -= 5;
            // A quarter turn takes 18 steps, then the block rests for 5. The angle has to start at
            // a multiple of 5, or it would never meet a multiple of 90 and the pivot would never
            // change.
            if (std::fmod(std::abs(image_angle), 90.0) < 1e-9) {
                delay = 5;
                pivot();
            }
        } else {
            --delay;
        }
        // Worked out after the turn and the change of pivot, so the touch test uses this step's
        // position. It runs during the rest as well.
        double cx, cy;
        centre(cx, cy);
        if (PlayerHeart* h = player_heart(g)) {
            const double a = rad(image_angle), vx = h->x - cx, vy = h->y - cy;
            // Turns the heart's offset back into the block's own axes, where the test is a plain
            // rectangle with 6 pixels added on each side: 30 by 36 from the centre at scale 1.
            const double lx = vx * std::cos(a) - vy * std::sin(a), ly = vx * std::sin(a) + vy * std::cos(a);
            if (std::abs(lx) < width * image_xscale / 2 + 6 && std::abs(ly) < height * image_yscale / 2 + 6)
                damage_player(g, 10);
        }
    }
    void onDraw() override {
        if (game().currentView() != 1) return;
        double cx, cy;
        centre(cx, cy);
        game().drawSpriteExt(sprite_index, image_index, cx, cy, image_xscale, image_yscale, image_angle, image_blend,
                             image_alpha);
    }

private:
    // Hands the turn to the next corner without moving the picture. At scale 1 and angle -90, case
    // 1 moves the pivot 60 to the right, and centre() with frame 1 gives the same point as frame 0
    // did before. The order of the cases must match the offsets in centre().
    void pivot() {
        const double a = rad(image_angle), W = width * image_xscale, H = height * image_yscale;
        image_index = (static_cast<int>(image_index) + 1) % 4;
        switch (static_cast<int>(image_index)) {
            case 1: x += -std::sin(a) * H; y += -std::cos(a) * H; break;
            case 2: x += -std::cos(a) * W; y += std::sin(a) * W; break;
            case 3: x += std::sin(a) * H; y += std::cos(a) * H; break;
            default: x += std::cos(a) * W; y += -std::sin(a) * W; break;
        }
        shake_battle_window(game(), 20);
    }
};

class CactusThorn : public EnemyAttack {
public:
    static void describe(gd::KindBuilder<CactusThorn>&) {}
    void onCreate() override {
        sprite_index = game().spriteNumber("sprCactusThorn");
        image_speed = 0;
    }
    void onStep() override {
        gd::Game& g = game();
        PlayerHeart* h = player_heart(g);
        if (!h) return;
        // The shield test comes before the touch test, so a blocked thorn is gone before it can
        // hurt. It blocks within 34 pixels and 20 degrees of the heart's dir: with dir 90, a thorn
        // at 75 is stopped and one at 115 gets through.
        if (point_distance(x, y, h->x, h->y) < 34 &&
            std::abs(angle_difference(point_direction(h->x, h->y, x, y), h->dir)) <= 20) {
            g.playSound("sndInvincible");
            destroy();
            return;
        }
        CactusThorn* nearest = nullptr;
        double best = 1e18;
        for (CactusThorn* t : g.all<CactusThorn>()) {
            const double d = point_distance(t->x, t->y, h->x, h->y);
            // Thorns already destroyed in this step may still be listed, and must not count as
            // nearest.
            if (t->alive() && d < best) {
                best = d;
                nearest = t;
            }
        }
        // Each thorn finds the nearest for itself and marks only itself. The frame is not set
        // back, so a thorn keeps the mark once it has had it.
        if (nearest == this) image_index = 1;
        if (touching_heart()) {
            damage_player(g, 1);
            destroy();
        }
    }
    void onDraw() override {
        if (game().currentView() != 1) return;
        game().drawSpriteExt(sprite_index, image_index, x, y, image_xscale, image_yscale, image_angle, image_blend, 1);
    }
};

// The shooters take turns through alarm 1: the one holding it fires and either sets it again or
// sets it on a chosen shooter. Alarm 0 just wakes a shooter so that it grows and spins.
class CactusThornShooter : public EnemyAttack {
public:
    static void describe(gd::KindBuilder<CactusThornShooter>& b) {
        b.field("rotSPD", &CactusThornShooter::rotSPD).field("active", &CactusThornShooter::active)
            .field("shots", &CactusThornShooter::shots).field("timer", &CactusThornShooter::timer);
    }
    double rotSPD = 15;
    int active = 0, maxDelay = 4, minShots = 5, shots = 0, timer = 0;
    double freq = 10, amp = 5;
    void onCreate() override {
        gd::Game& g = game();
        sprite_index = g.spriteNumber("sprCactusThornShooter");
        image_speed = 0;
        image_xscale = image_yscale = 0;
        const int i = g.count("CactusThornShooter");
        // The count includes this shooter, so they wake 10 steps apart: 10, 20, 30. The first
        // alone gets the firing alarm, at 19 steps; giving it to more would have several firing at
        // once.
        alarm[0] = 10 * i;
        rotSPD = g.irandom(0, 1) ? 15 : -15;
        if (i == 1) alarm[1] = maxDelay + 15;
    }
    void onAlarm(int n) override {
        gd::Game& g = game();
        if (n == 0) {
            active = 1;
            return;
        }
        if (n != 1) return;
        PlayerHeart* h = player_heart(g);
        gd::Instance* sag = g.first("Sagarcella");
        if (h) {
            const double aim = point_direction(x, y, h->x, h->y);
            if (gd::Instance* t = g.create("CactusThorn", x, y)) {
                t->image_angle = aim;
                const double accuracy = sag ? sag->get("accuracy").num() : 1;
                // The flight swings around the aim while the picture keeps pointing along it. A
                // larger accuracy means a wider swing: 1 gives up to 5 degrees either way, 7 up to
                // 35.
                t->motionSet(aim + std::sin(rad(freq * timer)) * amp * accuracy, 5);
            }
        }
        ++shots;
        // After at least five shots there is a one in three chance per shot to pass the firing on.
        // The shooter may draw itself, and then starts a new count after the longer pause of 7 to
        // 12 steps.
        if (shots >= minShots && g.irandom(0, 2) == 0) {
            auto all = g.all("CactusThornShooter");
            auto* next = dynamic_cast<CactusThornShooter*>(g.choose(all));
            if (next) {
                next->shots = 0;
                next->alarm[1] = maxDelay + 3 + g.irandom(0, 5);
            }
        } else {
            alarm[1] = maxDelay;
        }
    }
    void onStep() override {
        if (active != 1) return;
        if (image_xscale < 1) image_xscale = image_yscale = std::min(1.0, image_xscale + 0.1);
        // The 10 repeats the value of freq, so timer covers one sine cycle, 0 to 35. A change of
        // freq needs the same change here.
        timer = (timer + 1) * 10 >= 360 ? 0 : timer + 1;
        image_angle += rotSPD;
    }
    void onDraw() override {
        if (game().currentView() != 1) return;
        game().drawSpriteExt(sprite_index, 0, x, y, image_xscale, image_yscale, image_angle, image_blend, 1);
    }
};

// The battle mist: a drifting haze over the box while the thorns fly.
class BattleMist : public gd::Instance {
public:
    static void describe(gd::KindBuilder<BattleMist>&) {}
    double alpha = 0;
    int ending = 0;
    void onStep() override {
        // The haze reaches its ceiling of 0.35 in about 12 steps and, once user event 0 has set
        // ending, fades in about 7 and removes itself.
        alpha = ending ? alpha - 0.05 : std::min(0.35, alpha + 0.03);
        if (ending && alpha <= 0) destroy();
    }
    void onUser(int n) override {
        if (n == 0) ending = 1;
    }
    void onDraw() override {
        gd::Game& g = game();
        if (g.currentView() != 1) return;
        const gd::View& v = g.view(1);
        const double t = static_cast<double>(g.frame());
        g.setAlpha(alpha);
        g.setColour(gd::makeColour(120, 200, 140));
        for (int k = 0; k < 4; ++k) {
            // Each bar falls faster than the one before, from 0.7 to 2.8 pixels a frame. The extra
            // 40 and the shift of 20 make it wrap while outside the view.
            const double oy = std::fmod(t * (1 + k) * 0.7, v.h + 40) - 20;
            g.drawRect(v.x, v.y + oy, v.x + v.w, v.y + oy + 10, false);
        }
        // Alpha and colour belong to the game's drawing state, so they are put back for whatever
        // is drawn next.
        g.setAlpha(1);
        g.setColour(gd::kWhite);
    }
};

// Gives box and heart the same vertical speed so that they travel together; a negative amount goes
// up. The speed stays until another call, which is why the moments that end a move pass 0.
void drift(gd::Game& g, double amount) {
    if (BattleWindowCont* box = battle_box(g)) box->ySPD = box->yChange = amount;
    if (PlayerHeart* h = player_heart(g)) h->vspeed = amount;
}

}  // namespace

void register_sagarcella_attacks(gd::Game& game) {
    game.addDescribed<CactusWheel>("CactusWheel", "EnemyAttack");
    game.addDescribed<CactusThorn>("CactusThorn", "EnemyAttack");
    game.addDescribed<CactusThornShooter>("CactusThornShooter", "EnemyAttack");
    game.addDescribed<BattleMist>("BattleMist");
    // sagarcella_attack_3, moment 0: the shield check through Sagarcella's own switch, or the rise.
    add_moment_action(game, "sagarcella_rise", [](gd::Game& g, gd::Instance& self, const PatternMoment&) {
        PlayerHeart* h = player_heart(g);
        // A heart in another mode gets no rise: targetState, which BlueSwipe hands to the heart,
        // is set to the shield and a different pattern starts. With no heart at all the rise goes
        // ahead.
        if (h && h->currentState != ModeShield) {
            h->active = 0;
            self.set("targetState", ModeShield);
            pattern_start(g, self, 23);
            return;
        }
        drift(g, -10);
        g.create("BattleMist");
    });
    // Moment 1: the box stops; `intensity` shooters on the ring 150 pixels around the heart.
    add_moment_action(game, "sagarcella_ring", [](gd::Game& g, gd::Instance& self, const PatternMoment&) {
        drift(g, 0);
        PlayerHeart* h = player_heart(g);
        if (!h) return;
        const int n = self.get("intensity").i();
        for (int k = 0; k < n; ++k) {
            double px = 0, py = 0;
            bool taken = true;
            // Eight places, 45 degrees apart, are drawn at random until a free one turns up. After
            // 51 failed draws the shooter is left out; with seven places taken that happens about
            // once in 900 tries.
            for (int draw = 0; draw < 51 && taken; ++draw) {
                const double a = rad(45 * g.irandom(0, 7));
                px = std::round(h->x + std::cos(a) * 150);
                py = std::round(h->y + std::sin(a) * 150);
                taken = false;
                for (gd::Instance* s : g.all("CactusThornShooter"))
                    if (std::abs(s->x - px) < 0.5 && std::abs(s->y - py) < 0.5) taken = true;
            }
            if (!taken) g.create("CactusThornShooter", px, py);
        }
    });
    add_moment_action(game, "sagarcella_lower", [](gd::Game& g, gd::Instance&, const PatternMoment&) {
        // The reverse of the rise's -10, so the box comes back to its height if both moves last
        // equally long.
        drift(g, 10);
        g.destroyAll("CactusThornShooter");
        g.destroyAll("CactusThorn");
    });
    add_moment_action(game, "sagarcella_end", [](gd::Game& g, gd::Instance& self, const PatternMoment&) {
        drift(g, 0);
        pattern_stop(g, self);
        if (TurnCont* t = turn_cont(g)) t->perform(0);
        // User event 0 starts the mist's fade; the mist destroys itself when it is done.
        g.performAll("BattleMist", 0);
    });
    add_moment_action(game, "user", [](gd::Game& g, gd::Instance& self, const PatternMoment& m) {
        // The moment's argument is the number of the user event raised on the acting monster, as
        // with Sagarcella's squash event.
        g.perform(&self, m.arg.i());
    });
}

}  // namespace gloam
