#pragma once
// Ends the player's turn once the act's text has been read.
#include "platform/engine/game.h"

namespace gloam {

class PlayerActCont : public gd::Instance {
public:
    void onStep() override;
    void onDraw() override {}
};

}  // namespace gloam
