/*
 * Waits for the last TextBox to go, then advances the turn once and destroys itself.
 */
#include "battle/PlayerItemCont.h"

#include "battle/TurnCont.h"
#include "core/core_util.h"

namespace gloam {

void PlayerItemCont::onStep() {
    gd::Game& g = game();
    if (any_of(g, "TextBox")) return;
    advanceTurn(g);
    destroy();
}

}  // namespace gloam
