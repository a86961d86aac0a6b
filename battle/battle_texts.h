#pragma once
// What the player's side of a battle shares: its text boxes, the monsters in
// instance order, the box's inside and the synced values it publishes.
#include <string>
#include <vector>

#include "core/text/TextBox.h"
#include "platform/engine/game.h"

namespace gloam {

// Removes every text box and every typed letter (in the battle rooms a box leaves its letters).
void remove_battle_texts(gd::Game& game);
// A battle text box at (x, y) in the room: "* " is the caller's.
TextBox* battle_text(gd::Game& game, double x, double y, const std::string& page, int instant, int controllable,
                     int battle = 0);
// The monsters of the battle, in instance order (none while the kind is unknown).
std::vector<gd::Instance*> monsters_in_order(gd::Game& game);
// A monster's act rows: label, text, act script number.
struct ActRow {
    std::string label, text;
    int script = 72;
};
std::vector<ActRow> monster_acts(gd::Instance* monster);
// Rewrites the text of act row `row`; replaces the speech lines `response`.
void set_monster_act_text(gd::Instance* monster, int row, const std::string& text);
void set_monster_responses(gd::Instance* monster, const std::vector<std::string>& lines);
// Runs the act script `number` as the monster.
void run_act_script(gd::Game& game, int number, gd::Instance* monster);
// The box's inside: xPos, yPos, width, height; false without a box.
struct BoxArea {
    double x = 0, y = 0, w = 0, h = 0;
};
bool box_area(gd::Game& game, BoxArea& out);
bool in_duel_room(gd::Game& game);
// Publishes a synced value of the own player (nothing without a service).
void battle_publish(gd::Game& game, const std::string& key, const gd::Value& v);
// GlobalCont's id: `lastTarget` names no monster.
double no_target(gd::Game& game);

}  // namespace gloam
