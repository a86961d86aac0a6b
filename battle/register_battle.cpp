#include "battle/register_battle.h"

#include "battle/battle.h"
#include "battle/register_battle_player.h"

namespace gloam {

namespace {
double arg(const std::vector<gd::Value>& a, size_t i) { return i < a.size() ? a[i].num() : 0; }
}  // namespace

void register_battle(gd::Game& game) {
    game.addKind<CombatStarter>("CombatStarter");
    game.addKind<PVPStarter>("PVPStarter");
    register_battle_player(game);
    // battle_start is event-queue step 53.
    game.addScript("battle_start", [](gd::Game& g, gd::Instance*, const std::vector<gd::Value>&) {
        battle_start(g);
        return gd::Value(0);
    });
    game.addScript("pvp_start", [](gd::Game& g, gd::Instance*, const std::vector<gd::Value>& a) {
        pvp_start(g, arg(a, 0), static_cast<int>(arg(a, 1)));
        return gd::Value(0);
    });
    game.addScript("heal_player", [](gd::Game& g, gd::Instance*, const std::vector<gd::Value>& a) {
        heal_player(g, arg(a, 0));
        return gd::Value(0);
    });
    game.addScript("damage_player", [](gd::Game& g, gd::Instance*, const std::vector<gd::Value>& a) {
        damage_player(g, arg(a, 0));
        return gd::Value(0);
    });
    game.addScript("nextEXP", [](gd::Game&, gd::Instance*, const std::vector<gd::Value>& a) {
        return gd::Value(nextEXP(arg(a, 0)));
    });
}

}  // namespace gloam
