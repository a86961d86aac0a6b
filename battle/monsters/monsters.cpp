/*
 * Runs the registration functions of the monster classes and code bullets in turn, after adding
 * the plain Monster class under its own name.
 */
#include "battle/monsters/monsters.h"

#include "battle/Monster.h"

namespace gloam {

void register_monster_classes(gd::Game& game) {
    add_monster_class(game, "Monster", monster_class<Monster>());
    register_meb(game);
    register_smeet(game);
    register_lacrimoe(game);
    register_dopple(game);
    register_plimp(game);
    register_sagarcella(game);
    register_wobbrel_bullets(game);
}

}  // namespace gloam
