/*
 * Plays the player's side of a fight as timed moments. At setup register_player_patterns binds
 * action names to handlers, each with a fixed moment number. Later run_battle_pattern starts a
 * sequence on an instance, and the registry calls the handlers back with that instance as self.
 * Handlers check what self is, so a pattern started on the wrong kind of instance does nothing
 * where the type matters.
 */
#include "battle/battle_patterns.h"

#include "battle/EnemyHealthBar.h"
#include "battle/HeartGib.h"
#include "battle/PlayerAttackCont.h"
#include "battle/PlayerHeart.h"
#include "battle/PlayerMenuCont.h"
#include "battle/attack_patterns.h"
#include "battle/battle_texts.h"

namespace gloam {

void run_battle_pattern(gd::Game& game, gd::Instance& self, std::string_view name) {
    // An unknown name gives -1 and starts nothing, so a run already going on self is left alone.
    const int number = name == "enemy_take_damage" ? pattern::enemy_take_damage
                       : name == "flee"            ? pattern::flee
                       : name == "player_death"    ? pattern::player_death
                                                   : -1;
    if (number >= 0) pattern_start(game, self, number);
}

void enemy_take_damage_moment(gd::Game& g, gd::Instance& self, int moment) {
    auto* seq = dynamic_cast<PlayerAttackCont*>(&self);
    if (!seq) return;
    gd::Instance* target = g.find(seq->target);
    const bool duel = in_duel_room(g);
    if (moment == 0) {
        if (duel || !target) return;
        g.playSound("sndAttackSwing");
        const gd::SpriteInfo* own = seq->spriteInfo();
        g.create("Slice", target->x, target->y - (own ? own->originY : 0));
        return;
    }
    // In a duel the hit is only published; the bar, the shake and the HP loss belong to monsters.
    if (duel) {
        battle_publish(g, "lastDamage", seq->damage);
    } else if (target) {
        target->set("shake", 40);
        auto* bar = g.create<EnemyHealthBar>(target->x, target->y);
        const double startHP = target->get("hp").num();
        double newHP = startHP - seq->damage;
        target->set("hp", newHP);
        // Any hit finishes a monster that can be spared. newHP follows, so the bar drains to empty
        // as well.
        if (target->get("sparable").num() == 1) {
            target->set("hp", 0);
            newHP = 0;
        }
        if (bar) {
            bar->target = target->id();
            bar->maxHP = target->get("maxHP").num();
            bar->startHP = startHP;
            bar->newHP = newHP;
            bar->hp_i = startHP;
            // The whole loss is spread over 15 parts: 30 HP hit for 6 drains 0.4 at a time, while
            // a sparable monster with 30 HP drains 2.
            bar->drainSPD = (startHP - newHP) / 15;
        }
    }
    // Comes after the bar is filled in: 10 HP hit for 25 leaves the bar aiming at -15 and the
    // monster at 0.
    if (target && target->get("hp").num() < 0) target->set("hp", 0);
}

void player_death_moment(gd::Game& g, gd::Instance& self, int moment) {
    (void)self;
    if (moment == 0) {
        PlayerHeart* heart = player_heart(g);
        // Place and tint are copied before the heart is destroyed below. Without a heart the
        // shards start at (320, 240) in red.
        const double hx = heart ? heart->x : 320, hy = heart ? heart->y : 240;
        const gd::Colour tint = heart ? heart->image_blend : gd::kRed;
        for (int k = 0; k < 5; ++k)
            if (auto* gib = g.create<HeartGib>(hx, hy)) gib->image_blend = tint;
        g.playSound("sndPlayerDeath2");
        if (heart) heart->destroy();
        return;
    }
    g.create("GameOver");
}

void register_player_patterns(gd::Game& game) {
    auto moment = [&game](const char* name, void (*fn)(gd::Game&, gd::Instance&, int), int n) {
        // fn and n are captured by value because the stored action outlives this function's
        // locals.
        add_moment_action(game, name, [fn, n](gd::Game& g, gd::Instance& self, const PatternMoment&) { fn(g, self, n); });
    };
    moment("take_damage_slash", enemy_take_damage_moment, 0);
    moment("take_damage_hit", enemy_take_damage_moment, 1);
    moment("death_shards", player_death_moment, 0);
    moment("death_game_over", player_death_moment, 1);
    auto flee = [](gd::Game&, gd::Instance& self, int n) {
        if (auto* menu = dynamic_cast<PlayerMenuCont*>(&self)) menu->flee_step(n);
    };
    // A mode switch shows: the ripple grows from the heart once it is active again.
    add_moment_action(game, "ripple", [](gd::Game& g, gd::Instance&, const PatternMoment&) {
        if (PlayerHeart* heart = player_heart(g)) {
            heart->ripple = 1;
            heart->rippleAlpha = 0.8;
            heart->rippleScale = 1;
        }
    });
    moment("flee_escape", flee, 0);
    moment("flee_leave", flee, 1);
}

}  // namespace gloam
