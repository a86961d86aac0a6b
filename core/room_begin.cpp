/*
 * Sets the game up when the start room opens. The setup drops touch controls of the wrong layout,
 * loads the clamped settings into globals, resets the run-time globals, creates the controllers
 * and finally moves on to room_keys when that room exists. Settings have to be loaded before the
 * check of Android_Control further down, because that global comes from settings.ini.
 */
#include "core/room_begin.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>

#include "core/Event.h"
#include "core/GlobalCont.h"
#include "core/core_util.h"

namespace gloam {

const SettingRow kSettings[kSettingRows] = {
    {"Controls", "control_type", "Android_Control", 0, 1, false},
    {"Controls", "opacity", "opacity_android", 70, 100, false},
    {"OPTIONS", "Music", "music", 1, 1, true},
    {"OPTIONS", "Sound", "sound", 1, 1, true},
    {"OPTIONS", "PVP_ENABLE", "pvp_enable", 1, 1, true},
    {"OPTIONS", "AUTORUN_ENABLE", "autorun_enable", 0, 1, true},
    {"OPTIONS", "NAME_STYLE", "name_style", 0, 2, false},
};

void read_local_settings(gd::Game& game) {
    gd::Ini& ini = game.settings();
    if (ini.path().empty() && !game.config().configDir.empty())
        ini.open((std::filesystem::path(game.config().configDir) / "settings.ini").string());
    for (const SettingRow& r : kSettings) {
        double v = ini.readReal(r.section, r.key, r.dflt);
        // std::clamp would let a NaN through, so a non-finite value goes back to the default
        // first.
        if (!std::isfinite(v)) v = r.dflt;
        v = std::clamp(v, 0.0, r.max);
        // A stored 5 is clamped to 1 and gives 1; a stored 0.5 passes the clamp unchanged and
        // gives 0.
        if (r.flag) v = gd::approxEqual(v, 1) ? 1 : 0;
        game.global(r.global) = v;
    }
}

bool touch_layout_keeps(int wide, double w, double h) {
    // Wide means a ratio of at least 2: 2400 x 1080 floors to 2 and is wide, 1920 x 1080 floors to
    // 1 and is not. A zero height counts as narrow.
    const bool wideScreen = h > 0 && std::floor(w / h) > 1;
    return wide == 1 ? wideScreen : !wideScreen;
}

namespace {

void begin_setup(gd::Game& g) {
    const double gw = g.overlayWidth(), gh = g.overlayHeight();
    // Each placed touch control keeps only its own layout.
    if (g.kind("AndroidControl"))
        for (gd::Instance* c : g.all("AndroidControl"))
            if (!touch_layout_keeps(c->get("wide").i(), gw, gh)) c->destroy();

    read_local_settings(g);
    g.global("__gui_width") = gw;
    g.global("__gui_height") = gh;
    g.global("gamepadID") = -1;
    g.global("gamepad") = 0;
    g.global("_face_dialog") = 0;
    g.global("_face_index") = 0;
    // With a fixed seed the clock must stay out, or runs would differ.
    if (!g.config().fixedSeed)
        g.randomize(static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));
    for (const char* name : {"initReset", "petMenu", "__switch", "Level", "idPVP"}) g.global(name) = 0;
    g.create<GlobalCont>();
    g.create<Event>();
    g.global("__shift") = 0;
    if (g.kind("MusicCont")) g.create("MusicCont");
    g.global("Android") = g.isAndroid() ? 1 : 0;
    if (!g.isAndroid()) destroy_all_of(g, "AndroidControl");
    g.global("_keyboard_string") = "";
    if (global_int(g, "Android_Control") == 1)
        for (const char* k : {"ControlDown", "ControlUp", "ControlLeft", "ControlRight"}) destroy_all_of(g, k);
    const int keys = g.roomNumber("room_keys");
    if (keys >= 0) g.gotoRoom(keys);
}

}  // namespace

void define_room_begin(gd::Game& game) {
    gd::RoomDef& r = game.defineRoom("room_begin");
    r.setup = begin_setup;
}

}  // namespace gloam
