#pragma once
// The world-entity base the avatar derives from.
#include "platform/engine/game.h"

namespace gloam {

class Entity : public gd::Instance {
public:
    // Its dumped fields and settings.
    static void describe(gd::KindBuilder<Entity>& b);
    double face = 1;
    double xSPD = 0, ySPD = 0;

    void onCreate() override;
    void onStep() override;
    void onDraw() override;
};

}  // namespace gloam
