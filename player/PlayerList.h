#pragma once
// The list of logged-in players that the console opens; y scrolls it.
#include "core/Layer.h"

namespace gloam {

class PlayerList : public Layer {
public:
    int list_type = 0;  // 0 everyone, 1 only the own room

    void onCreate() override;
    void onStep() override;
    void onDraw() override {}
    void onDrawGui() override;

protected:
    void onLayerClose() override;
};

}  // namespace gloam
