#pragma once
// Lists that outlive rooms (enemyList, drops, inventory). A global value holds a
// list's id; a cleared reference (any id with no list) is simply not freed.
#include <vector>

#include "platform/engine/game.h"

namespace gloam {

int list_create(gd::Game& game);
// False when no list has that id (already freed or a cleared reference).
bool list_free(gd::Game& game, int id);
std::vector<gd::Value>* list_get(gd::Game& game, int id);
// The list the global value `name` refers to, or nullptr.
std::vector<gd::Value>* list_of(gd::Game& game, std::string_view globalName);
int list_count(gd::Game& game);  // lists alive (for leak checks)

}  // namespace gloam
