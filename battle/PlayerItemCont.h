#pragma once
// Ends the player's turn once the item's text has been read, as the act controller does.
#include "platform/engine/game.h"

namespace gloam {

class PlayerItemCont : public gd::Instance {
public:
    void onStep() override;
    void onDraw() override {}
};

}  // namespace gloam
