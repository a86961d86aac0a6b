#pragma once
// A shard of the broken heart, falling over the black screen of the player's death.
#include "platform/engine/game.h"

namespace gloam {

class HeartGib : public gd::Instance {
public:
    static void describe(gd::KindBuilder<HeartGib>& b);
    double xSPD = 0, ySPD = 0, spin = 0, grav = 0.6;

    void onCreate() override;
    void onStep() override;
    void onDraw() override {}
    void onDrawGui() override;
};

}  // namespace gloam
