#pragma once
// The layered house: floor, kitchen and roof in one room. Touch zones switch the
// local player's layer; each layer's walls, doors and talkers exist for the avatar
// only while it is current; the roof overlay fades out in the kitchen.
#include <string>

#include "core/Interactible.h"
#include "core/RoomDoor.h"
#include "core/Solid.h"

namespace gloam {

// The layer of the room's holder; "notkitchen" (the floor) when there is none.
std::string house_layer(gd::Game& game);

// Layer holder and kitchen zone.
class obj_tuvris_kitchen : public gd::Instance {
public:
    std::string state = "notkitchen";
    void onCreate() override;
    void onCollision(gd::Instance& other) override;
    void onDraw() override {}
};

// Floor zone.
class obj_tuvris_floor : public gd::Instance {
public:
    void onCreate() override;
    void onCollision(gd::Instance& other) override;
    void onDraw() override {}
};

// Roof zone and the roof overlay; its opacity is how much of the roof is drawn.
class obj_tuvris_roof : public gd::Instance {
public:
    void onCreate() override {
        image_speed = 0.35;
        sprite_index = game().spriteNumber("sprTuvrisRoof");
        mask_index = game().spriteNumber("sprTuvrisZone");  // the zone is smaller than the roof it draws
    }
    void onCollision(gd::Instance& other) override;
};

// A wall of one layer: blocks only while its layer is current.
class LayerWall : public Solid {
public:
    std::string layer;
    void onCreate() override { onStep(); }
    void onStep() override;
};

// A door of one layer; it leads to the town unless its room says otherwise.
class LayerDoor : public Pathway {
public:
    std::string layer;
    void onCreate() override;
    void onStep() override;
};

// A one-text talker of one layer, reachable only while its layer is current.
class LayerTalker : public Interactible {
public:
    std::string layer, text;
    int sound = 53;
    void onCreate() override;
    void onStep() override;
    void onUser(int n) override;
};

void register_house_layers(gd::Game& game);

}  // namespace gloam
