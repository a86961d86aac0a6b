#include "player/NPC.h"

#include "core/player_helpers.h"
#include "player/talk_boxes.h"

namespace gloam {

void NPC::onUser(int n) {
    if (n != 0) return;
    player_stop(game());
    if (speechi != static_cast<int>(text.size())) {
        // A talk counter changed from outside may lie past the lines: start over.
        if (speechi < 0 || speechi > static_cast<int>(text.size())) speechi = 0;
        talk_text_box(game(), this, text[speechi], sound);
        ++speechi;
    } else {
        game().global("playable") = 1;
        speechi = 0;
    }
}

void NPC::describe(gd::KindBuilder<NPC>& b) {
    b.array("text", &NPC::text).field("sound", &NPC::sound);
}

}  // namespace gloam
