#pragma once
// The monster classes and bullets with code of their own, one file each; the monsters'
// kinds are rows of the monster table that name the class.
#include "platform/engine/game.h"

namespace gloam {

// Every class and code bullet below, before the bullet and monster tables are read.
void register_monster_classes(gd::Game& game);

void register_meb(gd::Game& game);
void register_smeet(gd::Game& game);
void register_lacrimoe(gd::Game& game);
void register_dopple(gd::Game& game);
void register_plimp(gd::Game& game);
void register_sagarcella(gd::Game& game);
void register_wobbrel_bullets(gd::Game& game);

}  // namespace gloam
