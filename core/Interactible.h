#pragma once
// Everything that answers the avatar's confirm key derives from Interactible
// and interacts in its custom event 0.
#include "platform/engine/game.h"

namespace gloam {

class Interactible : public gd::Instance {
public:
    // Its dumped fields and settings.
    static void describe(gd::KindBuilder<Interactible>& b);
    int speechi = 0;  // the line or page the next talk shows

    void onCreate() override;
    void onStep() override;
    // Placed without a sprite or mask, it still needs an area the avatar's probe can find.
    void onRoomStart() override;
};

}  // namespace gloam
