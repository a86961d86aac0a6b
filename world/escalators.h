#pragma once
// Escalators: while one overlaps the local avatar it sets the avatar's push flag of
// its direction; the avatar moves by its speed for each flag in its next early update.
#include "platform/engine/game.h"

namespace gloam {

class Escalator : public gd::Instance {
public:
    enum Dir { Down, Up, Left, Right };
    Dir dir = Down;
    void onCreate() override;
    void onStep() override;
};

void register_escalators(gd::Game& game);

}  // namespace gloam
