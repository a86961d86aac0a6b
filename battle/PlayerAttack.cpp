/*
 * Moves the cursor and turns a press into damage for the owning sequence, which acts on the sum
 * once no cursor is left.
 */
#include "battle/PlayerAttack.h"

#include <cmath>

#include "battle/PlayerAttackCont.h"
#include "battle/PlayerAttackGhost.h"
#include "battle/battle_texts.h"
#include "core/KeyCont.h"

namespace gloam {

void PlayerAttack::onCreate() {
    sprite_index = game().spriteNumber("sprAttackCursor");
    image_speed = 0;
    depth = -30;
}

void PlayerAttack::onStep() {
    gd::Game& g = game();
    x += moveSPD;
    if (key_pressed(g, InputAction::primary)) {
        // The factor is 1 at x 320 and falls evenly to 0 at 0 and 640. At x 160 with pow 20 it
        // gives 10, which becomes 14 at level 1 with petlevel 0, or 2 in a duel.
        const double f = 1 - std::fabs(x - 320) / 320;
        if (f * pow > 1) {
            if (auto* seq = dynamic_cast<PlayerAttackCont*>(g.find(owner))) {
                if (in_duel_room(g)) {
                    seq->damage += std::ceil(f * pow / 6);
                } else {
                    const double petlevel = g.globalOr("petlevel", 0).num();
                    const double level = g.globalOr("Level", 1).num();
                    seq->damage += std::round(std::ceil(f * pow) + 2 + 0.5 * petlevel + 2 * level);
                }
            }
        }
        destroy();
        if (auto* ghost = g.create<PlayerAttackGhost>(x, y)) ghost->owner = owner;
    }
    if (x > 600) {
        gd::Instance* t = g.find(target);
        g.create("Miss", t ? t->x : x, t ? t->y : y);
        // A press in this same step may already have destroyed the cursor.
        if (alive()) destroy();
    }
}

void PlayerAttack::describe(gd::KindBuilder<PlayerAttack>& b) {
    b.field("moveSPD", &PlayerAttack::moveSPD)
        .field("pow", &PlayerAttack::pow)
        .field("target", &PlayerAttack::target)
        .field("owner", &PlayerAttack::owner);
}

}  // namespace gloam
