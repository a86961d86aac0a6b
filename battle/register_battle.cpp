/*
 * Sets up the battle part of the game in one call: first the kinds, tables and patterns, then the
 * scripts that let other code start battles and change the player's health by name. The order of
 * the registration calls matters, because some of them look up what earlier ones added. The script
 * wrappers unpack their argument lists, call the C++ function and return a number.
 */
#include "battle/register_battle.h"

#include "battle/BattleWindowCont.h"
#include "battle/CombatController.h"
#include "battle/CombatEnder.h"
#include "battle/CombatStarter.h"
#include "battle/Enemy.h"
#include "battle/EnemyAttack.h"
#include "battle/PlayerEnemy.h"
#include "battle/pvp.h"
#include "battle/pvp_bullets.h"
#include "battle/TurnCont.h"
#include "battle/attack_patterns.h"
#include "battle/bullets.h"
#include "battle/battle.h"
#include "battle/combat_room.h"
#include "battle/vapor.h"
#include "battle/register_battle_player.h"
#include "battle/monster_table.h"
#include "battle/monsters/monsters.h"
#include "core/core_util.h"
#include "core/game_lists.h"

namespace gloam {

namespace {
// An argument that was not passed reads as 0, so a script called with too few values still runs.
double arg(const std::vector<gd::Value>& a, size_t i) { return i < a.size() ? a[i].num() : 0; }
}  // namespace

void register_battle(gd::Game& game) {
    register_combat_starter(game);
    register_combat_ender(game);
    register_combat_room(game);
    register_turn_cont(game);
    register_battle_window(game);
    register_enemy(game);
    register_enemy_attack(game);
    register_battle_player(game);
    // Must come before the two tables below, whose rows refer to these classes and code bullets by
    // name.
    register_monster_classes(game);
    register_bullet_table(game);
    register_monster_table(game);
    register_vapor(game);
    register_combat_controller(game);
    register_attack_patterns(game);
    register_player_enemy(game);
    // Comes after the monster classes and the bullet table, so its test for an existing fireAttack
    // can find one they registered and keep it.
    register_pvp_bullets(game);
    register_pvp(game);
    define_battle_room_setups(game);
    // battle_start is event-queue step 53.
    game.addScript("battle_start", [](gd::Game& g, gd::Instance*, const std::vector<gd::Value>&) {
        battle_start(g);
        return gd::Value(0);
    });
    // The runner's battle command: the monsters' object numbers, a battle from where the avatar stands.
    game.addScript("battle_request", [](gd::Game& g, gd::Instance* self, const std::vector<gd::Value>& a) {
        std::vector<int> monsters;
        for (const gd::Value& v : a) monsters.push_back(v.i());
        // The bool becomes 1 or 0 so that the caller can tell whether the request was accepted.
        return gd::Value(battle_request(g, self, monsters) ? 1 : 0);
    });
    game.addScript("pvp_start", [](gd::Game& g, gd::Instance*, const std::vector<gd::Value>& a) {
        pvp_start(g, arg(a, 0), static_cast<int>(arg(a, 1)));
        return gd::Value(0);
    });
    game.addScript("combat_init", [](gd::Game& g, gd::Instance*, const std::vector<gd::Value>&) {
        combat_init(g);
        return gd::Value(0);
    });
    game.addScript("heal_player", [](gd::Game& g, gd::Instance*, const std::vector<gd::Value>& a) {
        heal_player(g, arg(a, 0));
        return gd::Value(0);
    });
    // The duel bullets reach damage_player through this name, so renaming the script would cut
    // them off.
    game.addScript("damage_player", [](gd::Game& g, gd::Instance*, const std::vector<gd::Value>& a) {
        damage_player(g, arg(a, 0));
        return gd::Value(0);
    });
    game.addScript("nextEXP", [](gd::Game&, gd::Instance*, const std::vector<gd::Value>& a) {
        return gd::Value(nextEXP(arg(a, 0)));
    });
}

}  // namespace gloam
