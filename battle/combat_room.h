#pragma once
// The battle rooms' set-up and the way out: combat_init builds a battle from enemyList,
// combat_end takes the player back to the point kept on GlobalCont.
#include "platform/engine/game.h"

namespace gloam {

void combat_init(gd::Game& game);
void enemy_populate(gd::Game& game);
void combat_end(gd::Game& game);

// The backdrop of the battle rooms, drawn in view 0 only (never inside the box).
class Grid : public gd::Instance {
public:
    void onDraw() override {}
    void onDrawBegin() override;
};

// A screen-overlay rectangle in the current colour that clears by 0.1 a frame.
class fadeControllerCombat : public gd::Instance {
public:
    double fade = 1;
    void onStep() override { fade -= 0.1; }
    void onDraw() override {}
    void onDrawGui() override;
};

void register_combat_room(gd::Game& game);
// The set-up code of room_combat and room_pvp (after the room files are read).
void define_battle_room_setups(gd::Game& game);

}  // namespace gloam
