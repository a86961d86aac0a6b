#include "battle/monsters/monsters.h"

#include "battle/Monster.h"

namespace gloam {

void register_monster_classes(gd::Game& game) { add_monster_class(game, "Monster", monster_class<Monster>()); }

}  // namespace gloam
