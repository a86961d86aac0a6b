#pragma once
// The mark of a FIGHT cursor that ran off the bar: shown at the target for 30 frames.
#include "platform/engine/game.h"

namespace gloam {

class Miss : public gd::Instance {
public:
    void onCreate() override;
    void onAlarm(int n) override;
};

}  // namespace gloam
