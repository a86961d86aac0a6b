#pragma once
// The monster classes with code of their own, one file each; their kinds are rows of the
// monster table that name the class.
#include "platform/engine/game.h"

namespace gloam {

void register_monster_classes(gd::Game& game);

}  // namespace gloam
