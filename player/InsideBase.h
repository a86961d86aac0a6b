#pragma once
// Drawn only in view 1 (rooms that show two views at once).
#include "platform/engine/game.h"

namespace gloam {

class InsideBase : public gd::Instance {
public:
    void onDraw() override {
        if (game().currentView() == 1) drawSelf();
    }
};

}  // namespace gloam
