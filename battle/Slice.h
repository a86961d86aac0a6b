#pragma once
// The slash over a monster hit by FIGHT; gone at the end of its animation.
#include "platform/engine/game.h"

namespace gloam {

class Slice : public gd::Instance {
public:
    void onCreate() override;
    void onAnimationEnd() override { destroy(); }
};

}  // namespace gloam
