#include "core/player_helpers.h"

#include "platform/engine/game.h"

namespace gloam {

// The avatar lives in a higher layer: reach it by kind name and its declared fields.
static void stop_own_speeds(gd::Instance& avatar) {
    avatar.set("xSPD", 0);
    avatar.set("ySPD", 0);
}

void player_stop(gd::Game& game) {
    gd::Instance* p = game.first("Player");
    if (!p) return;
    game.global("playable") = 0;
    stop_own_speeds(*p);
}

void player_start(gd::Game& game, gd::Instance* self) {
    game.global("playable") = 1;
    if (gd::Instance* p = game.first("Player")) {
        p->visible = true;
        stop_own_speeds(*p);
    }
    if (self) game.perform(self, 0);
}

void scr_depth(gd::Instance& self) { self.depth = -self.y; }

}  // namespace gloam
