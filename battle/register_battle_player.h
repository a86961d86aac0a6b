#pragma once
namespace gd {
class Game;
}

namespace gloam {
// The player's side of a battle: the menu, the heart, FIGHT, ACT, ITEM, MERCY and victory.
void register_battle_player(gd::Game& game);
void register_act_scripts(gd::Game& game);
}  // namespace gloam
