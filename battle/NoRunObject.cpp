/*
 * Picks the refusal by the heart's mode, waits until no TextBox is left, then removes itself and
 * advances the turn.
 */
#include "battle/NoRunObject.h"

#include "battle/PlayerHeart.h"
#include "battle/battle_texts.h"
#include "battle/TurnCont.h"
#include "core/core_util.h"

namespace gloam {

void NoRunObject::onCreate() {
    gd::Game& g = game();
    PlayerHeart* heart = player_heart(g);
    // Without a heart the general refusal is shown.
    const bool green = heart && heart->currentState == ModeShield;
    battle_text(g, 50, 270, green ? "* You can't run when you're green!" : "* You can't flee from#this battle!", 0, 1);
}

void NoRunObject::onStep() {
    gd::Game& g = game();
    if (any_of(g, "TextBox")) return;
    destroy();
    advanceTurn(g);
}

}  // namespace gloam
