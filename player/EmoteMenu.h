#pragma once
// The emote menu: starts one of the current look's emotes.
#include "core/Layer.h"

namespace gloam {

class EmoteMenu : public Layer {
public:
    int p = 1;  // the emote slot 1..3 that confirm starts

    void onCreate() override;
    void onStep() override;
    void onDraw() override {}
    void onDrawGui() override;

    // Emote slots of the avatar's look, filled from slot 1 on: 0 to 3.
    int emotes() const;
};

}  // namespace gloam
