/*
 * Runs the login room, from typing a name and password to acting on the service's answer. Desktop
 * shows both fields at once and Android shows them as two pages, but either way the fields take
 * turns with one keyboard buffer, so it must be reloaded whenever typing moves to another field.
 * The globals `focus` and `focus2` mark the active desktop field, and `editable` is 0 while a
 * login runs. The answer then leads to the menu, to the ban room, or back to editable fields with
 * a message.
 */
#include "online/login_screen.h"

#include <nlohmann/json.hpp>

#include <cmath>

#include "core/keyboard/OnScreenKeyboard.h"
#include "core/KeyCont.h"
#include "core/core_util.h"
#include "core/draw_helpers.h"
#include "core/screen_fades.h"
#include "core/toasts.h"
#include "online/login_texts.h"
#include "platform/service/svc.h"

namespace gloam {

namespace {

// Half sizes, so the area that reacts to mouse and touch is 240 by 30 around the field's position.
constexpr double kFieldHalfW = 120, kFieldHalfH = 15;

// A login started here that the player then backed out of; its result is dropped.
struct LoginAttempt {
    bool abandoned = false;
};

// The typed passwords stay out of the global values, which state dumps write out.
struct LoginSecrets {
    std::string password, password_android;
};
LoginSecrets& secrets(gd::Game& g) { return g.ext<LoginSecrets>(); }

std::string strip(std::string s, char c) {
    std::erase(s, c);
    return s;
}

std::string stars(const std::string& s) { return std::string(static_cast<size_t>(gd::length(s)), '*'); }

std::string keyboard_string(gd::Game& g) { return g.globalOr("_keyboard_string", "").str(); }
void set_keyboard_string(gd::Game& g, const std::string& s) { g.global("_keyboard_string") = s; }

// Backdrop layer `shown` (1..3) at `alpha`, the other two at 0.
void show_layer(gd::Game& g, int shown, double alpha) {
    auto& bg = g.backgrounds();
    // Index 0 is left alone, and a room with fewer backdrops is tolerated.
    for (int i = 1; i <= 3; ++i)
        if (i < static_cast<int>(bg.size())) bg[i].alpha = i == shown ? alpha : 0;
}
// The backdrop dims to half while a login runs, showing that the fields are locked.
double layer_alpha(gd::Game& g) { return global_int(g, "editable") == 1 ? 1 : 0.5; }

void set_keys_visible(gd::Game& g, bool on) {
    if (on) keyboard_show(g);
    else keyboard_hide(g);
}

// Every touch button but the Escape button.
void hide_touch_buttons_but_escape(gd::Game& g) {
    if (!g.kind("AndroidControl")) return;
    const int esc = g.spriteNumber("sprContEsc");
    for (gd::Instance* c : g.all("AndroidControl"))
        if (c->sprite_index != esc) c->visible = false;
}

int on_screen_backspace(gd::Game& g) {
    gd::Instance* back = first_of(g, "KeyBack");
    // Without an on-screen Back key this reports no deletion, so a full field then refuses every
    // change.
    return back ? back->get("trigger").i() : 0;
}

// The 30-character rule: a shorter text takes what was typed; at the cap only a
// deletion gets through, anything else is undone.
bool follows(const std::string& text, bool deleted) { return gd::length(text) < kLoginFieldCap || deleted; }

void leave_to_title(gd::Game& g) {
    fade_to_room(g, g.roomNumber("room_mainmenu"), kLogoutFadeColour);
    svc_logout(g);
    // Set even when no login is running; start_login clears it again. If one is running,
    // zov_login_enter sees the flag and drops the late result.
    g.ext<LoginAttempt>().abandoned = true;
}

void start_login(gd::Game& g, const std::string& user, const std::string& pass) {
    svc_login_set_username(g, user);
    svc_login_set_password(g, pass);
    // Must be cleared before the login starts, or a flag left from an earlier exit would make this
    // login's result be dropped.
    g.ext<LoginAttempt>().abandoned = false;
    svc_login(g, kLoginFinishScript);
}

}  // namespace

// ---------------- shared field ----------------

void LoginField::blink() {
    // Counting from 20 down to below 0 takes 21 calls, so the caret changes on every 21st call.
    if (--caretTimer < 0) {
        caretTimer = 20;
        caret = caret ? 0 : 1;
    }
}

bool LoginField::under(double px, double py) const {
    return std::abs(px - x) <= kFieldHalfW && std::abs(py - y) <= kFieldHalfH;
}

bool LoginField::heldOver() const {
    gd::Game& g = game();
    // True for as long as the button or finger is held, so callers repeat their focus change each
    // step until it is released.
    if (g.input().mouseCheck(0) && under(g.mouseRoomX(), g.mouseRoomY())) return true;
    for (const gd::TouchPoint& t : g.input().touches)
        if (t.down && under(t.x, t.y)) return true;
    return false;
}

void LoginField::onDraw() {
    gd::Game& g = game();
    g.setFont("bit");
    g.setHAlign(gd::HAlign::Center);
    g.setVAlign(gd::VAlign::Middle);
    g.drawTextColour(x, y, shown + (drawsCaret && caret ? "|" : ""), gd::kWhite, 1);
    g.setHAlign(gd::HAlign::Left);
    g.setVAlign(gd::VAlign::Top);
}

// ---------------- title label ----------------

void LoginTitle::onCreate() {
    gd::Game& g = game();
    g.global("editable") = 1;
    g.global("focus") = 1;
    g.global("focus2") = 0;
    if (sprite_index == gd::kNoSprite) sprite_index = g.spriteNumber("sprLoginTitle");
}

void LoginTitle::onDraw() {
    gd::Game& g = game();
    // Offsets of -2, 0 and 2 on both axes, without the centre, give eight black copies that form
    // an outline under the sprite.
    for (int dx = -2; dx <= 2; dx += 2)
        for (int dy = -2; dy <= 2; dy += 2)
            if (dx || dy) g.drawSpriteExt(sprite_index, image_index, x + dx, y + dy, image_xscale, image_yscale, 0, gd::kBlack, 1);
    drawSelf();
}

// ---------------- desktop fields ----------------

void LoginUsername::onCreate() {
    gd::Game& g = game();
    g.input().keyboardString.clear();
    text.clear();
    g.global("focus") = 1;
    g.global("focus2") = 0;
    // Keeps a single name field: one created beside an existing one removes itself.
    if (g.count<LoginUsername>() > 1) destroy();
}

void LoginUsername::onEndStep() {
    gd::Game& g = game();
    gd::Input& in = g.input();
    g.global("username") = text;
    show_layer(g, 1, layer_alpha(g));
    const bool focused = global_int(g, "focus") == 1;
    drawsCaret = focused;
    if (focused) {
        if (global_int(g, "editable") == 1) {
            if (follows(text, in.pressed(gd::vk::Backspace))) text = strip(in.keyboardString, '#');
            else in.keyboardString = text;
        }
        blink();
    }
    shown = text;
    // Asked on every step with the answer ignored here; the Enter branch below asks again and
    // needs a 1.
    svc_account_exists(g, text);

    if (key_pressed(g, InputAction::pause)) leave_to_title(g);

    // Enter works in two stages: from the name field it moves on to the password, and from the
    // password it starts the login.
    if (in.pressed(gd::vk::Enter)) {
        if (global_int(g, "focus2") == 1) {
            // A click on a field while a login runs focuses it; that must not start a second login.
            const std::string user = g.global("username").str();
            if (global_int(g, "editable") == 1 && svc_account_exists(g, user) == 1) {
                // Everything typed before the Enter counts, also what the password field
                // (which updates after this one) has not read yet.
                if (LoginPassword* pw = g.first<LoginPassword>()) secrets(g).password = pw->takeTyped();
                const std::string pass = secrets(g).password;
                g.global("username") = "";
                // Both values were copied to locals first, so clearing them does not affect the
                // login. Setting `editable` to 0 below then keeps a second Enter from starting
                // another one.
                secrets(g).password.clear();
                g.global("focus") = 0;
                g.global("focus2") = 0;
                g.global("editable") = 0;
                start_login(g, user, pass);
            }
        } else if (focused) {
            LoginPassword* pw = g.first<LoginPassword>();
            // The password field updates later in this same step and copies the buffer once it has
            // focus. Without this load it would take the name as its text.
            in.keyboardString = pw ? pw->text : "";
            g.global("focus") = 0;
            g.global("focus2") = 1;
        }
    }
    // Reads the global again instead of `focused`, because Enter may just have handed the buffer
    // to the password, where a "#" must survive.
    if (global_int(g, "focus") == 1) in.keyboardString = strip(in.keyboardString, '#');

    if (heldOver()) {
        // The name goes into the buffer before the focus changes; otherwise the next step would
        // read the password into this readable field.
        in.keyboardString = text;
        g.global("focus") = 1;
        g.global("focus2") = 0;
    }
}

void LoginPassword::onCreate() {
    game().input().keyboardString.clear();
    text.clear();
}

const std::string& LoginPassword::takeTyped() {
    gd::Game& g = game();
    gd::Input& in = g.input();
    // Called from this field's own step and from the name field at Enter. A second call in the
    // same step is harmless: it reads the same buffer, or does nothing once `editable` is 0.
    // Unlike the name, a password keeps its "#".
    if (global_int(g, "focus2") == 1 && global_int(g, "editable") == 1) {
        if (follows(text, in.pressed(gd::vk::Backspace))) text = in.keyboardString;
        else in.keyboardString = text;
    }
    return text;
}

void LoginPassword::onEndStep() {
    gd::Game& g = game();
    gd::Input& in = g.input();
    // Stored before the new typing is read, so it is one step behind. That is why the name field
    // calls takeTyped itself at Enter.
    secrets(g).password = text;
    const bool focused = global_int(g, "focus2") == 1;
    takeTyped();
    shown = stars(text);
    drawsCaret = focused;
    if (focused) blink();
    if (heldOver()) {
        in.keyboardString = text;
        g.global("focus") = 0;
        g.global("focus2") = 1;
    }
}

// ---------------- Android pages ----------------

void AndroidUsername::onCreate() {
    gd::Game& g = game();
    // Returning here keeps a surplus field from changing the focus, the backdrop and the keyboard
    // of the one in use.
    if (!g.isAndroid() || g.count<AndroidUsername>() > 1) {
        destroy();
        return;
    }
    g.global("focus") = 1;
    g.global("focus2") = 0;
    show_layer(g, 2, 1);
    set_keys_visible(g, true);
    visible = true;
}

void AndroidUsername::onEndStep() {
    gd::Game& g = game();
    // Updated even while this page is hidden, because the password page reads it at Enter. It also
    // fills the global again after a login attempt has emptied it.
    g.global("username_android") = text;
    drawsCaret = visible;
    if (visible) {
        show_layer(g, 2, layer_alpha(g));
        g.global("username") = text;
        if (global_int(g, "editable") == 1) {
            // On Android a deletion is recognised by the on-screen Back key instead of the
            // Backspace key.
            if (follows(text, on_screen_backspace(g) == 1)) text = strip(keyboard_string(g), '#');
            else set_keyboard_string(g, text);
        }
        blink();
        svc_account_exists(g, text);
        if (key_pressed(g, InputAction::pause)) leave_to_title(g);
        set_keyboard_string(g, strip(keyboard_string(g), '#'));
        if (heldOver()) set_keyboard_string(g, text);
    }
    shown = text;
    hide_touch_buttons_but_escape(g);
}

void AndroidUsername::onKeyPress(int key) {
    if (key != gd::vk::Enter || !visible) return;
    gd::Game& g = game();
    if (AndroidPassword* pw = g.first<AndroidPassword>()) {
        pw->visible = true;
        pw->text.clear();
        pw->shown.clear();
    }
    // The password page reads the same buffer, so the name has to be removed from it before that
    // page takes over.
    set_keyboard_string(g, "");
    visible = false;
    show_layer(g, 3, 1);
}

void AndroidPassword::onCreate() {
    if (!game().isAndroid()) {
        destroy();
        return;
    }
    visible = false;
}

void AndroidPassword::onEndStep() {
    gd::Game& g = game();
    secrets(g).password_android = text;
    drawsCaret = visible;
    if (visible) {
        show_layer(g, 3, layer_alpha(g));
        secrets(g).password = text;
        // While a login runs this page ignores both typing and the way back to the name.
        if (global_int(g, "editable") == 1) {
            if (follows(text, on_screen_backspace(g) == 1)) text = keyboard_string(g);
            else set_keyboard_string(g, text);
            // One press does one thing: here it only goes back a page.
            if (key_pressed(g, InputAction::pause)) {
                if (AndroidUsername* un = g.first<AndroidUsername>()) {
                    un->visible = true;
                    // Gives the name page its own text back; it would otherwise read the password
                    // from the buffer and show it as the name.
                    set_keyboard_string(g, un->text);
                }
                visible = false;
                show_layer(g, 2, 1);
            }
        }
        blink();
        // Visibility is tested again because going back may just have hidden this page, and
        // loading the password now would overwrite the restored name.
        if (visible && heldOver()) {
            set_keyboard_string(g, text);
            g.global("focus") = 0;
            g.global("focus2") = 1;
        }
    }
    shown = stars(text);
}

void AndroidPassword::onKeyPress(int key) {
    if (key != gd::vk::Enter || !visible) return;
    gd::Game& g = game();
    const std::string user = g.globalOr("username_android", "").str();
    // The name page lets any name through, so this is where an unknown account is stopped. The
    // `editable` test ignores Enter while a login is running.
    if (svc_account_exists(g, user) != 1 || global_int(g, "editable") != 1) return;
    const std::string pass = secrets(g).password_android;
    g.global("username_android") = "";
    secrets(g).password_android.clear();
    g.global("editable") = 0;
    start_login(g, user, pass);
}

// ---------------- labels ----------------

void LoginButton::onCreate() {
    if (sprite_index == gd::kNoSprite) sprite_index = game().spriteNumber("sprLoginButton");
}

void LoginButton::onStep() {
    gd::Game& g = game();
    const bool over = bbox().contains(g.mouseRoomX(), g.mouseRoomY());
    // Colour and sound change only when the pointer enters or leaves; testing `over` alone would
    // play the sound on every step.
    if (over && !hovered) {
        textColour = gd::kYellow;
        g.playSound("sndOptionMove", 2);
    } else if (!over && hovered) {
        textColour = gd::kWhite;
    }
    hovered = over ? 1 : 0;
}

void LoginButton::onDraw() {
    gd::Game& g = game();
    drawSelf();
    g.setFont("bit_overworld");
    g.setHAlign(gd::HAlign::Center);
    g.setVAlign(gd::VAlign::Middle);
    g.drawTextColour(x, y, "Login", textColour, 1);
    g.setHAlign(gd::HAlign::Left);
    g.setVAlign(gd::VAlign::Top);
}

namespace {
constexpr const char* kRegisterLabel = "Doesn't Have Account?";
}

bool LoginRegister::under(double px, double py) const {
    gd::Game& g = game();
    // The label is drawn at the centre of the view, not at this object's x, so the hit area has to
    // use the same centre. It also gets 2 extra pixels above and below.
    const double cx = g.view(0).x + g.view(0).w / 2;
    const double w = g.textWidth(kRegisterLabel, g.assets().fonts.number("bit_overworld"));
    const double h = g.textHeight(kRegisterLabel, g.assets().fonts.number("bit_overworld"));
    return std::abs(px - cx) <= w / 2 && std::abs(py - y) <= h / 2 + 2;
}

void LoginRegister::onStep() {
    gd::Game& g = game();
    if (g.input().mousePressed(0) && under(g.mouseRoomX(), g.mouseRoomY())) g.gotoRoom(g.roomNumber("room_register"));
}

void LoginRegister::onDraw() {
    gd::Game& g = game();
    g.setFont("bit_overworld");
    g.setHAlign(gd::HAlign::Center);
    g.setVAlign(gd::VAlign::Middle);
    g.setColour(gd::kWhite);
    draw_text_outline(g, g.view(0).x + g.view(0).w / 2, y, kRegisterLabel);
    g.setHAlign(gd::HAlign::Left);
    g.setVAlign(gd::VAlign::Top);
}

void RegisterObj::onCreate() { svc_show_register_window(game()); }

void RegisterObj::onStep() {
    // Polls the registration window opened on creation and restarts the game once it is closed,
    // whatever the player did in it.
    if (!svc_window_is_open(game(), 0)) game().restart();
}

// ---------------- the result ----------------

BanAnswer parse_ban_answer(const std::string& text) {
    BanAnswer b;
    // The false argument makes bad JSON give a discarded value instead of an exception; that is no
    // object, so the defaults are returned. {"reason":"spam","days_left":2.6} gives the reason
    // "spam" and 3 days.
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object()) return b;
    if (auto r = j.find("reason"); r != j.end()) {
        if (r->is_string()) b.reason = r->get<std::string>();
        else if (r->is_number()) b.reason = r->get<double>();
    }
    if (auto d = j.find("days_left"); d != j.end() && d->is_number()) {
        const double days = d->get<double>();
        if (std::isfinite(days)) b.days = std::round(days);
    }
    return b;
}

