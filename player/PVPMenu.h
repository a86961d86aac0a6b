#pragma once
// The duel challenge overlay: type another player's name, Enter challenges
// them or accepts their standing challenge.
#include <string>

#include "core/Layer.h"

namespace gloam {

class PVPMenu : public Layer {
public:
    std::string text;
    int ready = 0;
    int timing = 0;

    void onCreate() override;
    void onAlarm(int n) override;
    void onStep() override;
    void onDraw() override {}
    void onDrawGui() override;

protected:
    void onLayerClose() override;
};

}  // namespace gloam
