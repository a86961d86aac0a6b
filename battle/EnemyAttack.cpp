/*
 * Limits bullets to the box's view and lets the plain bullet spin, test for the heart and hurt it
 * through a function called by name.
 */
#include "battle/EnemyAttack.h"

#include "core/core_util.h"

namespace gloam {

void EnemyAttack::onDraw() {
    if (game().currentView() == 1) drawSelf();
}

// An instance without a mask touches nothing.
gd::Instance* EnemyAttack::touching_heart() const {
    gd::Game& g = game();
    if (!hasMask()) return nullptr;
    return g.meetingAt(*this, x, y, "PlayerHeart");
}

void enemyBullet::onCreate() {
    sprite_index = game().spriteNumber("sprBullet");
    image_speed = 0;
}

void enemyBullet::onStep() {
    image_angle += spin;
    if (touching_heart()) {
        call_if(game(), "damage_player", {dmg});
        // Any nonzero pierce keeps the bullet, so damage_player is called again on each step of
        // contact.
        if (pierce == 0) destroy();
    }
}

void EnemyAttack::describe(gd::KindBuilder<EnemyAttack>& b) { b.field("dmg", &EnemyAttack::dmg); }

void enemyBullet::describe(gd::KindBuilder<enemyBullet>& b) {
    b.field("spin", &enemyBullet::spin).field("pierce", &enemyBullet::pierce);
}

void register_enemy_attack(gd::Game& game) {
    game.addDescribed<EnemyAttack>("EnemyAttack");
    game.addDescribed<enemyBullet>("enemyBullet", "EnemyAttack");
}

}  // namespace gloam
