#pragma once
// The attack patterns of the player's side: enemy_take_damage (0), flee (1),
// player_heart_switch (2) and player_death (3), their moments and their times.
#include <string_view>

#include "platform/engine/game.h"

namespace gloam {

// Runs one of these patterns on self from its first moment.
void run_battle_pattern(gd::Game& game, gd::Instance& self, std::string_view pattern);
void register_pattern_clock(gd::Game& game);

// The frames before each moment, counted from the pattern's start.
namespace pattern_times {
constexpr int kTakeDamage[] = {1, 8};     // the slash, then the hit
constexpr int kFlee[] = {1, 30};          // "Escaped...", then the way out
constexpr int kHeartSwitch[] = {1, 10, 20};
constexpr int kDeath[] = {30, 75};        // the shards, then the game-over screen
}  // namespace pattern_times

// The moments themselves, run as self.
void enemy_take_damage_moment(gd::Game& game, gd::Instance& self, int moment);
void player_death_moment(gd::Game& game, gd::Instance& self, int moment);

}  // namespace gloam
