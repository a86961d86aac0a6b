/*
 * Resets the talk counter at creation, calls scr_depth every step and borrows the sprDoor mask at
 * room start when neither sprite nor mask is set.
 */
#include "core/Interactible.h"

#include "core/player_helpers.h"

namespace gloam {

void Interactible::onCreate() { speechi = 0; }

void Interactible::onStep() { scr_depth(*this); }

void Interactible::onRoomStart() {
    if (sprite_index == gd::kNoSprite && mask_index == gd::kNoSprite) mask_index = game().spriteNumber("sprDoor");
}

void Interactible::describe(gd::KindBuilder<Interactible>& b) {
    b.field("speechi", &Interactible::speechi);
}

}  // namespace gloam
