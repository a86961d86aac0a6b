/*
 * Sets up and maintains the state shared across rooms, most of it in global variables, from one
 * persistent GlobalCont. Each frame its begin step clears the input flags a gamepad drives, its
 * step sets them again from the pad and handles the function keys, and its end step recomputes
 * maxHP and bounds hp. The pause input creates an Escape, which ends the game if the input is held
 * long enough. Camera and GameOver are small separate instances for view borders and for the
 * return to room_init after a loss.
 */
#include "core/GlobalCont.h"

#include <algorithm>

#include "core/KeyCont.h"
#include "core/core_util.h"
#include "core/game_lists.h"
#include "core/toasts.h"
#include "platform/service/svc.h"

namespace gloam {

namespace {

// The handle becomes -1 once freed, because onDestroy and onGameEnd both pass the same names here
// and must not meet the old number again.
void free_list_global(gd::Game& game, const char* name) {
    gd::Value& v = game.global(name);
    if (v.isNumber() && list_free(game, v.i())) v = gd::Value(-1);
}

bool android(gd::Game& game) { return global_int(game, "Android") == 1 || game.isAndroid(); }

bool any_pad(const gd::Input& in) {
    for (int s = 0; s < gd::kPadSlots; ++s)
        if (in.padConnected(s)) return true;
    return false;
}

// Flags the gamepad owns (every one but message).
constexpr InputAction kPadFlags[12] = {InputAction::right, InputAction::left,   InputAction::down,
                                       InputAction::up,    InputAction::c,      InputAction::secondary,
                                       InputAction::primary, InputAction::pause, InputAction::skin,
                                       InputAction::dance, InputAction::outfit, InputAction::chat};

}  // namespace

// Level 1 gives 20 and level 19 gives 92; level 20 jumps to 99, where the formula would give 96.
// The clamp also turns a negative result into 0.
double max_hp_for_level(double level) {
    double m = level >= 20 ? 99 : 16 + 4 * level;
    return std::clamp(m, 0.0, 99.0);
}

GlobalCont* global_cont(gd::Game& game) { return game.first<GlobalCont>(); }

void GlobalCont::onCreate() {
    gd::Game& g = game();
    for (GlobalCont* o : g.all<GlobalCont>())
        if (o != this) {
            // Must be set before destroy(), or onDestroy would free the lists and the KeyCont that
            // belong to the surviving instance.
            duplicate = true;
            destroy();
            return;
        }
    persistent = true;
    g.global("enemyList") = list_create(g);
    g.global("drops") = list_create(g);
    g.global("IsFullscreen") = g.fullscreen() ? 1 : 0;
    g.global("visiblename") = 1;
    const bool load = in_room(g, "room_init");
    if (load) {
        // Reuse the inventory list the player load kept alive; never leave it behind.
        if (auto* inv = list_of(g, "inventory")) inv->clear();
        else g.global("inventory") = list_create(g);
        call_if(g, "load_item_list", {}, this);
    }
    g.create<KeyCont>();
    g.global("question") = 0;
    g.global("lastAction") = "";
    g.global("lastDamage") = 0;
    g.global("lastTarget") = id();
    g.global("gameState") = 0;
    player_room = 0;
    player_x = player_y = 0;
    // In room_init a Level of 3 gives 28; elsewhere the start value is 20, the same as for level
    // 1. onEndStep recomputes maxHP every frame but does not refill hp.
    maxHP = load ? 16 + 4 * g.globalOr("Level", 0).num() : 20;
    hp = maxHP;
    g.global("chatmenu") = 0;
    g.global("playable") = 0;
    g.global("room_spd") = 30;
}

void GlobalCont::onDestroy() {
    if (duplicate) return;
    gd::Game& g = game();
    free_list_global(g, "enemyList");
    free_list_global(g, "drops");
    // In room_init the inventory list is left alive, since onCreate clears and reuses it there.
    // onGameEnd has no such exception.
    if (!in_room(g, "room_init")) free_list_global(g, "inventory");
    g.destroyAll("KeyCont");
}

void GlobalCont::onGameEnd() {
    gd::Game& g = game();
    free_list_global(g, "enemyList");
    free_list_global(g, "inventory");
    free_list_global(g, "drops");
}

// Runs before onStep, so a flag set from the pad lasts one step unless the button sets it again.
// The message flag is not in kPadFlags and keeps its value.
void GlobalCont::onBeginStep() {
    gd::Game& g = game();
    if (global_int(g, "sound") == 0) g.stopGroup(1);
    if (!android(g) && any_pad(g.input()))
        for (InputAction a : kPadFlags) key_set_flag(g, a, 0);
}

void GlobalCont::onStep() {
    gd::Game& g = game();
    gd::Input& in = g.input();
    if (global_int(g, "music") == 0) g.stopGroup(0);
    if (global_int(g, "sound") == 0) g.stopGroup(1);

    if (!android(g) && any_pad(in)) {
        if (global_int(g, "gamepad") == 0) {
            // Searches downward, so the highest connected slot wins: with pads in 0 and 2 it picks
            // 2. Slot 0 needs no test, because any_pad has already found a pad somewhere. Buttons
            // are first read on the next step, when gamepad is 1.
            int slot = gd::kPadSlots - 1;
            while (slot > 0 && !in.padConnected(slot)) --slot;
            g.global("gamepadID") = slot;
            g.global("gamepad") = 1;
            zov_popup(g, "Controller Connected (ID:" + std::to_string(slot) + ")", gd::kLime);
        } else {
            const int s = global_int(g, "gamepadID");
            if (in.padConnected(s)) {
                in.padDeadzone = 0.15;
                using gd::PadButton;
                auto held = [&](PadButton b) { return in.padCheck(s, b); };
                auto pressed = [&](PadButton b) { return in.padPressed(s, b); };
                auto set = [&](InputAction a) { key_set_flag(g, a, 1); };
                // Buttons tested with held set their flag again on every step; those tested with
                // pressed set it only on the step the press begins.
                if (held(PadButton::A)) set(InputAction::primary);
                if (held(PadButton::B)) set(InputAction::secondary);
                if (held(PadButton::X)) set(InputAction::pause);
                if (held(PadButton::Y)) set(InputAction::c);
                if (held(PadButton::Back)) set(InputAction::c);
                if (pressed(PadButton::Start)) set(InputAction::dance);
                if (pressed(PadButton::LB)) set(InputAction::skin);
                if (pressed(PadButton::RB)) set(InputAction::chat);
                if (pressed(PadButton::LT)) set(InputAction::outfit);
                if (pressed(PadButton::RT) && global_int(g, "chatmenu") == 0 && global_int(g, "playable") == 1 &&
                    any_of(g, "ZOV")) {
                    if (gd::Instance* p = find_player(g)) {
                        p->set("xSPD", 0);  // the avatar moves by its own speeds
                        p->set("ySPD", 0);
                        // Text typed before the chat opens would otherwise still be in the buffer.
                        in.keyboardString.clear();
                        if (g.kind("ZOVChat")) g.create("ZOVChat");
                    }
                }
                // Both directions are written together, so a later source replaces an earlier one
                // and left and right are not both set.
                auto horiz = [&](bool right) {
                    key_set_flag(g, InputAction::right, right ? 1 : 0);
                    key_set_flag(g, InputAction::left, right ? 0 : 1);
                };
                auto vert = [&](bool down) {
                    key_set_flag(g, InputAction::down, down ? 1 : 0);
                    key_set_flag(g, InputAction::up, down ? 0 : 1);
                };
                // Later rows win: the sticks override the d-pad.
                if (held(PadButton::DRight)) horiz(true);
                if (held(PadButton::DLeft)) horiz(false);
                // Axis 2 is read after axis 0 and overrides it, while a reading of 0 leaves the
                // earlier result. D-pad right with axis 0 at -0.3 and axis 2 at 0 ends as left.
                for (int axis : {0, 2}) {
                    double v = in.padAxisValue(s, axis);
                    if (v > 0) horiz(true);
                    else if (v < 0) horiz(false);
                }
                if (held(PadButton::DDown)) vert(true);
                if (held(PadButton::DUp)) vert(false);
                for (int axis : {1, 3}) {
                    double v = in.padAxisValue(s, axis);
                    if (v > 0) vert(true);
                    else if (v < 0) vert(false);
                }
            }
        }
    } else {
        // Cleared so that the next pad to appear goes through slot selection and the popup again.
        g.global("gamepad") = 0;
    }

    if (key_state(g, InputAction::pause) == KeyPressed && !android(g)) g.create<Escape>();

    if (in.pressed(gd::vk::F(4))) {
        // The toggle follows the stored global, not the window: 0 becomes 1 and requests
        // fullscreen.
        const bool fs = global_int(g, "IsFullscreen") == 0;
        g.global("IsFullscreen") = fs ? 1 : 0;
        g.setFullscreen(fs);
    }
    if (in.pressed(gd::vk::F(3)) && !in_room(g, "room_combat") && global_int(g, "chatmenu") == 0 &&
        global_int(g, "playable") == 1)
        g.global("debug") = global_int(g, "debug") ? 0 : 1;
}

void GlobalCont::onEndStep() {
    gd::Game& g = game();
    if (global_int(g, "sound") == 0) g.stopGroup(1);
    g.setOverlaySize(static_cast<int>(g.view(0).w), static_cast<int>(g.view(0).h));
    maxHP = max_hp_for_level(g.globalOr("Level", 0).num());
    // The bound is the fixed 99, not maxHP, so hp may stand above maxHP at low levels.
    hp = std::clamp(hp, 0.0, 99.0);
}

void GlobalCont::onRoomEnd() { game().global("_keyboard_string") = ""; }

void GlobalCont::onSystemEvent(const gd::SystemEvent& e) {
    // A newly discovered pad takes over as the one being read, even if another is already in use.
    if (e.type == "gamepad discovered") game().global("gamepadID") = e.pad;
}

// ---- Escape -------------------------------------------------------------------

void Escape::onEndStep() {
    // At 0.05 per step, alpha needs 60 steps to go from 0 to 3. On the way num becomes 1 at 0.5,
    // after 10 steps, and 2 at 1.5, after 30.
    if (!gd::approxLE(3, alpha)) {
        alpha += 0.05;
        if (gd::approxLE(3, alpha)) alpha = 3;
    }
    // state lets the alarm be armed only once; setting it to 15 on every step would keep it from
    // ever running out.
    if (gd::approxLE(3, alpha) && state == 0) {
        state = 1;
        alarm[0] = 15;
    }
    // Letting go also cancels during the 15 alarm steps, because the instance is gone before
    // onAlarm can end the game.
    if (key_state(game(), InputAction::pause) == KeyIdle) {
        destroy();
        return;
    }
    if (gd::approxLE(1.5, alpha)) num = 2;
    else if (gd::approxLE(0.5, alpha)) num = 1;
}

void Escape::onAlarm(int n) {
    if (n == 0) game().end();
}

void Escape::onDrawGuiEnd() {
    gd::Game& g = game();
    if (android(g)) return;
    const bool small = g.view(0).w == 320 || g.view(0).h == 240;
    int spr = g.spriteNumber(small ? "sprQuitingSmall" : "sprQuiting");
    if (spr < 0) return;
    // alpha doubles as the hold timer and runs up to 3, so it is capped at 1 for drawing.
    g.drawSpriteExt(spr, num, 0, 0, 1, 1, 0, gd::kWhite, std::min(alpha, 1.0));
}

// ---- Camera -------------------------------------------------------------------

// It lives from the first player load on, across every room change.
void Camera::onCreate() { persistent = true; }

// Borders of half the view leave no slack around its centre: a 320 by 240 view gets 160 and 120.
// They are recomputed each step to follow changes in view size.
void Camera::onStep() {
    gd::View& v = game().view(0);
    v.hborder = v.w / 2;
    v.vborder = v.h / 2;
}

// ---- GameOver -----------------------------------------------------------------

void GameOver::onCreate() {
    gd::Game& g = game();
    alarm[0] = 60;
    if (in_room(g, "room_pvp")) {
        // The loss is counted before the autosave call, so the new total is in place when saving
        // starts.
        g.global("pvpLoses") = g.globalOr("pvpLoses", 0).num() + 1;
        g.callScript("zov_autosave", {gd::Value(0)}, this);  // the save record lives in online
        g.callScript("join_overworld_session");
    }
}

void GameOver::onAlarm(int n) {
    if (n != 0) return;
    // The duel's hearts stop standing for the players at the loser's reload.
    if (in_room(game(), "room_pvp")) svc_configure(game(), 1, 160, 0, 1);
    int room = game().roomNumber("room_init");
    // A negative number means the room was not found, and the current room then stays.
    if (room >= 0) game().gotoRoom(room);
}

void GameOver::onDrawGuiEnd() {
    gd::Game& g = game();
    gd::Colour c = g.colour();
    g.setColour(gd::kBlack);
    g.drawRect(-10, -10, 1000, 1000, false);
    g.setColour(c);
}

void GlobalCont::describe(gd::KindBuilder<GlobalCont>& b) {
    b.field("hp", &GlobalCont::hp)
        .field("maxHP", &GlobalCont::maxHP)
        .field("player_room", &GlobalCont::player_room)
        .field("player_x", &GlobalCont::player_x)
        .field("player_y", &GlobalCont::player_y)
        .priority(kGlobalContPriority);
}

void Escape::describe(gd::KindBuilder<Escape>& b) {
    b.field("alpha", &Escape::alpha).field("num", &Escape::num).field("state",
        &Escape::state);
}

}  // namespace gloam
