/*
 * Runs a two-entry menu above a summary of the stored record, and prepares the rooms around it.
 * The state p links the events: onStep moves it between 0 and 1, and a choice starts the alarm of
 * that entry and sets p to 3, which shuts out further input. The screen then fades to black until
 * onAlarm changes the room. onDraw works from p, fade and the positions that onStep eases.
 */
#include "online/post_login_menu.h"

#include <algorithm>

#include "core/Event.h"
#include "core/KeyCont.h"
#include "core/core_util.h"
#include "core/screen_fades.h"
#include "online/zov_save.h"
#include "platform/service/svc.h"

namespace gloam {

namespace {
constexpr gd::Colour kGrey = 8421504;
}

double MenuGame::restX() const { return game().view(0).w / 2; }
double MenuGame::restY(int i) const { return game().view(0).h / 2 + 55 + 50 * i; }

std::string MenuGame::levelLine() const {
    return "\"" + svc_self_name(game()) + "\" - LV " + gd::formatNumber(lv);
}

void MenuGame::onCreate() {
    gd::Game& g = game();
    // The same entry is read twice with different defaults: without a record newGame is 0, which
    // gives "New Game", while lv is still 1.
    newGame = zov_player_ini_read(g, "Stat", "Karvoth", 0).num();
    lv = zov_player_ini_read(g, "Stat", "Karvoth", 1).num();
    place = zov_player_ini_read(g, "Pos", "Place", "--").str();
    for (int i = 0; i < 2; ++i) {
        main_x[i] = restX();
        main_y[i] = restY(i);
    }
}

void MenuGame::onStep() {
    gd::Game& g = game();
    svc_keyboard_window_close(g);
    if (p != 3) {
        if (key_pressed(g, InputAction::up) || key_pressed(g, InputAction::down)) {
            p = p == 0 ? 1 : 0;
            g.playSound("sndOptionMove");
        }
        if (key_pressed(g, InputAction::primary)) {
            // The alarm's number keeps the choice, so it must be set before p becomes 3 and the
            // choice is lost.
            alarm[p == 1 ? 1 : 0] = kMenuChoiceDelay;
            p = 3;
            fade = 0.01;
            g.playSound("sndOptionSelect");
        }
    }
    // The 0.01 set by the choice starts this ramp. It adds 0.1 a step, beginning in the same step,
    // so the screen is black after ten steps, well before the alarm.
    if (fade > 0) fade = std::min(1.0, fade + 0.1);
    for (int i = 0; i < 2; ++i) {
        const bool lifted = p == 3 || p == i;
        const double tx = restX() + (lifted ? 0 : 2), ty = restY(i) + (lifted ? 0 : 2);
        // Each step covers a fifth of the way left: an offset going from 0 to 2 passes 0.4, then
        // 0.72. An entry that isn't selected settles on its shadow's place, so it seems to rise
        // when selected.
        main_x[i] += (tx - main_x[i]) / 5;
        main_y[i] += (ty - main_y[i]) / 5;
    }
}

void MenuGame::onAlarm(int n) {
    gd::Game& g = game();
    // Characters typed during the menu must not carry over into the next room.
    g.input().keyboardString.clear();
    if (n == 0) {
        g.create<effBlackToFade>();
        g.gotoRoom(g.roomNumber("room_keys3"));
    } else if (n == 1) {
        g.gotoRoom(g.roomNumber("room_keys2"));
    }
}

void MenuGame::onDraw() {
    gd::Game& g = game();
    const double cx = restX(), hh = g.view(0).h / 2;
    g.setAlpha(1);
    g.setColour(gd::kBlack);
    g.drawRect(-10, -10, 640, 640, false);
    g.setFont("bit");
    g.setHAlign(gd::HAlign::Center);
    g.setVAlign(gd::VAlign::Middle);
    const std::string labels[2] = {firstLabel(), "Reset"};
    for (int i = 0; i < 2; ++i) {
        // In state 3 neither index matches, so both entries lose their arrows and turn grey during
        // the fade.
        const std::string shown = p == i ? "> " + labels[i] + " <" : labels[i];
        g.drawTextColour(cx + 2, restY(i) + 2, shown, gd::kBlack, 1);
        if (p == i) g.drawTextColour(main_x[i], main_y[i], shown, gd::kWhite, 1);
        else g.drawTextColour(cx, restY(i), shown, kGrey, 1);
    }
    const bool saved = newGame != 0;
    if (saved) {
        const std::string line = levelLine();
        // One width is measured from both lines, so the panel fits the longer one.
        const double w = g.textWidth(line + "#" + place);
        g.setColour(gd::kBlack);
        g.setAlpha(0.4);
        g.drawRoundRect(cx - w / 2 - 10, hh - 125, cx + w / 2 + 10, hh - 55, false);
        g.setAlpha(1);
        g.drawTextColour(cx + 2, hh - 103, line, gd::kBlack, 1);
        g.drawTextColour(cx + 2, hh - 105, line, gd::kWhite, 1);
    }
    const double a = saved ? 1 : 0.4;
    g.drawTextColour(cx + 2, hh - 73, place, gd::kBlack, a);
    g.drawTextColour(cx + 2, hh - 75, place, gd::kWhite, a);
    g.setHAlign(gd::HAlign::Left);
    g.setVAlign(gd::VAlign::Top);
    // Drawn last, so that the black covers the whole menu.
    if (fade > 0) {
        g.setColour(gd::kBlack);
        g.setAlpha(fade);
        g.drawRect(-10, -10, 640, 640, false);
        g.setAlpha(1);
    }
    g.setColour(gd::kWhite);
}

void room_menu_setup(gd::Game& g) {
    g.input().cursorVisible = false;
    svc_keyboard_window_close(g);
    event_append(g, step::fadeController, {gd::Value(FadeIn), gd::Value(0.1)});
    nextEvent(g);
    g.create<KeyCont>();
    destroy_all_of(g, "KeyControl");
}

void room_reset_setup(gd::Game& g) {
    auto& bg = g.backgrounds();
    // The room may have fewer than two backgrounds, so the size is checked before the second is
    // dimmed.
    if (bg.size() > 1) bg[1].alpha = 0.4;
}

void register_post_login_menu(gd::Game& game) {
    game.addKind<MenuGame>("MenuGame")
        .field("p", &MenuGame::p)
        .field("newGame", &MenuGame::newGame)
        .field("lv", &MenuGame::lv)
        .field("place", &MenuGame::place)
        .field("fade", &MenuGame::fade);
}

}  // namespace gloam
