#pragma once
// What the rest of the game calls on the battle system: starting a battle or a duel, and
// the player's HP in and out of battle (hp_changes.cpp).
#include <vector>

#include "platform/engine/game.h"

namespace gloam {

// Experience needed to rise from level to the next.
int nextEXP(double level);
// Heals h: overworld HP (or the pet's experience while `petMenu` is 1).
void heal_player(gd::Game& game, double h);
// Damage n to the battle heart.
void damage_player(gd::Game& game, double n);
// The start request: only while `gameState` is 0. A refused request takes back what its
// starter put on enemyList for it, and its after-battle entry when the queue holds it next.
void battle_start(gd::Game& game);
// Starts a duel against a player (only while `gameState` is 0).
void pvp_start(gd::Game& game, double opponentId, int guest);
// A starter's whole request: appends the monsters and starts at once, then queues the
// caller's after-battle event 1. While a battle runs it does nothing at all. False then.
bool battle_request(gd::Game& game, gd::Instance* starter, const std::vector<int>& monsters);

}  // namespace gloam
