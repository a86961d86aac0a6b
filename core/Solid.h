#pragma once
// The wall kind (object 24): placed, no behaviour; the avatar stops at it.
#include "platform/engine/game.h"

namespace gloam {

class Solid : public gd::Instance {};

}  // namespace gloam
