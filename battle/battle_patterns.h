#pragma once
// The patterns of the player's side, run through the pattern registry: enemy_take_damage
// (0), flee (1) and player_death (3); their moments' times are in data/attack_patterns.json.
#include <string_view>

#include "platform/engine/game.h"

namespace gloam {

// Runs one of these patterns on self from its first moment.
void run_battle_pattern(gd::Game& game, gd::Instance& self, std::string_view pattern);
// The moment actions the three patterns name.
void register_player_patterns(gd::Game& game);

void enemy_take_damage_moment(gd::Game& game, gd::Instance& self, int moment);
void player_death_moment(gd::Game& game, gd::Instance& self, int moment);

}  // namespace gloam
