/*
 * Switches a house between the layers "notkitchen", "kitchen" and "roof", and gives walls, doors
 * and talkers a mask only while their own layer is current. The kitchen zones hold the layer as
 * text; a contact with a zone writes it to all of them and fades the roof overlays. The other
 * objects read it back through house_layer in their step, so they follow a change when that step
 * next runs.
 */
#include "world/house_layers.h"

#include <algorithm>

#include "core/player_helpers.h"
#include "player/talk_boxes.h"

namespace gloam {

// Reading the first holder is enough because switch_layer writes the same value to all. With no
// holder the answer is "notkitchen", which keeps the floor walls solid.
std::string house_layer(gd::Game& game) {
    auto* h = game.kind("obj_tuvris_kitchen") ? game.first<obj_tuvris_kitchen>() : nullptr;
    return h ? h->state : "notkitchen";
}

namespace {

// The zones change every holder and every overlay of the room.
void switch_layer(gd::Game& g, const std::string& to, double alphaBy) {
    for (auto* h : g.all<obj_tuvris_kitchen>()) h->state = to;
    // The clamp ends the fade: steps of -0.35 take an alpha of 1 to 0.65, 0.3 and then 0 rather
    // than -0.05.
    for (auto* r : g.all<obj_tuvris_roof>()) r->image_alpha = std::clamp(r->image_alpha + alphaBy, 0.0, 1.0);
}

int mask_for(gd::Game& g, const std::string& layer, const char* sprite) {
    return house_layer(g) == layer ? g.spriteNumber(sprite) : gd::kNoMask;
}

}  // namespace

// The zones are areas sized by their room over the 20x20 zone sprite.
void obj_tuvris_kitchen::onCreate() {
    state = "notkitchen";
    sprite_index = game().spriteNumber("sprTuvrisZone");
}

void obj_tuvris_floor::onCreate() { sprite_index = game().spriteNumber("sprTuvrisZone"); }

void obj_tuvris_floor::onCollision(gd::Instance&) { switch_layer(game(), "notkitchen", 0.2); }

void obj_tuvris_kitchen::onCollision(gd::Instance&) {
    // Kitchen and roof never change straight into each other, as the roof zone has the opposite
    // check; the layer has to pass through "notkitchen", set by a floor zone.
    if (house_layer(game()) != "roof") switch_layer(game(), "kitchen", -0.35);
}

void obj_tuvris_roof::onCollision(gd::Instance&) {
    if (house_layer(game()) != "kitchen") switch_layer(game(), "roof", 0.2);
}

void LayerWall::onStep() { mask_index = mask_for(game(), layer, "sprSolid"); }

void LayerDoor::onCreate() {
    // The base runs first so that the destination set below stands.
    Pathway::onCreate();
    path_dest = 73;
    dest_x = 2140;
    dest_y = 140;
    mask_index = mask_for(game(), layer, "sprDoor");
}

void LayerDoor::onStep() { mask_index = mask_for(game(), layer, "sprDoor"); }

void LayerTalker::onCreate() {
    text.clear();
    speechi = 0;
    sound = 53;
    mask_index = mask_for(game(), layer, "sprSolid");
}

void LayerTalker::onStep() {
    Interactible::onStep();
    // Comes after the base step so that the layer has the last word on the mask.
    mask_index = mask_for(game(), layer, "sprSolid");
}

// Event 0 alternates: with speechi at 0 it opens the text box, and with 1 it sets playable to 1
// and gets ready for the next talk.
void LayerTalker::onUser(int n) {
    if (n != 0) return;
    player_stop(game());
    if (speechi == 0) {
        talk_text_box(game(), this, text, sound);
        speechi = 1;
    } else {
        game().global("playable") = 1;
        speechi = 0;
    }
}

namespace {

// These classes set layer in the constructor, so it is known before onCreate or onStep passes it
// to mask_for.
class FloorWall : public LayerWall { public: FloorWall() { layer = "notkitchen"; } };
class KitchenWall : public LayerWall { public: KitchenWall() { layer = "kitchen"; } };
class RoofWall : public LayerWall { public: RoofWall() { layer = "roof"; } };
class KitchenDoor : public LayerDoor { public: KitchenDoor() { layer = "kitchen"; } };
class RoofDoor : public LayerDoor { public: RoofDoor() { layer = "roof"; } };
class KitchenTalker : public LayerTalker { public: KitchenTalker() { layer = "kitchen"; } };
class RoofTalker : public LayerTalker { public: RoofTalker() { layer = "roof"; } };

template <class T>
void talker_fields(gd::KindBuilder<T>& b) {
    b.template field<std::string>("text", &T::text).template field<int>("sound", &T::sound);
}

}  // namespace

void register_house_layers(gd::Game& game) {
    { auto b = game.addKind<obj_tuvris_kitchen>("obj_tuvris_kitchen"); b.field("state", &obj_tuvris_kitchen::state).contact("Player"); }
    { auto b = game.addKind<obj_tuvris_floor>("obj_tuvris_floor"); b.contact("Player"); }
    { auto b = game.addKind<obj_tuvris_roof>("obj_tuvris_roof"); b.contact("Player"); }
    game.addKind<FloorWall>("obj_solid_floor", "Solid");
    game.addKind<KitchenWall>("obj_solid_kitchen", "Solid");
    game.addKind<RoofWall>("obj_solid_roof", "Solid");
    game.addKind<KitchenDoor>("obj_pathway_kitchen", "Pathway");
    game.addKind<RoofDoor>("obj_pathway_roof", "Pathway");
    { auto b = game.addKind<KitchenTalker>("obj_npc_kitchen", "Interactible"); talker_fields(b); }
    { auto b = game.addKind<RoofTalker>("obj_npc_roof", "Interactible"); talker_fields(b); }
}

}  // namespace gloam
