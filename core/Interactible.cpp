#include "core/Interactible.h"

#include "core/player_helpers.h"

namespace gloam {

void Interactible::onCreate() { speechi = 0; }

void Interactible::onStep() { scr_depth(*this); }

void Interactible::describe(gd::KindBuilder<Interactible>& b) {
    b.field("speechi", &Interactible::speechi);
}

}  // namespace gloam
