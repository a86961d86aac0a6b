/*
 * Halts and releases the avatar through the global `playable`, zeroing its speeds both times, and
 * derives an instance's depth from its y.
 */
#include "player/player_helpers.h"

#include "platform/engine/game.h"
#include "player/Player.h"

void player_stop(gd::Game& game) {
    Player* p = game.first<Player>();
    // Without an avatar `playable` stays unchanged here, while player_start sets it regardless.
    if (!p) return;
    game.global("playable") = 0;
    p->xSPD = 0;
    p->ySPD = 0;
}

void player_start(gd::Game& game, gd::Instance* self) {
    game.global("playable") = 1;
    if (Player* p = game.first<Player>()) {
        p->visible = true;
        p->xSPD = 0;
        p->ySPD = 0;
    }
    if (self) game.perform(self, 0);
}

void scr_depth(gd::Instance& self) { self.depth = -self.y; }
