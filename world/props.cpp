#include "world/props.h"

#include <cmath>

#include "core/player_helpers.h"
#include "world/house_layers.h"

namespace gloam {

void Drevvit::onCreate() { scr_depth(*this); }

void Drevvit::onStep() {
    image_alpha -= 0.2;
    if (image_alpha <= 1e-9) destroy();
}

void Dawg::onCreate() {
    image_speed = 0.2;
    length = game().irandom(0, 1) ? 10 : -10;
    if (game().irandom(0, 1)) image_xscale = -image_xscale;
    if (game().irandom(0, 1)) image_yscale = -image_yscale;
}

void Dawg::onStep() {
    angle += game().random(0.01, 1);
    x += length * std::cos(angle);
    y += length * std::sin(angle);
    scr_depth(*this);
}

// In the house it stands behind the room except in the kitchen; elsewhere it sorts by y.
void TuvrisTrashcan::onStep() {
    if (other_room == 1) scr_depth(*this);
    else if (game().first("obj_tuvris_kitchen")) depth = house_layer(game()) == "kitchen" ? -y : 500;
}

void register_props(gd::Game& game) {
    if (!game.kind("obj_drevvit")) game.addKind<Drevvit>("obj_drevvit");
    if (!game.kind("obj_Dawg")) {
        auto b = game.addKind<Dawg>("obj_Dawg");
        b.field("angle", &Dawg::angle).field("length", &Dawg::length);
    }
    if (!game.kind("obj_tuvris_trashcan")) {
        auto b = game.addKind<TuvrisTrashcan>("obj_tuvris_trashcan");
        b.field("other_room", &TuvrisTrashcan::other_room);
    }
}

}  // namespace gloam
