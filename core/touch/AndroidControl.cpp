/*
 * Turns touches into the action flags of KeyCont and draws the controls that take them. Each
 * control keeps its placed overlay position in xl, yl; every step controlStep derives the
 * collision area in the room from it, and the touch tests that follow depend on that area. Drawing
 * goes back to xl, yl, so it stays fixed on the screen while the view scrolls. The buttons share
 * one class driven by a table row, while the stick feeds the four directions from an extension
 * object that outlives its instance.
 */
#include "core/touch/AndroidControl.h"

#include <utility>

#include "core/core_util.h"
#include "core/touch/touch_input.h"
#include "platform/joystick/joystick.h"

namespace gloam {

// Row N belongs to ControlButtonOf<N>. The rows must number kTouchButtons: with fewer, the rest
// would be zero-filled and register_touch would pass null names.
const TouchButtonDef kTouchButtonDefs[kTouchButtons] = {
    {"ControlZ", "spr_touch_z", InputAction::primary, TouchType::Held, TouchGuard::Visible},
    {"ControlX", "spr_touch_x", InputAction::secondary, TouchType::Held, TouchGuard::Visible},
    {"ControlC", "spr_touch_c", InputAction::c, TouchType::Held, TouchGuard::Visible},
    {"ControlEscape", "sprContEsc", InputAction::pause, TouchType::Held, TouchGuard::Visible},
    {"ControlUp", "spr_touch_up", InputAction::up, TouchType::Held, TouchGuard::Visible},
    {"ControlDown", "spr_touch_down", InputAction::down, TouchType::Held, TouchGuard::Visible},
    {"ControlLeft", "spr_touch_left", InputAction::left, TouchType::Held, TouchGuard::Visible},
    {"ControlRight", "spr_touch_right", InputAction::right, TouchType::Held, TouchGuard::Visible},
    {"ControlT", "spr_touch_t", InputAction::chat, TouchType::Release, TouchGuard::Visible},
    {"ControlEmote", "spr_touch_emote", InputAction::dance, TouchType::Release, TouchGuard::NotCombat},
    {"ControlSkins", "spr_touch_skins", InputAction::skin, TouchType::Release, TouchGuard::NotCombat},
    {"ControlOutfits", "spr_touch_outfits", InputAction::outfit, TouchType::Release, TouchGuard::NotCombat},
    {"ControlSkin", "spr_touch_skin", InputAction::skin, TouchType::Release, TouchGuard::Avatar},
    {"ControlOutfit", "spr_touch_outfit", InputAction::outfit, TouchType::Release, TouchGuard::Avatar},
};

namespace {

// The setting is a percentage: the default 70 becomes an alpha of 0.7.
double opacity(gd::Game& g) { return g.globalOr("opacity_android", 70).num() / 100; }
gd::VirtualStick& stick0(gd::Game& g) { return g.ext<gd::Joysticks>()[0]; }

}  // namespace

// The Escape button is recognised by its sprite, not its kind. The hiding lasts until the next
// controlStep, which sets visible afresh, so an open entry has to repeat this call every frame.
void touch_hide_for_entry(gd::Game& game) {
    if (!game.kind("AndroidControl")) return;
    const int esc = game.spriteNumber("sprContEsc");
    for (gd::Instance* c : game.all("AndroidControl"))
        if (c->sprite_index != esc) c->visible = false;
}

void scr_android_control_init(KeyCont& k) {
    for (int a = 0; a < kInputActions; ++a) k.flag(static_cast<InputAction>(a)) = 0;
}

// ---- AndroidControl -------------------------------------------------------------------------

void AndroidControl::describe(gd::KindBuilder<AndroidControl>& b) {
    b.field("xl", &AndroidControl::xl).field("yl", &AndroidControl::yl).field("wide", &AndroidControl::wide);
}

void AndroidControl::onCreate() {
    // Keeps the placed position apart from x and y, which place_by_view overwrites. Scaling x
    // itself on a 640 view would double it again at each step.
    xl = x;
    yl = y;
    persistent = true;
    depth = kTouchControlDepth;
    image_blend = gd::kWhite;
    image_speed = 0;
    image_alpha = opacity(game());
}

void AndroidControl::controlStep() {
    gd::Game& g = game();
    image_alpha = opacity(g);
    // In the login room only the Escape button stays; the text entries hide the rest
    // again later in the frame, so they do not draw while an entry is open.
    visible = !in_room(g, "room_zov") || sprite_index == g.spriteNumber("sprContEsc");
    // A hidden control is not moved, so its collision area stays where it was last placed.
    if (visible) place_by_view(g, *this, xl, yl);
}

void AndroidControl::onDrawGui() { draw_at_overlay(game(), *this, xl, yl, image_alpha); }

// ---- buttons --------------------------------------------------------------------------------

void ControlButton::onCreate() {
    // ControlButtonOf sets def before calling this. Without a def the button keeps its placed
    // sprite, and onStep stops after controlStep.
    AndroidControl::onCreate();
    if (def) sprite_index = game().spriteNumber(def->sprite);
}

void ControlButton::onStep() {
    controlStep();
    if (!def) return;
    gd::Game& g = game();
    const bool combat = in_room(g, "room_combat");
    gd::Instance* player = find_player(g);
    bool writes = false;
    // visible is the value controlStep has just set, not one left over from the previous frame.
    // NotCombat does not look at it, so those buttons write their flag even in the login room,
    // where they are hidden.
    switch (def->guard) {
    case TouchGuard::Visible: writes = visible; break;
    case TouchGuard::NotCombat: writes = !combat; break;
    case TouchGuard::Avatar: writes = visible && player && !combat; break;
    }
    const bool touched = scrGetAndroidGesture(g, *this, "check");
    // A blocked guard leaves the flag alone instead of writing 0. ControlSkin and ControlSkins
    // share one action, so a blocked ControlSkin does not wipe what the other wrote.
    if (writes) {
        // Held gives 1 for as long as a touch is down on the button; Release gives 1 just in the
        // step where the finger lifts inside it.
        const bool on = def->type == TouchType::Held ? touched : scrGetAndroidGesture(g, *this, "release");
        key_set_flag(g, def->action, on ? 1 : 0);
    }
    if (def->guard != TouchGuard::Avatar) {
        image_index = touched ? 1 : 0;
        return;
    }
    // Replaces the opacity from controlStep, so Avatar buttons ignore the opacity setting while
    // their guard holds.
    if (writes) image_alpha = touched ? 0.2 : 0.5;
    visible = player && player->visible && global_int(g, "playable") == 1 && global_int(g, "chatmenu") == 0 &&
              !combat && !in_room(g, "room_disconnect");
}

// ---- obj_joystick ---------------------------------------------------------------------------

namespace {
constexpr int kBaseSmall = 1425, kKnobSmall = 1423, kBaseLarge = 1426, kKnobLarge = 1424;
}

void obj_joystick::describe(gd::KindBuilder<obj_joystick>& b) { b.field("wasVisible", &obj_joystick::wasVisible); }

void obj_joystick::onCreate() {
    AndroidControl::onCreate();
    wasVisible = visible ? 1 : 0;
    stick0(game()).setup(x, y, 30, 100, kBaseSmall, kKnobSmall);
}

// Must be read before controlStep sets visible again. A text entry hides the stick at the end of a
// frame, and this copy carries that into onStep, which then switches the stick off.
void obj_joystick::onBeginStep() { wasVisible = visible ? 1 : 0; }

void obj_joystick::onStep() {
    gd::Game& g = game();
    gd::VirtualStick& s = stick0(g);
    if (global_int(g, "Android") != 1 || global_int(g, "Android_Control") == 0) {
        // The stick lives in the extension, not in this instance, so it has to be switched off
        // before the instance goes.
        s.setOn(false);
        destroy();
        return;
    }
    s.setOn(wasVisible == 1);
    controlStep();
    s.update(touch_points(g));
    // On a 640 screen x, y are twice the placed position, as the overlay needs. Elsewhere x, y
    // include the view's offset, so the stick takes xl, yl: with xl 40 and the view at 100, x is
    // 140 but the stick stays at 40.
    if (screen_is_640(g)) {
        s.setRadius(60);
        s.setSprites(kBaseLarge, kKnobLarge);
        s.setPosition(x, y);
    } else {
        s.setRadius(30);
        s.setSprites(kBaseSmall, kKnobSmall);
        s.setPosition(xl, yl);
    }
    // Each axis is tested alone, so a diagonal sets two flags: 0.7 across and -0.7 down gives
    // right and up. Below the threshold 0 is written, which ends the movement.
    key_set_flag(g, InputAction::down, s.axisY() > 0.5 ? 1 : 0);
    key_set_flag(g, InputAction::up, s.axisY() < -0.5 ? 1 : 0);
    key_set_flag(g, InputAction::right, s.axisX() > 0.5 ? 1 : 0);
    key_set_flag(g, InputAction::left, s.axisX() < -0.5 ? 1 : 0);
}

void obj_joystick::onDrawGui() {
    gd::Game& g = game();
    // Alpha is shared drawing state, so it goes back to 1 for whatever is drawn next.
    g.setAlpha(opacity(g));
    stick0(g).draw(g);
    g.setAlpha(1);
}

// ---- obj_border -----------------------------------------------------------------------------

void obj_border::onCreate() {
    xl = x;
    yl = y;
    persistent = true;
    depth = kTouchControlDepth;
    image_speed = 0;
    // A sprite given by the placement wins over the default.
    if (sprite_index < 0) sprite_index = game().spriteNumber("spr_touch_border");
}

void obj_border::onStep() {
    if (visible) place_by_view(game(), *this, xl, yl);
}

void obj_border::onDrawGui() {
    gd::Game& g = game();
    if (g.isAndroid() || g.fullscreen()) draw_at_overlay(g, *this, xl, yl, 1);
}

// ---- registration ---------------------------------------------------------------------------

namespace {
// The fold expands to one addKind call per table row, with N serving as both the type's argument
// and the row index.
template <std::size_t... N>
void add_buttons(gd::Game& game, std::index_sequence<N...>) {
    (game.addKind<ControlButtonOf<N>>(kTouchButtonDefs[N].kind, "AndroidControl").priority(kTouchControlPriority),
     ...);
}
}  // namespace

void register_touch(gd::Game& game) {
    {
        auto b = game.addKind<AndroidControl>("AndroidControl");
        AndroidControl::describe(b);
        b.priority(kTouchControlPriority);
    }
    add_buttons(game, std::make_index_sequence<kTouchButtons>{});
    {
        auto b = game.addKind<obj_joystick>("obj_joystick", "AndroidControl");
        obj_joystick::describe(b);
        b.priority(kTouchControlPriority);
    }
    game.addKind<obj_border>("obj_border").field("xl", &obj_border::xl).field("yl", &obj_border::yl);
    game.addScript("scr_android_control_init", [](gd::Game& g, gd::Instance* self, const std::vector<gd::Value>&) {
        // A KeyCont that calls the script resets itself; other callers reset the one key_cont
        // finds, and with none the call does nothing.
        KeyCont* k = dynamic_cast<KeyCont*>(self);
        if (!k) k = key_cont(g);
        if (k) scr_android_control_init(*k);
        return gd::Value(0);
    });
}

}  // namespace gloam
