/*
 * Keeps the owner sequence's state at 1, its fading-out state, while the enlarging ghost fades in
 * a duel room; elsewhere the ghost is purely visual.
 */
#include "battle/PlayerAttackGhost.h"

#include "battle/battle_texts.h"

namespace gloam {

void PlayerAttackGhost::onCreate() {
    sprite_index = game().spriteNumber("sprAttackCursor");
    image_speed = 0.4;
    depth = -30;
}

void PlayerAttackGhost::onStep() {
    gd::Game& g = game();
    scale += 0.1;
    image_alpha -= 0.1;
    if (in_duel_room(g))
        if (gd::Instance* seq = g.find(owner)) seq->set("state", 1);
    // Repeated subtraction of 0.1 can leave a tiny positive rest, hence the tolerance.
    if (image_alpha <= 1e-9) destroy();
}

void PlayerAttackGhost::onDrawEnd() {
    game().drawSpriteExt(sprite_index, image_index, x, y, scale, scale, 0, gd::kWhite, image_alpha);
}

void PlayerAttackGhost::describe(gd::KindBuilder<PlayerAttackGhost>& b) {
    b.field("scale", &PlayerAttackGhost::scale).field("owner", &PlayerAttackGhost::owner);
}

}  // namespace gloam
