/*
 * Shows a still sprite and removes itself when its 30-frame alarm fires.
 */
#include "battle/Miss.h"

namespace gloam {

void Miss::onCreate() {
    sprite_index = game().spriteNumber("sprMiss");
    image_speed = 0;
    depth = -40;
    alarm[0] = 30;
}

void Miss::onAlarm(int n) {
    if (n == 0) destroy();
}

}  // namespace gloam
