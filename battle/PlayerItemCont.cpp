#include "battle/PlayerItemCont.h"

#include "core/core_util.h"

namespace gloam {

void PlayerItemCont::onStep() {
    gd::Game& g = game();
    if (any_of(g, "TextBox")) return;
    call_if(g, "advanceTurn");
    destroy();
}

}  // namespace gloam
