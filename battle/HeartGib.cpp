/*
 * Throws a shard up at a random speed, lets gravity pull it down and removes it below the view.
 * The black cover and the shards are drawn only while the menu is absent or its HP is zero or
 * less.
 */
#include "battle/HeartGib.h"

#include "battle/PlayerHeart.h"
#include "battle/PlayerMenuCont.h"

namespace gloam {

void HeartGib::onCreate() {
    gd::Game& g = game();
    ySPD = -(2 + g.irandom(0, 10));
    xSPD = g.irandom(-7, 7);
    spin = xSPD;
    sprite_index = g.spriteNumber("sprHeartMenu");
    image_speed = 0;
    image_index = 1;
    // Without a heart the shard keeps its default tint.
    if (PlayerHeart* h = player_heart(g)) image_blend = h->image_blend;
}

void HeartGib::onStep() {
    x += xSPD;
    y += ySPD;
    ySPD += grav;
    image_angle -= spin;
    if (y > game().view(0).h) destroy();
}

void HeartGib::onDrawGui() {
    gd::Game& g = game();
    PlayerMenuCont* menu = menu_cont(g);
    if (menu && menu->hp > 0) return;
    const gd::Colour c = g.colour();
    g.setColour(gd::kBlack);
    g.drawRect(-10, -10, g.overlayWidth() + 10, g.overlayHeight() + 10, false);
    g.setColour(c);
    // Each shard paints the black cover again, hiding those drawn before it, so each one redraws
    // them all.
    for (HeartGib* s : g.all<HeartGib>())
        g.drawSpriteExt(s->sprite_index, s->image_index, s->x, s->y, 1, 1, s->image_angle, s->image_blend, 1);
}

void HeartGib::describe(gd::KindBuilder<HeartGib>& b) {
    b.field("xSPD", &HeartGib::xSPD).field("ySPD", &HeartGib::ySPD).field("spin", &HeartGib::spin);
}

}  // namespace gloam
