/*
 * Plays the lead-in to a battle: the avatar freezes, the heart blinks on black, flies to its
 * battle place, and the room changes. In CombatStarter a chain of alarms drives the phases, each
 * arming the next, while onStep moves the heart and onDrawEnd paints what the phase calls for.
 * PVPStarter reuses the opening and the blinking, but lets the heart's arrival trigger the room
 * change and then fades its own cover in the duel room.
 */
#include "battle/CombatStarter.h"

#include "core/core_util.h"

namespace gloam {

namespace {

constexpr double kStarterDepth = -1000000;  // its late drawing covers the whole room

void goto_named(gd::Game& g, const char* room) {
    int n = g.roomNumber(room);
    // An unknown room name leaves the game where it is.
    if (n >= 0) g.gotoRoom(n);
}

void freeze_avatar_pose(gd::Game& g) {
    if (gd::Instance* p = find_player(g)) {
        p->image_index = 0;
        p->image_speed = 0;
        p->set("onlineState", "encounter");
    }
}

}  // namespace

void CombatStarter::onCreate() {
    gd::Game& g = game();
    depth = kStarterDepth;
    phase = 0;
    phase_ammo = 5;
    opaque = 1;
    moveFrames = 15;
    if (gd::Instance* p = find_player(g)) {
        x = p->x;
        y = p->y - p->get("yOffset").num() + 30;  // a point on the avatar's body
    }
    // Half of the heart's first battle place (48, 454), in the overworld view.
    targetX = g.view(0).x + 24;
    targetY = g.view(0).y + 227;
    // -1 stands for no music, and the later sound calls are skipped for it.
    lastMusic = -1;
    if (gd::Instance* m = first_of(g, "MusicCont")) lastMusic = m->get("lastMus").i();
    if (lastMusic >= 0) g.stopSound(lastMusic);
    g.playSound("sndEncounter");
    // The chain in steps: 15 until black, six blinks 2 apart, 1 more before the flight, 10 of
    // flight and 15 of plain black, 53 in all.
    alarm[0] = 15;
}

void CombatStarter::onAlarm(int n) {
    gd::Game& g = game();
    switch (n) {
    case 0:
        phase = 1;
        alarm[1] = 2;
        break;
    case 1:
        // Starting at 1, six toggles bring it back to 1, so the heart is visible when it sets off.
        opaque = opaque == 1 ? 0 : 1;
        if (opaque == 0) g.playSound("sndEncounter_2");
        // Five firings use up phase_ammo and re-arm the alarm; the sixth finds it at 0 and moves
        // on.
        if (phase_ammo > 0) {
            --phase_ammo;
            alarm[1] = 2;
        } else {
            g.playSound("sndEncounter_3");
            g.global("playable") = 1;  // the avatar still takes no input while a starter exists
            alarm[2] = 1;
        }
        break;
    case 2:
        // Speed is the distance over 15 frames: 150 pixels away gives 10 a step.
        xSPD = (targetX - x) / moveFrames;
        ySPD = (targetY - y) / moveFrames;
        phase = 2;
        alarm[3] = 10;
        break;
    case 3:
        // Placed exactly on the target, as this alarm comes after 10 steps and the speed is set
        // for 15.
        x = targetX;
        y = targetY;
        phase = 3;
        alarm[4] = 15;
        break;
    case 4:
        g.global("gameState") = 1;
        goto_named(g, "room_combat");
        // Undoes the "encounter" state that the frozen pose put on the avatar.
        if (gd::Instance* p = find_player(g)) p->set("onlineState", "normal");
        destroy();
        break;
    default: break;
    }
}

void CombatStarter::onStep() {
    gd::Game& g = game();
    // Repeated each step, since the controller could set the track going again.
    if (lastMusic >= 0) g.pauseSound(lastMusic);  // the music controller keeps running
    if (phase != 2) return;
    if (gd::Instance* p = find_player(g)) p->set("onlineState", "normal");
    // Testing x is enough because both axes are timed to arrive together. Within one step of the
    // target the heart snaps to it instead of passing it; with no horizontal distance it snaps at
    // once.
    if (std::abs(targetX - x) <= std::abs(xSPD)) {
        x = targetX;
        y = targetY;
    } else {
        x += xSPD;
        y += ySPD;
    }
}

void CombatStarter::onDrawEnd() {
    gd::Game& g = game();
    // Applied on each draw of the first two phases, so the pose holds against other code that
    // animates the avatar.
    if (phase <= 1) freeze_avatar_pose(g);
    if (phase == 0) return;
    const gd::Colour c = g.colour();
    const double a = g.alpha();
    g.setColour(gd::kBlack);
    g.setAlpha(1);
    // Far larger than the view, so it covers the scene wherever the view stands.
    g.drawRect(-10000, -10000, 10000, 10000, false);
    g.setColour(c);
    g.setAlpha(a);
    gd::Instance* p = find_player(g);
    // During the blinking the avatar is drawn again on top of the black.
    if (phase == 1 && p && p->sprite_index >= 0)
        g.drawSpriteExt(p->sprite_index, 0, p->x, p->y, p->image_xscale, p->image_yscale, p->image_angle,
                        p->image_blend, 1);
    // In phase 3 neither figure is drawn, which leaves plain black until the room changes.
    if (phase <= 2 && opaque == 1) {
        // Without an avatar the heart falls back to frame 1 and red.
        const double frame = p ? p->get("skin_soul_type").num() : 1;
        const gd::Colour tint = p ? static_cast<gd::Colour>(p->get("NameColor").num()) : gd::kRed;
        g.drawSpriteExt(g.spriteNumber("sprHeartMenu"), frame, x, y, 1, 1, 0, tint, opaque);
    }
}

void PVPStarter::onCreate() {
    CombatStarter::onCreate();
    persistent = true;  // its cover clears in the duel room
    coverOpacity = 1;
    game().global("playable") = 0;
}

void PVPStarter::onAlarm(int n) {
    gd::Game& g = game();
    // Takes over the last blink, because the base version would set playable to 1.
    if (n == 1 && phase_ammo == 0) {
        opaque = opaque == 1 ? 0 : 1;
        if (opaque == 0) g.playSound("sndEncounter_2");
        g.playSound("sndEncounter_3");  // the avatar stays frozen: the duel room frees nothing
        alarm[2] = 1;
        return;
    }
    // Arms no further alarm: the flight runs its full length and onStep notices the arrival.
    if (n == 2) {
        xSPD = (targetX - x) / moveFrames;
        ySPD = (targetY - y) / moveFrames;
        phase = 2;
        return;
    }
    if (n == 1 || n == 0) CombatStarter::onAlarm(n);
}

void PVPStarter::onStep() {
    gd::Game& g = game();
    if (phase == 3) {
        coverOpacity -= 0.1;
        // Ten subtractions of 0.1 from 1 leave a tiny remainder rather than 0, hence the small
        // tolerance.
        if (coverOpacity <= 1e-9) destroy();
        return;
    }
    if (lastMusic >= 0) g.pauseSound(lastMusic);
    if (phase != 2) return;
    if (std::abs(targetX - x) <= std::abs(xSPD)) {
        x = targetX;
        y = targetY;
        // Set before the room change, so this persistent instance draws its cover, not the heart,
        // once the duel room appears.
        phase = 3;
        g.global("gameState") = 1;
        goto_named(g, "room_pvp");
        return;
    }
    x += xSPD;
    y += ySPD;
}

void PVPStarter::onDrawEnd() {
    if (phase != 3) {
        CombatStarter::onDrawEnd();
        return;
    }
    gd::Game& g = game();
    const gd::View& v = g.view(0);
    const double a = coverOpacity < 0 ? 0 : (coverOpacity > 1 ? 1 : coverOpacity);
    g.drawSpriteExt(g.spriteNumber("sprScreenCover"), 0, v.x, v.y, v.w, v.h, 0, gd::kBlack, a);
}

void PVPStarter::describe(gd::KindBuilder<PVPStarter>& b) { b.field("coverOpacity", &PVPStarter::coverOpacity); }

void CombatStarter::describe(gd::KindBuilder<CombatStarter>& b) {
    b.field("phase", &CombatStarter::phase)
        .field("phase_ammo", &CombatStarter::phase_ammo)
        .field("opaque", &CombatStarter::opaque)
        .field("moveFrames", &CombatStarter::moveFrames)
        .field("targetX", &CombatStarter::targetX)
        .field("targetY", &CombatStarter::targetY)
        .field("xSPD", &CombatStarter::xSPD)
        .field("ySPD", &CombatStarter::ySPD)
        .field("lastMusic", &CombatStarter::lastMusic);
}

void register_combat_starter(gd::Game& game) {
    game.addDescribed<CombatStarter>("CombatStarter");
    // Names CombatStarter as the parent kind; its own description adds just coverOpacity.
    game.addDescribed<PVPStarter>("PVPStarter", "CombatStarter");
}

}  // namespace gloam
