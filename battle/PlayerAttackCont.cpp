/*
 * Runs one FIGHT from the bar's appearance to its fade. An alarm sends the cursor, and the step
 * waits until it is gone and then reads the damage. A hit holds in state 2, which outside a duel
 * the health bar ends by setting 1; a miss goes to 1 at once.
 */
#include "battle/PlayerAttackCont.h"

#include "battle/PlayerAttack.h"
#include "battle/PlayerAttackGhost.h"
#include "battle/battle_patterns.h"
#include "battle/battle_texts.h"
#include "battle/TurnCont.h"
#include "core/core_util.h"

namespace gloam {

void PlayerAttackCont::onCreate() {
    gd::Game& g = game();
    destroy_all_of(g, "PlayerAttack");
    destroy_all_of(g, "PlayerAttackGhost");
    sprite_index = g.spriteNumber("sprAttackBar");
    image_speed = 0;
    depth = -20;
    state = 0;
    ammo = 1;
    damage = 0;
    pow = 20;
    alarm[0] = 10;
}

void PlayerAttackCont::onAlarm(int n) {
    if (n != 0 || ammo <= 0) return;
    if (auto* c = game().create<PlayerAttack>(20, 321)) {
        // Target and pow are read only now, so the creator can still set them during the 10 frames
        // before.
        c->target = target;
        c->pow = pow;
        c->owner = id();
    }
    ammo = 0;
    alarm[0] = attack_speed;
}

void PlayerAttackCont::onStep() {
    gd::Game& g = game();
    const bool duel = in_duel_room(g);
    if (duel)
        if (gd::Instance* opp = first_of(g, "PlayerEnemy")) opp->set("sparable", 0);
    // The ammo test keeps the wait before the cursor appears from counting as a miss.
    if (state == 0 && ammo == 0 && !any_of(g, "PlayerAttack")) {
        if (damage > 0) {
            state = 2;
            g.global("lastAction") = "fight";
            g.global("lastDamage") = damage;
            run_battle_pattern(g, *this, "enemy_take_damage");
        } else {
            g.global("lastAction") = "miss";
            state = 1;
            destroy_all_of(g, "PlayerAttackGhost");
            if (!duel) g.performAll("TurnCont", 0);
            battle_publish(g, "lastDamage", 1);
        }
    }
    // Fades the bar over 20 steps. In a duel the turn advances only after that.
    if (state == 1) {
        image_xscale += (0 - image_xscale) / 10;
        image_alpha -= 0.05;
        if (image_alpha < 0.01) {
            destroy();
            if (duel) advanceTurn(g);
        }
    }
}

void PlayerAttackCont::describe(gd::KindBuilder<PlayerAttackCont>& b) {
    b.field("state", &PlayerAttackCont::state)
        .field("ammo", &PlayerAttackCont::ammo)
        .field("attack_speed", &PlayerAttackCont::attack_speed)
        .field("pow", &PlayerAttackCont::pow)
        .field("damage", &PlayerAttackCont::damage)
        .field("target", &PlayerAttackCont::target);
}

}  // namespace gloam
