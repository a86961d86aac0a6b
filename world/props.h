#pragma once
// Props of the area rooms that move or fade but start nothing.
#include "platform/engine/game.h"

namespace gloam {

// A grey figure that fades away within a fifth of a second of the room's entry.
class Drevvit : public gd::Instance {
public:
    void onCreate() override;
    void onStep() override;
};

// A dog that runs in irregular loops of 10 pixels a frame.
class Dawg : public gd::Instance {
public:
    double angle = 0, length = 10;
    void onCreate() override;
    void onStep() override;
};

// The trash can of the layered house; `other_room` marks the ones outside the house rooms.
class TuvrisTrashcan : public gd::Instance {
public:
    int other_room = 0;
    void onStep() override;
};

// A prop that only sorts and animates: its depth rule and animation speed come from
// its kind (the table in props.cpp).
class PlainProp : public gd::Instance {
public:
    enum class Depth { Placed, EveryUpdate, AtCreation, AtCreationInFront };
    Depth rule = Depth::Placed;
    double speed = 1;
    bool still = false;       // the animation speed is set to 0 again in every update
    double turn = 0;          // degrees added to the angle in every update
    bool drawEarly = false;   // also drawn in the early drawing pass
    void onCreate() override;
    void onStep() override;
    void onDrawBegin() override;
};

// A fallen rock that spins: a random frame of six and a spin of -3 to 3 degrees.
class obj_meteor : public gd::Instance {
public:
    double spin = 0;
    void onCreate() override;
    void onStep() override { image_angle += spin; }
};

// A floor button: the first avatar on it presses it for the rest of the visit.
class obj_ruinsbutton : public gd::Instance {
public:
    int already = 0;
    void onCreate() override;
    void onCollision(gd::Instance&) override { game().perform(this, 0); }
    void onUser(int n) override;
};

// Floor spikes: up only in the frames an avatar stands on them; they hurt nobody.
class obj_ruins_spike : public gd::Instance {
public:
    void onCreate() override { image_speed = 0; }
    void onBeginStep() override { image_index = 0; }
    void onCollision(gd::Instance&) override { image_index = 1; }
};

// A shadow layer in front of the room that passes by twice as fast as the room.
class obj_tree_shadow : public gd::Instance {
public:
    double placed_x = 0, placed_y = 0;
    void onCreate() override;
    void onBeginStep() override { follow(); }
    void onStep() override { follow(); }
    void onEndStep() override { follow(); }

private:
    void follow();
};

// A backdrop that stays with the view sideways and with the room up and down.
class obj_snowy_controller : public gd::Instance {
public:
    void onDraw() override;
};

void register_props(gd::Game& game);

}  // namespace gloam
