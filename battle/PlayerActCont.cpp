#include "battle/PlayerActCont.h"

#include "battle/battle_texts.h"
#include "battle/TurnCont.h"
#include "core/core_util.h"

namespace gloam {

void PlayerActCont::onStep() {
    gd::Game& g = game();
    if (any_of(g, "TextBox")) return;
    if (in_duel_room(g) && global_int(g, "lastChat") == 1) return;  // the duel's talk input is open
    advanceTurn(g);
    destroy();
}

}  // namespace gloam
