#pragma once
// The manual: one page per frame of sprManual, turned with left and right.
#include "core/Layer.h"

namespace gloam {

class ManualMenu : public Layer {
public:
    void onCreate() override;
    void onStep() override;
    void onDraw() override {}
    void onDrawGui() override;
};

}  // namespace gloam
