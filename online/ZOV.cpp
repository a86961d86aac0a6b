/*
 * Carries the game through connecting, losing the connection and being outdated. CrashController
 * sets up the client and leads to the login room; ZOV then pumps the client each step, and that
 * pump can run the hooks defined here. Losing the connection or finding a newer version destroys
 * the persistent host and moves to a room of its own. These screens read keys through KeyCont,
 * which therefore has to stay active.
 */
#include "online/ZOV.h"

#include <algorithm>
#include <iostream>

#include "core/KeyCont.h"
#include "core/core_util.h"
#include "core/installation.h"
#include "core/service_keys.h"
#include "core/touch/touch_input.h"
#include "online/zov_save.h"
#include "platform/service/svc.h"

namespace gloam {

namespace {

// Red sits in the low byte: rgb(41, 98, 240) is 41 + 98 * 256 + 240 * 65536 = 15753769.
constexpr gd::Colour rgb(int r, int gr, int b) { return static_cast<gd::Colour>(r | (gr << 8) | (b << 16)); }

// The client's built-in windows: the host and the connect step differ only in the
// background, the hover colour and whether the selection colour is set.
void windowTheme(gd::Game& g, double background1, double hover, bool selection) {
    svc_window_set_colour(g, "c_background1", background1);
    svc_window_set_colour(g, "c_background2", 0);
    svc_window_set_colour(g, "c_button1", 0);
    svc_window_set_colour(g, "c_button2", 0);
    svc_window_set_colour(g, "c_buttonhover1", hover);
    svc_window_set_colour(g, "c_buttonhover2", hover);
    // When selection is false the client's current selection colour stays.
    if (selection) svc_window_set_colour(g, "c_selection", hover);
    svc_window_set_colour(g, "c_border", 16777215);
    svc_window_set_colour(g, "c_text", 16777215);
    svc_window_set_fonts(g, 13, 13, 12);
}

void goTo(gd::Game& g, const char* room) {
    // A room that is not defined gives a negative number, and the game stays where it is.
    int n = g.roomNumber(room);
    if (n >= 0) g.gotoRoom(n);
}

}  // namespace

// ---- ZOV ------------------------------------------------------------------------

void ZOV::onCreate() {
    gd::Game& g = game();
    persistent = true;
    svc_init(g, kZovObject);
    // Identifies this game to the service; not a credential.
    svc_set_game_secret(g, installation(g).gameSecret);
    for (int kind : {0, 1, 256, 257}) svc_declare_syncable_object(g, kind);
    svc_configure(g, 1, kZovClientVersion, 0, 1);
    svc_window_allow_guest(g, 0);
    svc_on_connection_lost(g, 134);
    svc_message_reporting(g, 0);
    svc_on_transaction_result(g, 147);
    // Drops text typed before the host existed, so it does not turn up in the client's input.
    g.input().keyboardString.clear();
    svc_hide_errors(g);
    windowTheme(g, 16731212, 13421772, true);
    svc_sync_sprite_fields(g, 1, 1);
}

void ZOV::onStep() {
    gd::Game& g = game();
    svc_step(g);
    if (!alive()) return;  // a hook ended the host
    // The version gate.
    const double newest = zov_game_ini_read(g, service_keys::kVersionSection, service_keys::kVersionKey, kZovClientVersion).num();
    // The client's own version is the fallback, so a missing entry does not trigger the gate: 160
    // > 160 is false, while a stored 161 opens room_update. The check runs every step, so a
    // version raised during play takes effect too.
    if (newest > kZovClientVersion || svc_update_check(g) == 1) {
        goTo(g, "room_update");
        // The host is persistent and would follow into room_update, where the gate would fire
        // again at each step.
        destroy();
        g.input().keyboardString.clear();
        svc_keyboard_window_close(g);
    }
}

void ZOV::onDrawEnd() { svc_draw(game()); }
void ZOV::onGameEnd() { svc_logout(game()); }

// ---- connect step ---------------------------------------------------------------

void CrashController::onCreate() {
    gd::Game& g = game();
    svc_init(g, kZovObject);
    svc_configure(g, 1, kZovClientVersion, 0, 1);
    windowTheme(g, rgb(41, 98, 240), 16448250, false);
    svc_hide_errors(g);
    // No host pumps the client while this room is shown.
    destroy_all_of(g, "ZOV");
    alarm[0] = 60;
    // Starting above 1 holds the text at full strength for five steps, as onDrawGui clamps it; at
    // 0.1 a step it reaches 0 after fifteen, well before the alarm at 60.
    textAlpha = 1.5;
}

void CrashController::onStep() { textAlpha -= 0.1; }

void CrashController::onAlarm(int n) {
    if (n != 0) return;
    gd::Game& g = game();
    if (g.kind("effBlackToFade")) {
        gd::Instance* fade = g.create("effBlackToFade");
        // The effect is optional, and its own creation code may already have ended it, hence the
        // alive check.
        if (fade && fade->alive()) fade->set("color", static_cast<double>(rgb(10, 13, 22)));
    }
    // Logs out before the room changes, so the login room does not start with an old session.
    svc_logout(g);
    goTo(g, "room_zov");
}

void CrashController::onDrawGui() {
    gd::Game& g = game();
    const gd::View& v = g.view(0);
    const double a = std::clamp(textAlpha, 0.0, 1.0);
    g.setFont("fnt_dotum_bold");
    g.setHAlign(gd::HAlign::Center);
    g.setVAlign(gd::VAlign::Middle);
    const double cx = v.w / 2, cy = v.h / 2 + 60;
    // The black copy goes first and 2 lower, so it shows as a shadow under the coloured text.
    g.drawTextColour(cx, cy + 2, "Un momento...", gd::kBlack, a);
    g.drawTextColour(cx, cy, "Un momento...", 16776960, a);
    g.setHAlign(gd::HAlign::Left);
    g.setVAlign(gd::VAlign::Top);
}

// ---- connection loss ----------------------------------------------------------------

void zov_connectionlost(gd::Game& game) {
    // The hook may run again once the screen is up; without this test the room would be entered a
    // second time.
    if (in_room(game, "room_disconnect")) return;
    destroy_all_of(game, "ZOV");
    goTo(game, "room_disconnect");
}

void Disconnect::onCreate() {
    gd::Game& g = game();
    g.stopAllSounds();
    // Suspends everything but this instance. KeyCont has to be woken after that, not before, or
    // key_pressed in onStep would have no live key state to read.
    g.deactivateAllExcept({}, this);
    g.activateKind("KeyCont");
    // A player who cannot reach the service must see which address failed, not a blank screen.
    address = gd::service::serverAddress(g);
    std::cerr << "gloamdeep: no connection to the service at " << address << "\n";
}

void Disconnect::onStep() {
    // The touch controls are suspended here with everything else, so a tap ends the game
    // too: a phone has no key to press.
    if (key_pressed(game(), InputAction::primary) || touch_tapped(game())) game().end();
}

void Disconnect::onDraw() {
    int spr = game().spriteNumber("sprDisconnectMenu");
    if (spr >= 0) game().drawSprite(spr, 0, 0, 0);
}

void Disconnect::onDrawGui() {
    gd::Game& g = game();
    const gd::View& v = g.view(0);
    g.setFont("fnt_dotum_bold");
    g.setHAlign(gd::HAlign::Center);
    g.setVAlign(gd::VAlign::Bottom);
    // Anchored by its bottom edge, 8 above the view's end: at y 232 in a view 240 high.
    g.drawTextColour(v.w / 2, v.h - 8, address, gd::kWhite, 1);
    g.setHAlign(gd::HAlign::Left);
    g.setVAlign(gd::VAlign::Top);
}

// ---- transactions ---------------------------------------------------------------

void zov_transaction(gd::Game& game, const gd::Value& id, const gd::Value& success, const gd::Value& result) {
    game.debug("Handling result of TT with id " + id.str() + " and result " + result.str());
    // A failed transaction restarts the whole game; the id and result are just logged.
    if (!success.truthy()) game.restart();
}

// ---- update screen --------------------------------------------------------------

void Updater::onCreate() { game().global("playable") = 0; }

void Updater::onStep() {
    gd::Game& g = game();
    // Repeated each step, so that other code setting playable to 1 does not free the player behind
    // this screen.
    g.global("playable") = 0;
    if (key_pressed(g, InputAction::primary)) {
        const std::string& page = installation(g).downloadPage;
        // With no download page configured, the key still ends the game.
        if (!page.empty()) g.openUrl(page);
        g.end();
    }
}

void Updater::onDrawGui() {
    gd::Game& g = game();
    int spr = g.spriteNumber("sprUpdateMenu");
    if (spr < 0) return;
    const gd::SpriteInfo* info = g.sprite(spr);
    const gd::View& v = g.view(0);
    double w = info ? info->width : 0, h = info ? info->height : 0;
    double ox = info ? info->originX : 0, oy = info ? info->originY : 0;
    // Sprites are drawn by their origin, so it is added back after centring: a 200-wide sprite
    // with origin 100 in a 320 view lands at (320 - 200) / 2 + 100 = 160.
    g.drawSprite(spr, 0, (v.w - w) / 2 + ox, (v.h - h) / 2 + oy);
}

// ---- registration ---------------------------------------------------------------

void register_zov(gd::Game& game) {
    // The object number is fixed because svc_init is given the same one.
    game.addKind<ZOV>("ZOV", "", kZovObject);
    game.addKind<CrashController>("CrashController").field("textAlpha", &CrashController::textAlpha);
    game.addKind<Disconnect>("Disconnect").field("address", &Disconnect::address);
    game.addKind<Updater>("Updater");
    game.addScript("zov_connectionlost", [](gd::Game& g, gd::Instance*, const std::vector<gd::Value>&) {
        zov_connectionlost(g);
        return gd::Value(0);
    });
    game.addScript("zov_transaction", [](gd::Game& g, gd::Instance*, const std::vector<gd::Value>& a) {
        // Missing arguments become 0, so a call without a success value counts as a failure and
        // restarts the game.
        zov_transaction(g, a.size() > 0 ? a[0] : gd::Value(0), a.size() > 1 ? a[1] : gd::Value(0),
                        a.size() > 2 ? a[2] : gd::Value(0));
        return gd::Value(0);
    });
    game.addScript("zov_game_ini_read", [](gd::Game& g, gd::Instance*, const std::vector<gd::Value>& a) {
        return zov_game_ini_read(g, a.size() > 0 ? a[0] : gd::Value(""), a.size() > 1 ? a[1].str() : "",
                                 a.size() > 2 ? a[2] : gd::Value(0));
    });

    // The rooms and their placed screens are data/rooms files; their own code is here.
    game.defineRoom("room_zov_connect").setup = [](gd::Game& g) {
        // Closes a keyboard window that may still be open from the room before.
        svc_keyboard_window_close(g);
        g.global("encounterMode") = 0;
    };
    // Entering this room ends the game.
    game.defineRoom("room_crash").setup = [](gd::Game& g) { g.end(); };
}

}  // namespace gloam
