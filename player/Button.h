#pragma once
// A placed kind with no behaviour of its own.
#include "platform/engine/game.h"

class Button : public gd::Instance {};
