#include "battle/PlayerActCont.h"

#include "battle/battle_texts.h"
#include "core/core_util.h"

namespace gloam {

void PlayerActCont::onStep() {
    gd::Game& g = game();
    if (any_of(g, "TextBox")) return;
    if (in_duel_room(g) && global_int(g, "lastChat") == 1) return;  // the duel's talk input is open
    call_if(g, "advanceTurn");
    destroy();
}

}  // namespace gloam
