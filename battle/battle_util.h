#pragma once
// Lookups every battle object shares: the controllers of the battle room by kind name, so
// an object built elsewhere in the battle (the menu, the heart) is reached through the
// engine whether or not its own header is at hand.
#include <string>
#include <vector>

#include "platform/engine/game.h"

namespace gloam {

class Enemy;
class TurnCont;
class BattleWindowCont;

gd::Instance* battle_menu(gd::Game& game);   // PlayerMenuCont
gd::Instance* battle_heart(gd::Game& game);  // PlayerHeart
TurnCont* turn_cont(gd::Game& game);
BattleWindowCont* battle_box(gd::Game& game);
bool in_battle_room_of(gd::Game& game);      // room_combat or room_pvp
// Every monster present, in instance (creation) order.
std::vector<Enemy*> battle_monsters(gd::Game& game);
// lastTarget when it names a monster present, else nullptr.
Enemy* targeted_monster(gd::Game& game);
// The monster that acts in the monster turn: the target, else the first monster.
Enemy* acting_monster(gd::Game& game);
// A battle label: a TextBox at (x, y) typing "* " + line, not taking keys.
gd::Instance* battle_label(gd::Game& game, double x, double y, const std::string& line);
// Removes every text box and typed letter.
void clear_battle_texts(gd::Game& game);

}  // namespace gloam
