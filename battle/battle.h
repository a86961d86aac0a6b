#pragma once
// What the rest of the game calls on the battle system. nextEXP and the
// overworld branch of heal_player are complete; battle_start, pvp_start,
// damage_player and CombatStarter are minimal until the battle engine exists.
#include "platform/engine/game.h"

namespace gloam {

// Experience needed to rise from level to the next.
int nextEXP(double level);
// Heals h: overworld HP (or the pet's experience while `petMenu` is 1).
void heal_player(gd::Game& game, double h);
// Damage n to the battle heart (minimal: only the hurt sound for now).
void damage_player(gd::Game& game, double n);
// Starts a monster battle from the overworld (only while `gameState` is 0).
void battle_start(gd::Game& game);
// Starts a duel against a player (only while `gameState` is 0).
void pvp_start(gd::Game& game, double opponentId, int guest);

// The transition into the battle room (minimal: goes to the room at once).
class CombatStarter : public gd::Instance {
public:
    void onCreate() override;
};
class PVPStarter : public gd::Instance {
public:
    void onCreate() override;
};

}  // namespace gloam
