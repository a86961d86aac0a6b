#pragma once
// The course of a duel on the battle engine: the turn step both clients run for every
// pvp_turn and at every duel pattern's end, the one advance request a choice sends, the
// return to the overworld and the attacker's published damage.
#include "platform/engine/game.h"

namespace gloam {

// DuelState, PlayerEnemy's `pvpState`.
enum DuelState : int { DuelTheirMove = 0, DuelMyMove = 1 };
// DuelRole, the global `user`.
enum DuelRole : int { DuelGuest = 1, DuelHost = 2 };

// The turn step: bullets go; with the opponent present its death timer is reset and the
// first call of a pair toggles DuelState; then the turn controller advances. A turn that
// arrives while this side is still in its transition is kept until the opponent exists.
void advanceTurnPVP(gd::Game& game);
// A pvp_turn received: when this side is still playing the previous turn's attack (the
// other side finished it first and already chose), that attack ends here first, so every
// pvp_turn toggles DuelState once; then advanceTurnPVP.
void pvp_turn_received(gd::Game& game);
// Sends pvp_turn to this client only in the duel room; elsewhere the local advance.
void advanceTurnPVP1(gd::Game& game);
// advanceTurn in the duel room: the choice's one request (pvp_turn to the opponent and to
// this client). True when it was sent; a second request of the same choice is dropped.
bool pvp_request_turn(gd::Game& game);
// The return from the duel (CombatEnder, when its cover is full).
void pvp_end(gd::Game& game);
// The opponent's published "lastDamage" as a whole number 0..99: what its bullets hurt by.
double pvp_last_damage(gd::Game& game);
// Turns received before the opponent object existed; taken (and forgotten) by it.
int pvp_take_early_turns(gd::Game& game);
void pvp_forget_early_turns(gd::Game& game);

void register_pvp(gd::Game& game);

}  // namespace gloam
