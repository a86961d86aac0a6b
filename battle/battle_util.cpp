/*
 * Finds the battle's shared objects afresh on each call and keeps no pointers, so a result is null
 * when the object is not there. Monster choice runs from lastTarget to the first monster present.
 */
#include "battle/battle_util.h"

#include "battle/BattleWindowCont.h"
#include "battle/Enemy.h"
#include "battle/TurnCont.h"
#include "core/core_util.h"

namespace gloam {

gd::Instance* battle_menu(gd::Game& game) { return first_of(game, "PlayerMenuCont"); }
gd::Instance* battle_heart(gd::Game& game) { return first_of(game, "PlayerHeart"); }
TurnCont* turn_cont(gd::Game& game) { return game.first<TurnCont>(); }
BattleWindowCont* battle_box(gd::Game& game) { return game.first<BattleWindowCont>(); }
bool in_battle_room_of(gd::Game& game) { return in_room(game, "room_combat") || in_room(game, "room_pvp"); }

std::vector<Enemy*> battle_monsters(gd::Game& game) { return game.all<Enemy>(); }

Enemy* targeted_monster(gd::Game& game) {
    // An unset lastTarget reads as -1. The typed lookup also turns away an id that belongs to
    // something other than an Enemy.
    const double id = game.globalOr("lastTarget", -1).num();
    return game.findAs<Enemy>(static_cast<int>(id));
}

Enemy* acting_monster(gd::Game& game) {
    if (Enemy* t = targeted_monster(game)) return t;
    return game.first<Enemy>();
}

gd::Instance* battle_label(gd::Game& game, double x, double y, const std::string& line) {
    if (!game.kind("TextBox")) return nullptr;
    gd::Instance* t = game.create("TextBox", x, y);
    // The new box may already be gone when create returns, so it is checked before its fields are
    // set.
    if (!t || !t->alive()) return nullptr;
    t->set("text", gd::Value("* " + line), 0);
    t->set("instant", 0);
    t->set("controllable", 0);
    t->set("battle", 1);
    return t;
}

void clear_battle_texts(gd::Game& game) {
    destroy_all_of(game, "TextBox");
    destroy_all_of(game, "Letter");
}

}  // namespace gloam
