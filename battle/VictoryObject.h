#pragma once
// The won battle: hands out the rewards once, shows them, saves, and ends the battle
// when its text has been closed.
#include "platform/engine/game.h"

namespace gloam {

class VictoryObject : public gd::Instance {
public:
    double gold = 0, gain = 0;
    void onCreate() override;
    void onStep() override;
    void onDraw() override {}
    static void describe(gd::KindBuilder<VictoryObject>& b);
};

}  // namespace gloam
