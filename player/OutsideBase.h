#pragma once
// Drawn only in view 0 (rooms that show two views at once).
#include "platform/engine/game.h"

namespace gloam {

class OutsideBase : public gd::Instance {
public:
    void onDraw() override {
        if (game().currentView() == 0) drawSelf();
    }
};

}  // namespace gloam
