/*
 * Turns the moments of a duel pattern into bullets and lets each bullet move and hurt by itself. A
 * pvp_spawn moment carries a JSON row; pvp_spawn creates the bullets, gives them the opponent's
 * published damage and then applies the row's own fields. From there each bullet's onStep moves it
 * and tests the heart, and a hit goes out through the damage_player script. The advanceTurnPVP
 * moment ends the pattern and hands over to the turn step.
 */
#include "battle/pvp_bullets.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "battle/PlayerMenuCont.h"
#include "battle/attack_patterns.h"
#include "battle/pvp.h"
#include "core/core_util.h"

namespace gloam {

namespace {

constexpr gd::Colour kLime = 65280;
constexpr double kPi = 3.14159265358979323846;

// A damage of zero makes no call, so a touch by such a bullet leaves damage_player unrun.
void hurt(gd::Game& g, double n) {
    if (n != 0) call_if(g, "damage_player", {n});
}

// The bullet is not destroyed here, so the call repeats on each step in which touching_heart is
// true.
void hurt_on_touch(EnemyAttack& b) {
    if (b.touching_heart()) hurt(b.game(), b.dmg);
}

// Bullets without a picture of their own: a small round shape in the pattern's colour.
void round_shape(gd::Instance& b, gd::Colour tint) {
    b.sprite_index = b.game().spriteNumber("sprBubble");
    b.image_speed = 0;
    b.image_blend = tint;
}

// Takes a plain number or a two-element array. A shorter array or another type makes the JSON
// library throw.
double from_range(gd::Game& g, const nlohmann::json& v) {
    if (v.is_array()) return g.random(v.at(0).get<double>(), v.at(1).get<double>());
    return v.get<double>();
}

// A duel pattern's bullets: kind, count, x and y (a number or a [from, to) range drawn per
// bullet), the step dx between them and fields set after creation (numbers, ranges, or
// sprite names). Each gets the attacker's damage unless the row sets `dmg` or `noDamage`.
void pvp_spawn(gd::Game& g, gd::Instance&, const PatternMoment& m) {
    // With exceptions turned off, text that does not parse gives a discarded value, which is not
    // an object, and the moment then spawns nothing.
    const nlohmann::json row = nlohmann::json::parse(m.arg.str(), nullptr, false);
    if (!row.is_object()) return;
    const std::string kind = row.value("kind", "");
    if (!g.kind(kind)) return;
    const int count = row.value("count", 1);
    const double dx = row.value("dx", 0.0);
    const bool damage = !row.value("noDamage", false);
    // Read once per moment, so the bullets of one row share the same damage even if the published
    // value changes later.
    const double dmg = pvp_last_damage(g);
    for (int k = 0; k < count; ++k) {
        // The step is added after the draw: x 400 with dx 30 and count 3 gives 400, 430 and 460,
        // while a range for x scatters each bullet around its own step.
        const double x = from_range(g, row.at("x")) + dx * k, y = from_range(g, row.at("y"));
        gd::Instance* b = g.create(kind, x, y);
        if (!b || !b->alive()) continue;
        // Set before the row's fields, so that a `dmg` among them wins. Both come after onCreate
        // and therefore replace the values a bullet gave itself there.
        if (damage) b->set("dmg", dmg);
        if (!row.contains("fields")) continue;
        for (const auto& [name, v] : row.at("fields").items()) {
            // Any string is looked up as a sprite name, so a field that needs text cannot be set
            // from a row.
            if (v.is_string()) b->set(name, g.spriteNumber(v.get<std::string>()));
            else b->set(name, from_range(g, v));
        }
    }
}

}  // namespace

void scrPVPHeal(gd::Game& g) {
    // The spread in x also spreads the arrival: at 5 pixels a frame, a pickup from -300 comes 110
    // frames after one from 250.
    for (int k = 0; k < 5; ++k) g.create<healAttack>(g.random(-300, 250), g.random(260, 370));
}

void stickAttack::onCreate() {
    sprite_index = game().spriteNumber("sprBones2");
    image_speed = 0;
}

void stickAttack::onStep() {
    // Set again on each step, so a speed given by the pattern does not last.
    hspeed = -5;
    hurt_on_touch(*this);
}

void fireAttack::onCreate() { round_shape(*this, gd::makeColour(255, 128, 0)); }

void fireAttack::onStep() {
    // A negative `spd` moves it right.
    x -= spd;
    hurt_on_touch(*this);
}

// Replaces only the look; movement and damage come from fireAttack::onStep.
void boneAttack::onCreate() {
    sprite_index = game().spriteNumber("sprBones2");
    image_speed = 0;
}

void knifeAttack::onCreate() { face(); }

// The upper knife (top 1) faces and moves left, the lower one right.
void knifeAttack::face() {
    gd::Game& g = game();
    sprite_index = g.spriteNumber(top == 1 ? "sprYorrelKnife2" : "sprYorrelKnife");
    image_speed = 0;
    image_xscale = top == 1 ? 1 : -1;
}

void knifeAttack::onStep() {
    gd::Game& g = game();
    // Repeated on each step because a pattern sets `top` after onCreate has already chosen a
    // sprite for the default.
    face();
    // Covers a tenth of the remaining height per step: from y 190 it moves 10, then 9, then 8.1,
    // slowing down without passing 290.
    y += (290 - y) / 10;
    x += top == 1 ? -spd : spd;
    // Half the damage, halves rounded up: 1 hurts by 1, 2 by 1, 3 by 2, 4 by 2.
    if (touching_heart()) hurt(g, std::round(dmg / 2));
}

void axeAttack::onCreate() {
    sprite_index = game().spriteNumber("sprHorrorTuvrisAttack1");
    image_speed = 0;
    // `spd` is the speed in use and drops to zero during a stop, while `spd_1` carries the base
    // for the next sweep. A pattern that sets only `spd` changes the first sweep alone.
    spd = spd_1 = 5;
    state = 0;
    alarm[0] = 90;
}

void axeAttack::onStep() {
    if (state == 0) {
        x -= spd;
        image_xscale = -1;
    } else {
        x += spd;
        image_xscale = 1;
    }
    hurt_on_touch(*this);
}

// The two alarms start each other, so sweeps and stops alternate until the bullet is removed. The
// first sweep lasts 90 frames, later ones 50, and each stop 60.
void axeAttack::onAlarm(int n) {
    if (n == 0) {
        spd = 0;
        alarm[1] = 60;
    } else if (n == 1) {
        alarm[0] = 50;
        spd = spd_1 + 0.8;
        // Both lines add 0.8, so the sweeps run at 5, 5.8, 7.4 and 9.0: the first gain is 0.8 and
        // each later one 1.6.
        spd_1 = spd + 0.8;
        game().playSound("sndEncounter_2");
        state = state == 0 ? 1 : 0;
    }
}

void nullAttack::onCreate() {
    round_shape(*this, gd::makeColour(96, 0, 160));
    spd = 4;
    // The first step counts to 38, beyond the stop at 37, so the bullet stands for 33 steps before
    // its first restart.
    aim = 37;
    maxaim = 70;
}

void nullAttack::onStep() {
    gd::Game& g = game();
    ++aim;
    if (aim == 20) {
        // The height difference is negated because y grows down the screen. If there is no heart,
        // the bullet stays where it is for this round.
        if (gd::Instance* heart = first_of(g, "PlayerHeart"))
            motionSet(std::atan2(-(heart->y - y), heart->x - x) * 180 / kPi, spd);
    } else if (aim == 37) {
        setSpeed(0);
    }
    if (aim >= maxaim) {
        const int restart[] = {0, 10, 15};
        // The random start varies the wait before the next dart: 20, 10 or 5 steps. The dart
        // itself lasts 17 steps, from 20 to 37.
        aim = restart[g.irandom(0, 2)];
        maxaim = 65;
    }
    hurt_on_touch(*this);
}

void petalAttack::onCreate() { round_shape(*this, gd::makeColour(255, 160, 200)); }

// Petals hurt by the bullets' default of 1: the pattern sets no damage of its own.
void petalAttack::onStep() { hurt_on_touch(*this); }

void healAttack::onCreate() {
    sprite_index = game().spriteNumber("sprHeartMenu");
    image_speed = 0;
    image_blend = kLime;
}

void healAttack::onStep() {
    gd::Game& g = game();
    hspeed = 5;
    image_angle += 4;
    if (!touching_heart()) return;
    g.playSound("sndHeal");
    // The clamp keeps hp from passing maxHP: 19 of 20 becomes 20, and 20 stays 20. Without a menu
    // the pickup still sounds and goes, but nothing is healed.
    if (PlayerMenuCont* menu = menu_cont(g)) menu->hp = std::clamp(menu->hp + 1, 0.0, menu->maxHP);
    destroy();
}

void fireAttack::describe(gd::KindBuilder<fireAttack>& b) { b.field("spd", &fireAttack::spd); }

void boneAttack::describe(gd::KindBuilder<boneAttack>& b) {
    // The inherited member has the type of a fireAttack member, so it is converted to fit the
    // builder for boneAttack.
    b.field("spd", static_cast<double boneAttack::*>(&fireAttack::spd));
}

void knifeAttack::describe(gd::KindBuilder<knifeAttack>& b) {
    b.field("top", &knifeAttack::top).field("spd", &knifeAttack::spd);
}

void axeAttack::describe(gd::KindBuilder<axeAttack>& b) {
    b.field("spd", &axeAttack::spd).field("spd_1", &axeAttack::spd_1).field("state", &axeAttack::state);
}

void nullAttack::describe(gd::KindBuilder<nullAttack>& b) {
    b.field("spd", &nullAttack::spd).field("aim", &nullAttack::aim).field("maxaim", &nullAttack::maxaim);
}

void register_pvp_bullets(gd::Game& game) {
    game.addKind<stickAttack>("stickAttack", "EnemyAttack");
    // The monsters' fire bullet is the same one; whichever registers first serves both.
    if (!game.kind("fireAttack")) game.addDescribed<fireAttack>("fireAttack", "EnemyAttack");
    game.addDescribed<boneAttack>("boneAttack", "EnemyAttack");
    game.addDescribed<knifeAttack>("knifeAttack", "EnemyAttack");
    game.addDescribed<axeAttack>("axeAttack", "EnemyAttack");
    game.addDescribed<nullAttack>("nullAttack", "EnemyAttack");
    game.addKind<petalAttack>("petalAttack", "EnemyAttack");
    game.addKind<healAttack>("healAttack", "EnemyAttack");
    add_moment_action(game, "pvp_heal", [](gd::Game& g, gd::Instance&, const PatternMoment&) { scrPVPHeal(g); });
    add_moment_action(game, "pvp_spawn", pvp_spawn);
    add_moment_action(game, "advanceTurnPVP", [](gd::Game& g, gd::Instance& self, const PatternMoment&) {
        // Stops the pattern before the turn step, the same order pvp_turn_received uses when it
        // cuts an attack short.
        pattern_stop(g, self);
        advanceTurnPVP(g);
    });
}

}  // namespace gloam
