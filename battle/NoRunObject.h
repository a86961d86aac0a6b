#pragma once
// The refused flight: says why, then ends the player's turn once the text is read.
#include "platform/engine/game.h"

namespace gloam {

class NoRunObject : public gd::Instance {
public:
    void onCreate() override;
    void onStep() override;
    void onDraw() override {}
};

}  // namespace gloam
