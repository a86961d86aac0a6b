/*
 * Gives world entities zero speed at creation, a depth refreshed each step, and a drawing rounded
 * to whole pixels.
 */
#include "player/Entity.h"

#include <cmath>

#include "core/player_helpers.h"

namespace gloam {

void Entity::onCreate() {
    xSPD = 0;
    ySPD = 0;
}

void Entity::onStep() { scr_depth(*this); }

void Entity::onDraw() {
    if (!game().sprite(sprite_index)) return;
    // Only the drawn position is rounded; x and y keep their fractions for movement.
    game().drawSpriteExt(sprite_index, image_index, std::round(x), std::round(y), image_xscale, image_yscale,
                         image_angle, image_blend, image_alpha);
}

void Entity::describe(gd::KindBuilder<Entity>& b) {
    b.field("face", &Entity::face)
        .field("xSPD", &Entity::xSPD)
        .field("ySPD", &Entity::ySPD);
}

}  // namespace gloam
