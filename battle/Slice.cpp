/*
 * Gives the slash its sprite, triple scale, slower animation and depth.
 */
#include "battle/Slice.h"

namespace gloam {

void Slice::onCreate() {
    sprite_index = game().spriteNumber("sprSlice");
    image_xscale = image_yscale = 3;
    image_speed = 0.3;
    depth = -40;
}

}  // namespace gloam
