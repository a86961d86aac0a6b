/*
 * Hides the change from battle to overworld behind a black cover. onStep raises the opacity,
 * leaves the battle or duel once the screen is fully covered, then lowers it and destroys the
 * instance, whose onDestroy lets the player move again.
 */
#include "battle/CombatEnder.h"

#include "battle/combat_room.h"
#include "core/core_util.h"
#include "online/zov_session.h"
#include "platform/service/svc.h"

namespace gloam {

namespace {

constexpr double kCoverDepth = -1000000;
constexpr double kEps = 1e-9;  // tenths added up drift by a few ulps

// The duel's way back: the shared world again, then the duel's own exit.
void leave_duel(gd::Game& g) {
    // A negative id means there is no such session to join, so one is created.
    const std::int64_t world = zov_session_find_by_type(g, 1);
    if (world < 0) svc_session_create(g, 1);
    else svc_session_join(g, world);
    g.global("lastID") = 0;
    g.global("lastOpponent") = "";
    g.global("idPVP") = 0;
    call_if(g, "pvp_end");
}

}  // namespace

void CombatEnder::onCreate() {
    persistent = true;  // its second half runs in the overworld
    depth = kCoverDepth;
    phase = 0;
    coverOpacity = 0;
    coverFadeFrames = 10;
}

void CombatEnder::onStep() {
    gd::Game& g = game();
    const double stepBy = 1.0 / coverFadeFrames;
    if (phase == 0) {
        coverOpacity += stepBy;
        // With steps of 0.1 this is true on the tenth, at 1.0. The small margin keeps a sum that
        // drifted just above 0.9 from switching a frame early.
        if (coverOpacity > 1 - stepBy + kEps) {
            phase = 1;
            g.activateKind("MusicCont");
            if (in_room(g, "room_pvp")) leave_duel(g);
            else combat_end(g);
        }
    } else {
        coverOpacity -= stepBy;
        // The same margin on the way down: 0.1 remains for a frame, and the tenth step ends it.
        if (coverOpacity < stepBy - kEps) destroy();
    }
}

void CombatEnder::onDestroy() { game().global("playable") = 1; }

void CombatEnder::onDrawEnd() {
    gd::Game& g = game();
    const gd::View& v = g.view(0);
    // Clamped because the added tenths can land slightly outside 0 to 1.
    const double a = coverOpacity < 0 ? 0 : (coverOpacity > 1 ? 1 : coverOpacity);
    g.drawSpriteExt(g.spriteNumber("sprScreenCover"), 0, v.x, v.y, v.w, v.h, 0, gd::kBlack, a);
}

void CombatEnder::describe(gd::KindBuilder<CombatEnder>& b) {
    b.field("phase", &CombatEnder::phase)
        .field("coverOpacity", &CombatEnder::coverOpacity)
        .field("coverFadeFrames", &CombatEnder::coverFadeFrames);
}

void register_combat_ender(gd::Game& game) { game.addDescribed<CombatEnder>("CombatEnder"); }

}  // namespace gloam