void zov_login_enter(gd::Game& game, int code, const std::string& text) {
    game.debug(text);
    LoginAttempt& attempt = game.ext<LoginAttempt>();
    if (attempt.abandoned) {
        // The player backed out of the room while this login ran.
        attempt.abandoned = false;
        // The logout made on leaving came before this success, so the session opened since then
        // has to be closed here. Returning afterwards keeps the player from being pulled into the
        // menu room.
        if (code == 0) svc_logout(game);
        return;
    }
    switch (code) {
    case 0:
        game.input().keyboardString.clear();
        fade_to_room(game, game.roomNumber("room_menu"));
        svc_keyboard_window_close(game);
        break;
    case 7: {
        BanAnswer b = parse_ban_answer(text);
        // Stored before the fade because the ban room builds its texts from these two globals.
        game.global("__ban_reason") = b.reason;
        game.global("__ban_duration") = b.days;
        fade_to_room(game, game.roomNumber("room_banned"));
        break;
    }
    default:
        zov_popup(game, code == 6 ? "You're already logged in!" : zov_login_error_tostring(game, code), gd::kRed);
        // Unlocks the fields for another try. On desktop neither field has focus now, so Enter and
        // typing do nothing until one is clicked; the Android pages depend on `editable` and
        // visibility and take typing at once.
        game.global("focus") = 0;
        game.global("focus2") = 0;
        game.global("editable") = 1;
        break;
    }
}

}  // namespace gloam

namespace gloam {

namespace {
// A password field shows only its stars to the state dump.
template <class T>
void field_fields(gd::KindBuilder<T> b, bool secret) {
    if (!secret) b.field("text", static_cast<std::string T::*>(&LoginField::text));
    // These members belong to LoginField, so the casts turn them into members of the registered
    // class. `shown` can be listed for a password too, since it holds stars there.
    b.field("shown", static_cast<std::string T::*>(&LoginField::shown))
        .field("caret", static_cast<int T::*>(&LoginField::caret));
}
}  // namespace

void register_login_screen(gd::Game& game) {
    game.addKind<LoginTitle>("LoginTitle");
    field_fields(game.addKind<LoginUsername>("LoginUsername"), false);
    field_fields(game.addKind<LoginPassword>("LoginPassword"), true);
    field_fields(game.addKind<AndroidUsername>("AndroidUsername"), false);
    field_fields(game.addKind<AndroidPassword>("AndroidPassword"), true);
    game.addKind<LoginButton>("LoginButton");
    game.addKind<LoginRegister>("LoginRegister");
    game.addKind<RegisterObj>("RegisterObj");
}

}  // namespace gloam
