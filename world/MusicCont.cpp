/*
 * Keeps the playing music in step with the current room and, unless the Android global is 1,
 * reports the player and the room to the presence service. Each room start sets alarm 0, whose
 * handler looks up the room's sound and pitch, hands them to audio_music and sets itself again.
 * The sound number and the handle of its playing instance are both remembered, because different
 * paths stop the music by one or the other.
 */
#include "world/MusicCont.h"

#include <string_view>

#include "core/core_util.h"
#include "core/draw_helpers.h"
#include "platform/presence/presence.h"
#include "world/area_names.h"
#include "world/music_table.h"
#include "core/roomAU.h"

#include "platform/service/svc.h"

namespace gloam {

namespace {

// RoleIcon: the avatar's role -> the presence's small image key.
struct RoleIconRow {
    std::string_view role, key;
};
constexpr RoleIconRow kRoleIcons[] = {
    {"VIP", "soul_vip"},     {"Admin", "soul_admin"},         {"Player", "soul_player"},
    {"Owner", "soul_owner"}, {"Co-Owner", "soul_coowner"},    {"Developer", "soul_developer"},
    {"Artist", "soul_artist"},
};

// Roles match exactly, case included; a role without a row, such as an empty one, gets
// soul_player.
std::string role_icon(const std::string& role) {
    for (const RoleIconRow& r : kRoleIcons)
        if (r.role == role) return std::string(r.key);
    return "soul_player";
}

}  // namespace

void MusicCont::onCreate() {
    persistent = true;
    lastMus = -1;
    musDat = -1;
    pitchNumber = 1;
}

void MusicCont::audio_music(int sound, int priority, bool loops, double pitch) {
    gd::Game& g = game();
    if (global_int(g, "music") == 0) return;
    // A changed pitch stops the old track here, so the playing check below lets the same sound
    // start again: going from pitch 1 to 0.8 restarts it.
    if (!gd::approxEqual(pitchNumber, pitch) && lastMus >= 0) g.stopSound(lastMus);
    if (g.soundIsPlaying(sound)) return;
    if (musDat >= 0) g.stopSound(musDat);
    lastMus = sound;
    musDat = g.playSound(sound, priority, loops);
    if (musDat >= 0) {
        g.setPitch(musDat, pitch);
        g.setGain(musDat, 1);
    }
    pitchNumber = pitch;
}

void MusicCont::onAlarm(int n) {
    if (n != 0) return;
    // Set again before the music check, so the handler keeps running while music is off and finds
    // the setting once it is switched on.
    alarm[0] = 30;
    gd::Game& g = game();
    if (global_int(g, "music") == 0) return;
    int sound = -1;
    double pitch = 1;
    if (music_for_room(g, g.roomIndex(), sound, pitch)) audio_music(sound, 1, true, pitch);
    else if (lastMus >= 0) g.stopSound(lastMus);
}

void MusicCont::onRoomStart() {
    // Set before the Android return, since room music depends on this alarm there too.
    alarm[0] = 1;
    gd::Game& g = game();
    if (global_int(g, "Android") == 1) return;
    if (any_of(g, "ZOV") && svc_is_logged_in(g)) {
        if (gd::Instance* p = find_player(g)) {
            presence_set_details(g, roomAU(g, g.roomIndex()));
            presence_set_small_text(g, svc_self_name(g) + " - LV " + g.globalOr("Level", 0).str());
            presence_set_small_image(g, role_icon(p->get("Role2").str()));
        }
        presence_update(g);
    } else {
        presence_set_details(g, "(Not Logged In)");
        presence_set_state(g, "");
        presence_update(g);
    }
    presence_set_start_time(g, 0);
    presence_update(g);
    // The oldest instance runs its room entry first and keeps its fields.
    for (MusicCont* m : g.all<MusicCont>())
        if (m != this) m->destroy();
    if (const AreaNameRow* row = area_name_row(g, g.roomIndex())) {
        if (row->name) presence_set_state(g, *row->name);
        presence_update(g);
    }
}

void MusicCont::onGameEnd() {
    gd::Game& g = game();
    presence_clear(g);
    presence_renew(g);
    presence_update(g);
    presence_shutdown(g);
}

// n rises before it is used: with n = 0 and top = 100 the row is drawn at 100 + 30 + 20 = 150, the
// next at 170.
void add_music_list(gd::Game& game, int& n, double top, const std::string& name) {
    ++n;
    const gd::Colour c = game.colour();
    game.setColour(gd::kWhite);
    draw_text_outline(game, 5, top + 30 + 20 * n, " - " + name);
    game.setColour(c);
}

void MusicCont::describe(gd::KindBuilder<MusicCont>& b) {
    b.field("lastMus", &MusicCont::lastMus)
        .field("musDat", &MusicCont::musDat)
        .field("pitchNumber", &MusicCont::pitchNumber);
}

}  // namespace gloam
