/*
 * Runs the heart through a frame: the begin step sets tint and mask and checks the menu's HP for
 * death, the step moves the heart and keeps it inside the box, and the draw events show it with
 * its shield and ripple. `active` separates the menu cursor, placed from outside, from the heart
 * moved by the keys. In a duel the opponent's pvpState decides whether the heart is a ghost
 * without a mask. Death clears `alive` and `active`, which ends blinking and movement.
 */
#include "battle/PlayerHeart.h"

#include <algorithm>
#include <cmath>

#include "battle/PlayerMenuCont.h"
#include "battle/battle_patterns.h"
#include "battle/battle_texts.h"
#include "core/GlobalCont.h"
#include "core/KeyCont.h"
#include "core/core_util.h"

namespace gloam {

namespace {

// What the death freezes; GlobalCont and KeyCont run on.
constexpr const char* kFrozenByDeath[] = {"PlayerMenuCont", "PlayerActCont", "PlayerItemCont", "BattleWindowCont",
                                          "Grid", "VictoryObject", "Enemy", "EnemyAttack"};

}  // namespace

PlayerHeart* player_heart(gd::Game& game) { return game.first<PlayerHeart>(); }

void PlayerHeart::onCreate() {
    gd::Game& g = game();
    sprite_index = g.spriteNumber("sprHeart");
    mask_index = g.spriteNumber("sprHeartMask");
    image_speed = 0;
    image_index = 0;
    depth = -100;
    lastX_ = x;
    lastY_ = y;
}

gd::Colour PlayerHeart::modeColour(int mode) const {
    switch (mode) {
        case ModeGravity: return gd::makeColour(0, 0, 255);
        case ModeYellow: return gd::makeColour(255, 255, 0);
        case ModePurple: return gd::makeColour(128, 0, 128);
        case ModeShield: return gd::makeColour(0, 128, 0);
        case ModeBounce: return gd::makeColour(255, 160, 64);
        default: break;
    }
    // Reached by ModeFree and by unlisted modes; without an avatar the tint is white.
    gd::Instance* p = find_player(game());
    return p ? static_cast<gd::Colour>(p->get("NameColor").num()) : gd::kWhite;
}

void PlayerHeart::onBeginStep() {
    if (alive != 1) return;
    gd::Game& g = game();
    image_blend = modeColour(currentState);
    // A ghost heart in a duel must keep the kNoMask set by onStep, so the mask is left alone then.
    if (PVPactive == 0 || !in_duel_room(g))
        mask_index = g.spriteNumber(currentState == ModeShield ? "sprGreenMask" : "sprHeartMask");
    PlayerMenuCont* menu = menu_cont(g);
    if (menu && menu->hp <= 0) startDeath();
}

// Runs once, because onBeginStep stops testing when alive is 0. The menu is frozen too, yet
// onDrawGui still needs its HP, which menu_cont finds through the saved id. The heart is made
// visible because menu choices hide it.
void PlayerHeart::startDeath() {
    gd::Game& g = game();
    g.stopAllSounds();
    g.playSound("sndPlayerDeath");
    image_index = 1;
    for (const char* k : kFrozenByDeath)
        if (g.kind(k)) g.deactivateKind(k);
    visible = true;
    if (GlobalCont* gc = global_cont(g)) run_battle_pattern(g, *gc, "player_death");
    active = 0;
    alive = 0;
}

void PlayerHeart::onStep() {
    gd::Game& g = game();
    if (in_duel_room(g)) {
        battle_publish(g, "soul_active", active);
        battle_publish(g, "pvp_active", PVPactive);
        if (gd::Instance* opp = first_of(g, "PlayerEnemy")) {
            if (opp->get("pvpState").num() == 0) {
                PVPactive = 1;
                mask_index = gd::kNoMask;
            } else {
                PVPactive = 0;
                mask_index = g.spriteNumber("sprHeartMask");
            }
        }
    }
    // While inactive, the last position follows the heart, so earlier cursor placement does not
    // count as movement, and no falling speed is carried into the next turn.
    if (active == 0) {
        ySPD = 0;
        lastX_ = x;
        lastY_ = y;
        return;
    }
    move();
    const int dx = (key_state(g, InputAction::right) != KeyIdle) - (key_state(g, InputAction::left) != KeyIdle);
    const int dy = (key_state(g, InputAction::down) != KeyIdle) - (key_state(g, InputAction::up) != KeyIdle);
    if (dx != 0 || dy != 0) {
        // Screen y grows downwards, so dy is negated: up gives 90, down gives -90 and becomes 270.
        // Without a direction, dir keeps its last value.
        double a = std::atan2(-static_cast<double>(dy), static_cast<double>(dx)) * 180.0 / M_PI;
        dir = a < 0 ? a + 360 : a;
    }
    BoxArea box;
    // std::clamp needs low <= high. A box 10 wide at x 100 would give 108 and 102; std::max raises
    // the second to 108.
    if (box_area(g, box)) {
        x = std::clamp(x, box.x + 8, std::max(box.x + 8, box.x + box.w - 8));
        y = std::clamp(y, box.y + 8, std::max(box.y + 8, box.y + box.h - 8));
    }
    // Compared after the clamp, so pushing against a wall is not moving.
    moving = (x != lastX_ || y != lastY_) ? 1 : 0;
    lastX_ = x;
    lastY_ = y;
    if (ripple == 1) {
        // Takes about 16 steps from alpha 0.8, growing to about 2.6, then restores the start
        // values for the next ripple.
        rippleAlpha -= 0.05;
        rippleScale += 0.1;
        if (rippleAlpha <= 1e-9) {
            ripple = 0;
            rippleAlpha = 0.8;
            rippleScale = 1;
        }
    }
}

void PlayerHeart::move() {
    gd::Game& g = game();
    const double step = key_state(g, InputAction::secondary) == KeyHeld ? spd / 2 : spd;
    const bool up = key_down(g, InputAction::up), down = key_down(g, InputAction::down);
    const bool left = key_down(g, InputAction::left), right = key_down(g, InputAction::right);
    switch (currentState) {
        case ModeFree:
            if (up) y -= step;
            if (down) y += step;
            if (left) x -= step;
            if (right) x += step;
            break;
        case ModeGravity:
        case ModeBounce: {
            y += ySPD;
            ySPD += grav;
            // Releasing up cuts the rise: -8 becomes -7.5 by gravity, then -3, so a short press
            // gives a low jump. Bounce mode keeps its full arc.
            if (currentState == ModeGravity && ySPD < 0 && key_state(g, InputAction::up) == KeyIdle) ySPD *= 0.4;
            BoxArea box;
            // The floor is met by the heart's lower edge, 8 below its centre. Bounce relaunches by
            // itself, gravity only while up is down; otherwise the heart rests with zero speed.
            if (box_area(g, box) && y + 8 >= box.y + box.h) {
                y = box.y + box.h - 8;
                ySPD = 0;
                if (currentState == ModeBounce || up) ySPD = -jumpPOW;
            }
            if (left) x -= step;
            if (right) x += step;
            break;
        }
        default: break;  // yellow, purple and shield stand still
    }
}

// The alarm fires after 1 frame and then every 2, so 1 + 16 * 2 = 33. Starting from full alpha,
// sixteen toggles end at full alpha again.
void PlayerHeart::startBlinking() {
    state = 1;
    bleeps = 16;
    alarm[0] = 1;
}

void PlayerHeart::onAlarm(int n) {
    if (n != 0 || alive != 1) return;
    if (bleeps > 0) {
        --bleeps;
        image_alpha = image_alpha < 1 ? 1 : 0.5;
        alarm[0] = 2;
    } else {
        state = 0;
    }
}

void PlayerHeart::drawHeartImage(double scale, double alpha, bool rippleImage) {
    gd::Game& g = game();
    gd::Instance* p = find_player(g);
    // A monster soul is drawn upside down and shows its blinking; a human soul never fades.
    const bool monsterSoul = p && p->get("skin_soul_type").num() == 0;
    g.drawSpriteExt(sprite_index, image_index, x, y, scale, scale, monsterSoul ? 180 : 0, image_blend,
                    monsterSoul || rippleImage ? alpha : 1);
}

void PlayerHeart::onDraw() {
    gd::Game& g = game();
    // An inactive heart, the menu cursor, skips both tests and is drawn whatever the view.
    if (active == 1) {
        if (PVPactive == 1) return;  // an active ghost is not drawn
        if (g.currentView() != 1) return;
    }
    drawHeartImage(1, image_alpha, false);
    if (currentState == ModeShield && active == 1) {
        g.drawSpriteExt(g.spriteNumber("sprHeartCircle"), 0, x, y, 1, 1, 0, gd::kWhite, 1);
        g.drawSpriteExt(g.spriteNumber("sprHeartShield"), 0, x, y, 1, 1, dir, gd::kWhite, image_alpha);
    }
    if (ripple == 1) drawHeartImage(rippleScale, rippleAlpha, true);
}

void PlayerHeart::onDrawGui() {
    gd::Game& g = game();
    PlayerMenuCont* menu = menu_cont(g);
    if (!menu || menu->hp > 0) return;
    const gd::Colour c = g.colour();
    g.setColour(gd::kBlack);
    g.drawRect(-10, -10, g.overlayWidth() + 10, g.overlayHeight() + 10, false);
    g.setColour(c);
    g.drawSpriteExt(sprite_index, image_index, x, y, 1, 1, 0, image_blend, 1);
}

void PlayerHeart::onDestroy() { destroy_all_of(game(), "EnemyAttack"); }

void PlayerHeart::describe(gd::KindBuilder<PlayerHeart>& b) {
    b.field("currentState", &PlayerHeart::currentState)
        .field("width", &PlayerHeart::width)
        .field("height", &PlayerHeart::height)
        .field("spd", &PlayerHeart::spd)
        .field("state", &PlayerHeart::state)
        .field("bleeps", &PlayerHeart::bleeps)
        .field("active", &PlayerHeart::active)
        .field("PVPactive", &PlayerHeart::PVPactive)
        .field("alive", &PlayerHeart::alive)
        .field("ySPD", &PlayerHeart::ySPD)
        .field("grav", &PlayerHeart::grav)
        .field("jumpPOW", &PlayerHeart::jumpPOW)
        .field("dir", &PlayerHeart::dir)
        .field("moving", &PlayerHeart::moving)
        .field("ripple", &PlayerHeart::ripple)
        .field("rippleAlpha", &PlayerHeart::rippleAlpha)
        .field("rippleScale", &PlayerHeart::rippleScale);
}

}  // namespace gloam
