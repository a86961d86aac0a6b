#pragma once
// A placed kind with no behaviour of its own.
#include "platform/engine/game.h"

namespace gloam {

class Button : public gd::Instance {};

}  // namespace gloam
