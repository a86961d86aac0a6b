#pragma once
// The flash left where the FIGHT cursor stopped: grows and fades in 10 frames.
#include "platform/engine/game.h"

namespace gloam {

class PlayerAttackGhost : public gd::Instance {
public:
    static void describe(gd::KindBuilder<PlayerAttackGhost>& b);
    double scale = 1;
    int owner = -1;
    void onCreate() override;
    void onStep() override;
    void onDraw() override {}
    void onDrawEnd() override;
};

}  // namespace gloam
