/*
 * Runs a touch keyboard whose keys are persistent instances that edit one global text. The
 * keyboard rooms run in a chain; each keeps or destroys the keys created in it and moves on, and
 * the remaining keys stay hidden until keyboard_show(). A key that acts on touch first calls
 * keyStep(), which places its collision area, so the touch tests must come after that call. The
 * globals __shift and __switch choose the page: two keys flip them, and the character keys read
 * them for both label and typed text.
 */
#include "core/keyboard/OnScreenKeyboard.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <utility>

#include "core/core_util.h"
#include "core/room_begin.h"
#include "core/touch/touch_input.h"

namespace gloam {

namespace {

// Rooms whose entry hides every key, whatever was shown before.
constexpr std::array<std::string_view, 11> kHideOnEntry = {
    "room_keys",     "room_keys_wide", "room_keys2", "room_keys2_wide", "room_keys3", "room_keys3_wide",
    "room_mainmenu", "room_banned",    "room_combat", "room_pvp",       "room_shop"};

// The entries that take the on-screen Enter, in the order they are told.
constexpr std::array<std::string_view, 4> kEnterTakers = {"AndroidPassword", "AndroidUsername", "ChatInput",
                                                          "ZOVInput"};

void append_text(gd::Game& g, const std::string& s) {
    std::string t = g.globalOr("_keyboard_string", "").str();
    t += s;
    g.global("_keyboard_string") = t;
}

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool on(gd::Game& g, const char* global) { return global_int(g, global) == 1; }
void flip(gd::Game& g, const char* global) { g.global(global) = on(g, global) ? 0 : 1; }

// The engine's text breaks lines at '#', so that one label is drawn as strokes.
void draw_hash(gd::Game& g, double cx, double cy, double size) {
    const double h = size / 2, q = size / 5;
    g.drawLine(cx - q, cy - h, cx - q, cy + h);
    g.drawLine(cx + q, cy - h, cx + q, cy + h);
    g.drawLine(cx - h, cy - q, cx + h, cy - q);
    g.drawLine(cx - h, cy + q, cx + h, cy + q);
}

}  // namespace

void keyboard_backspace(std::string& text) {
    if (text.empty()) return;
    // Bytes of the form 10xxxxxx continue a UTF-8 sequence, so the loop walks back to its first
    // byte: in 61 C3 A9 it starts at A9, stops at C3 and leaves 61.
    size_t n = text.size() - 1;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    text.erase(n);
}

void keyboard_show(gd::Game& game) {
    if (game.kind("KeyControl"))
        for (gd::Instance* k : game.all("KeyControl")) k->visible = true;
}

void keyboard_hide(gd::Game& game) {
    if (game.kind("KeyControl"))
        for (gd::Instance* k : game.all("KeyControl")) k->visible = false;
}

// active() is asked just before each call, so an entry is judged by the state that earlier ones in
// the order left behind.
void keyboard_enter(gd::Game& game) {
    for (std::string_view kind : kEnterTakers) {
        if (!game.kind(kind)) continue;
        for (gd::Instance* e : game.all(kind))
            if (e->active()) e->onKeyPress(gd::vk::Enter);
    }
}

// ---- KeyControl -------------------------------------------------------------------------------

void KeyControl::describe(gd::KindBuilder<KeyControl>& b) {
    b.field("xl", &KeyControl::xl).field("yl", &KeyControl::yl).field("spawn", &KeyControl::spawn)
        .field("wide", &KeyControl::wide);
    // Room files name a key's sprite.
    gd::FieldDef look;
    look.name = "look";
    look.get = [](const gd::Instance& i, int) {
        const gd::SpriteInfo* s = i.game().sprite(i.sprite_index);
        return gd::Value(s ? s->name : std::string());
    };
    look.set = [](gd::Instance& i, const gd::Value& v, int) { i.sprite_index = i.game().spriteNumber(v.str()); };
    b.kind().fields.push_back(std::move(look));
}

// The placed position is copied because keyStep() passes it to place_by_view() on each visible
// step. Persistence carries the key into other rooms, and spawn tells keyboard_room_setup() which
// room made it.
void KeyControl::onCreate() {
    xl = x;
    yl = y;
    spawn = game().roomIndex();
    persistent = true;
    depth = kKeyDepth;
    image_blend = gd::kWhite;
    image_speed = 0;
}

void KeyControl::onRoomStart() {
    gd::Game& g = game();
    for (std::string_view r : kHideOnEntry)
        if (in_room(g, r)) visible = false;
}

bool KeyControl::keyStep() {
    gd::Game& g = game();
    // onRoomStart() hides keys only on entry; this also catches a key shown later during a battle.
    if (visible && (in_room(g, "room_combat") || in_room(g, "room_pvp"))) visible = false;
    if (visible) place_by_view(g, *this, xl, yl);
    return visible;
}

bool KeyControl::touched() const { return scrGetAndroidGesture(game(), *this, "check"); }
bool KeyControl::pressedOver() const { return scrGetAndroidGesture(game(), *this, "press"); }
bool KeyControl::releasedOver() const { return scrGetAndroidGesture(game(), *this, "release"); }

void KeyControl::onDrawGui() {
    gd::Game& g = game();
    draw_at_overlay(g, *this, xl, yl, 1);
    const std::string text = label();
    const gd::SpriteInfo* s = g.sprite(sprite_index);
    if (text.empty() || !s) return;
    // On a 640 screen the position doubles and the scale is 2, whatever image_xscale holds. The
    // label is centred on the sprite, not its origin: xl 100 with a sprite 20 wide and origin 0
    // gives 200 + 10 * 2 = 220.
    const bool big = screen_is_640(g);
    const double scale = big ? 2 : image_xscale;
    const double px = big ? 2 * xl : xl, py = big ? 2 * yl : yl;
    const double cx = px + (s->width / 2.0 - s->originX) * scale, cy = py + (s->height / 2.0 - s->originY) * scale;

    // The label changes the shared drawing state, so it is saved here and put back below.
    const int font = g.font();
    const gd::Colour colour = g.colour();
    const double alpha = g.alpha();
    const gd::HAlign ha = g.hAlign();
    const gd::VAlign va = g.vAlign();
    g.setFont(big ? "bit" : "bit_overworld");
    g.setColour(gd::kWhite);
    g.setAlpha(1);
    if (text == "#") {
        draw_hash(g, cx, cy, g.textHeight("A") * 0.6);
    } else {
        g.setHAlign(gd::HAlign::Center);
        g.setVAlign(gd::VAlign::Middle);
        g.drawText(cx, cy, text);
    }
    g.setFont(font);
    g.setColour(colour);
    g.setAlpha(alpha);
    g.setHAlign(ha);
    g.setVAlign(va);
}

// After a press the value falls 4, 3.5, 3 and so on, reaching 0 on the eighth call; the clamp
// stops it there.
void DebouncedKey::onBeginStep() { stuck = std::clamp(stuck - 0.5, 0.0, 4.0); }

// ---- the keys ---------------------------------------------------------------------------------

void KeySmall::describe(gd::KindBuilder<KeySmall>& b) {
    b.field("word", &KeySmall::word).field("word_switch", &KeySmall::word_switch)
        .field("shift_switch", &KeySmall::shift_switch).field<double>("stuck", &KeySmall::stuck);
}

// The word "a" types "a", or "A" under shift; under __switch the chosen text is typed unchanged.
// Typing does not clear __shift, so shift acts as a lock until it is pressed again.
std::string KeySmall::typed() const {
    gd::Game& g = game();
    const bool shift = on(g, "__shift");
    if (on(g, "__switch")) return shift ? shift_switch : word_switch;
    return shift ? upper(word) : word;
}

std::string KeySmall::label() const {
    gd::Game& g = game();
    std::string l = on(g, "__switch") ? (on(g, "__shift") ? shift_switch : word_switch) : word;
    return on(g, "__shift") ? upper(l) : l;
}

void KeySmall::onStep() {
    if (!keyStep()) return;
    image_index = touched() ? 1 : 0;
    if (pressedOver() && ready()) {
        append_text(game(), typed());
        stuck = 4;
    }
}

void KeySpace::onStep() {
    if (!keyStep()) return;
    image_index = touched() ? 1 : 0;
    if (pressedOver() && ready()) {
        append_text(game(), " ");
        stuck = 4;
    }
    if (releasedOver()) stuck = 0;  // the space bar can be tapped again at once
}

// trigger is cleared here, ahead of the step, so a 1 set in onStep() lasts until the next begin
// step.
void KeyBack::onBeginStep() {
    trigger = 0;
    DebouncedKey::onBeginStep();
}

void KeyBack::onStep() {
    if (!keyStep()) return;
    image_index = touched() ? 1 : 0;
    if (pressedOver() && ready()) {
        trigger = 1;
        std::string t = game().globalOr("_keyboard_string", "").str();
        keyboard_backspace(t);
        game().global("_keyboard_string") = t;
        stuck = 4;
    }
}

void KeyEnter::onStep() {
    if (!keyStep()) return;
    image_index = touched() ? 1 : 0;
    // Enter acts on release and has no debounce; the typing keys act on press.
    if (releasedOver()) keyboard_enter(game());
}

// __shift is reset when the key is created and destroyed, so the letters cannot stay in upper case
// with no key to turn them back.
void KeyShift::onCreate() {
    DebouncedKey::onCreate();
    game().global("__shift") = 0;
}

void KeyShift::onDestroy() { game().global("__shift") = 0; }

void KeyShift::onStep() {
    if (!keyStep()) return;
    if (pressedOver() && ready()) {
        flip(game(), "__shift");
        stuck = 4;
    }
    // The picture shows the lock, not the touch, and is set after the flip so that it changes in
    // the same step.
    image_index = on(game(), "__shift") ? 1 : 0;
}

void KeySwitch::onCreate() {
    KeyControl::onCreate();
    game().global("__switch") = 0;
}

void KeySwitch::onDestroy() { game().global("__switch") = 0; }

void KeySwitch::onStep() {
    if (!keyStep()) return;
    image_index = touched() ? 1 : 0;
    // With no debounce here, each press flips the page.
    if (pressedOver()) flip(game(), "__switch");
}

std::string KeySwitch::label() const { return on(game(), "__switch") ? "ABC" : "?123"; }

void KeyMask::onDrawEnd() {
    game().drawSpriteExt(sprite_index, image_index, x, y, image_xscale, image_yscale, 0, gd::kWhite, 0.5);
}

// ---- the keyboard rooms -----------------------------------------------------------------------

namespace {

struct KeyboardRoom {
    const char* name;
    int wide;
    const char* next;
    bool fadeIn;     // an effBlackToFade outlives the change and plays in the next room
    bool initReset;  // the player load continues in the reset room
};

// Each narrow room leads to its wide partner, and the wide one leaves the chain: to the main menu
// from the first pair, to room_init from the other two.
constexpr KeyboardRoom kKeyboardRooms[] = {
    {"room_keys", 0, "room_keys_wide", false, false},  {"room_keys_wide", 1, "room_mainmenu", false, false},
    {"room_keys2", 0, "room_keys2_wide", false, false}, {"room_keys2_wide", 1, "room_init", true, true},
    {"room_keys3", 0, "room_keys3_wide", false, false}, {"room_keys3_wide", 1, "room_init", true, false},
};

// Off Android the whole keyboard is destroyed. On it, keys persist from earlier keyboard rooms, so
// only those whose spawn is this room get its layout and are tested against the screen size;
// without that check the wide room would mark the narrow keys as wide.
void keyboard_room_setup(gd::Game& g, const KeyboardRoom& room) {
    keyboard_hide(g);
    if (!g.isAndroid()) destroy_all_of(g, "KeyControl");
    const double gw = g.globalOr("__gui_width", g.overlayWidth()).num();
    const double gh = g.globalOr("__gui_height", g.overlayHeight()).num();
    if (g.kind("KeyControl"))
        for (gd::Instance* k : g.all("KeyControl")) {
            auto* key = dynamic_cast<KeyControl*>(k);
            if (!key || key->spawn != g.roomIndex()) continue;
            key->wide = room.wide;
            if (!touch_layout_keeps(room.wide, gw, gh)) key->destroy();
        }
    if (room.fadeIn && g.kind("effBlackToFade")) g.create("effBlackToFade");
    if (room.initReset) g.global("initReset") = 1;
    // A negative number means the game has no such room, and the change is skipped.
    const int next = g.roomNumber(room.next);
    if (next >= 0) g.gotoRoom(next);
}

}  // namespace

// Registers KeyControl ahead of the kinds that name it as their parent, then attaches the setup to
// those keyboard rooms the game has.
void register_keyboard(gd::Game& game) {
    {
        auto b = game.addKind<KeyControl>("KeyControl");
        KeyControl::describe(b);
    }
    {
        auto b = game.addKind<KeySmall>("KeySmall", "KeyControl");
        KeySmall::describe(b);
    }
    game.addKind<KeySpace>("KeySpace", "KeyControl").field<double>("stuck", &KeySpace::stuck);
    game.addKind<KeyBack>("KeyBack", "KeyControl").field<double>("stuck", &KeyBack::stuck).field("trigger", &KeyBack::trigger);
    game.addKind<KeyEnter>("KeyEnter", "KeyControl");
    game.addKind<KeyShift>("KeyShift", "KeyControl").field<double>("stuck", &KeyShift::stuck);
    game.addKind<KeySwitch>("KeySwitch", "KeyControl");
    game.addKind<KeyMask>("KeyMask", "KeyControl");

    for (const KeyboardRoom& room : kKeyboardRooms) {
        if (game.roomNumber(room.name) < 0) continue;
        game.defineRoom(room.name).setup = [room](gd::Game& g) { keyboard_room_setup(g, room); };
    }
}

}  // namespace gloam
