#pragma once
// The world label of a room: the sister world for any room whose name holds "town".
#include <string>

#include "platform/engine/game.h"

namespace gloam {

std::string roomAU(gd::Game& game, int room);

}  // namespace gloam
