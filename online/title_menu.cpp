/*
 * Runs the title menu and the touch-control menu. room_mainmenu_setup clears what an earlier game
 * left in the globals and lists; MainMenu then eases its labels into place, moves the choice p and
 * acts on it. Logging in sets zovload and leaves the room change to alarm 4; the exit sets stuck
 * and starts a fade, and either flag stops further input. onStep does the moving, onDraw only
 * shows the result. AndroidMenu is a separate two-way choice that writes the control type to the
 * settings.
 */
#include "online/title_menu.h"

#include "core/keyboard/OnScreenKeyboard.h"
#include "core/KeyCont.h"
#include "core/core_util.h"
#include "core/game_lists.h"
#include "core/installation.h"
#include "core/screen_fades.h"
#include "core/toasts.h"
#include "platform/presence/presence.h"
#include "platform/service/svc.h"
#include "player/skin_tables.h"

namespace gloam {

namespace {

constexpr gd::Colour kGrey = 8421504;
constexpr gd::Colour kExitRed = 4471780, kExitDarkRed = 273252;
// Colours hold red in the low byte, then green, then blue: 16776960 is 0xFFFF00, so blue and green
// are full and red is 0, which gives cyan.
constexpr gd::Colour kWaitCyan = 16776960;
constexpr const char* kLabels[3] = {"Acceder", "Registrarse", "Salir"};
constexpr const char* kBanner = "KORVANEL ALPHA";
constexpr int kConnectDelay = 60;

double viewW(gd::Game& g) { return g.view(0).w; }
double viewH(gd::Game& g) { return g.view(0).h; }

}  // namespace

// A configured page wins and is returned untouched. Otherwise the server's address is reused: wss
// becomes https and ws becomes http, 6 and 5 being the lengths of the prefixes cut off, and any
// other start is kept. Trailing slashes go before the path is added, so the join never has two.
std::string registration_page(gd::Game& game) {
    const std::string& configured = installation(game).registerPage;
    if (!configured.empty()) return configured;
    std::string url = gd::service::serverAddress(game);
    if (url.rfind("wss://", 0) == 0) url = "https://" + url.substr(6);
    else if (url.rfind("ws://", 0) == 0) url = "http://" + url.substr(5);
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url + "/register";
}

// ---------------- MainMenu ----------------

double MainMenu::restY(int i) const { return viewH(game()) / 2 + 55 + 50 * i; }

void MainMenu::onCreate() {
    gd::Game& g = game();
    depth = -1000;  // drawn after the other instances
    x = viewW(g) / 2;
    y = viewH(g) / 2;
    for (int i = 0; i < 3; ++i) {
        // Labels start 100 to the right of where they settle, and the third also 25 too high, so
        // onStep slides them in. In a view 480 high the rest heights are 295, 345 and 395, and the
        // third starts at 370.
        main_x[i] = 160;
        main_y[i] = restY(i);
    }
    main_y[2] -= 25;
    newHeartY = main_y[0];
    sprite_index = g.spriteNumber("sprTitle");
}

void MainMenu::onStep() {
    gd::Game& g = game();
    fades -= 0.1;
    // Covers a tenth of the remaining way to 162 each step, so the title slows down as it arrives.
    // The labels and the heart do the same with a fifth.
    y += (162 - y) / 10;
    if (!stuck && !zovload) {
        svc_keyboard_window_close(g);
        if (key_pressed(g, InputAction::up)) {
            p = p == 0 ? 2 : p - 1;
            g.playSound("sndOptionMove");
        }
        if (key_pressed(g, InputAction::down)) {
            p = p == 2 ? 0 : p + 1;
            g.playSound("sndOptionMove");
        }
        // main_y has no entry for p = 3, hence the range check. The heart chases the label's
        // current height, not its rest height.
        if (p >= 0 && p < 3) newHeartY += (main_y[p] - newHeartY) / 5;
        if (key_pressed(g, InputAction::primary) && p != 3) {
            g.playSound("sndOptionSelect");
            if (p == 0) {
                p = 3;
                zovload = 1;
                // onAlarm changes the room. Until then zovload keeps this block from running again
                // and makes onDraw show the waiting text.
                alarm[4] = kConnectDelay;
            } else if (p == 1) {
                const std::string page = registration_page(g);
                g.openUrl(page);
                if (g.osName() == "windows") {
                    g.setClipboard(page);
                    zov_popup(g, "El link de la pagina#ha sido copiado al portapapeles.", gd::kLime);
                }
            } else if (p == 2) {
                // Blocks the input, so a second press cannot start another fade.
                stuck = 1;
                p = 3;
                fade_to_room(g, g.roomNumber(g.isAndroid() ? "room_android_menu" : "room_crash"), static_cast<gd::Colour>(color));
            }
        }
        for (int i = 0; i < 3; ++i) {
            main_x[i] += (60 - main_x[i]) / 5;
            main_y[i] += (restY(i) - main_y[i]) / 5;
        }
    }
    if (zovload) zovfade += 0.05;
}

void MainMenu::onAlarm(int n) {
    if (n == 4) game().gotoRoom(game().roomNumber("room_zov_connect"));
}

void MainMenu::onDraw() {
    gd::Game& g = game();
    if (!zovload) {
        g.drawSprite(sprite_index, 0, x, y);
        g.setFont("bit");
        g.setHAlign(gd::HAlign::Left);
        g.setVAlign(gd::VAlign::Middle);
        for (int i = 0; i < 3; ++i) {
            gd::Colour c = i == p ? gd::kWhite : kGrey;
            if (i == 2) c = i == p ? kExitRed : kExitDarkRed;
            g.drawTextColour(main_x[i], main_y[i], kLabels[i], c, 1);
        }
        g.drawSpriteExt(g.spriteNumber("sprHeart"), 0, newHeartX, newHeartY, 1, 1, 0, gd::kRed, 1);
    } else {
        g.setFont("fnt_dotum_bold");
        g.setHAlign(gd::HAlign::Center);
        g.setVAlign(gd::VAlign::Middle);
        const double wx = viewW(g) / 2, wy = viewH(g) / 2 + 60;
        g.drawTextColour(wx, wy + 2, "Un momento...", gd::kBlack, zovfade);
        g.drawTextColour(wx, wy, "Un momento...", kWaitCyan, zovfade);
    }
    g.setFont("mars_overworld");
    g.setHAlign(gd::HAlign::Center);
    g.setVAlign(gd::VAlign::Middle);
    g.setColour(gd::kBlack);
    g.drawTextExt(x, 452, kBanner, 2, 2, 0);
    g.setColour(gd::kWhite);
    g.drawTextExt(x, 450, kBanner, 2, 2, 0);
    g.setHAlign(gd::HAlign::Left);
    g.setVAlign(gd::VAlign::Top);
    // fades starts at 1 and loses 0.1 a step, so the cover lasts about ten steps. It goes on
    // falling below 0, where nothing is drawn.
    if (fades > 0) {
        g.setColour(static_cast<gd::Colour>(color));
        g.setAlpha(fades);
        g.drawRect(-10, -10, 640, 640, false);
        g.setAlpha(1);
    }
    g.setColour(gd::kWhite);
    // Drawn after the cover so that the fade does not hide the title. While zovload is set this is
    // its only draw.
    g.drawSprite(sprite_index, 0, x, y);
}

// ---------------- AndroidMenu ----------------

void AndroidMenu::onCreate() { game().playSound("sndOptionMove"); }

void AndroidMenu::onStep() {
    gd::Game& g = game();
    if (key_pressed(g, InputAction::up) || key_pressed(g, InputAction::down)) {
        // With two choices, up and down both just switch between 1 and 2.
        p = p == 1 ? 2 : 1;
        g.playSound("sndOptionMove");
    }
    if (key_pressed(g, InputAction::primary)) {
        g.playSound("sndOptionSelect");
        // Stored counting from 0: the d-pad is 0 and the stick 1, the same numbers onDrawGui uses
        // as sprite frames.
        g.settings().write("Controls", "control_type", p - 1);
        zov_popup(g, "Reinicia el juego para aplicar los cambios.", gd::kYellow);
    }
    if (key_pressed(g, InputAction::secondary) || key_pressed(g, InputAction::pause))
        fade_to_room(g, g.roomNumber("room_mainmenu"));
}

void AndroidMenu::onDrawGui() {
    gd::Game& g = game();
    g.drawSprite(g.spriteNumber("sprAndroidMenu"), p - 1, g.overlayWidth() / 2.0, g.overlayHeight() / 2.0);
}

// ---------------- the room's set-up ----------------

void room_mainmenu_setup(gd::Game& g) {
    keyboard_hide(g);
    g.create<KeyCont>();
    scrPlayerOutfit(g);
    scrPlayerPVP(g);
    scrPVPMusic(g);
    scrPVPBattleSprite(g);

    g.global("FakeName") = "";
    for (const char* name : {"dummyExists", "ghost", "anticlip", "Level", "step", "debug"}) g.global(name) = 0;
    // The player load makes new lists: the old ones go, not just their references.
    for (const char* name : {"enemyList", "drops", "inventory"}) {
        // A global that holds no list is skipped. The 0 written afterwards keeps a later visit to
        // this room from freeing the same list number again.
        if (list_of(g, name)) list_free(g, g.global(name).i());
        g.global(name) = 0;
    }

    presence_init(g, installation(g).presenceAppId);
    presence_set_details(g, "Main Menu");
    presence_set_large_image(g, "korvanel");
    presence_set_large_text(g, kBanner);
    presence_update(g);

    if (g.kind("MusicCont")) g.create("MusicCont");
    if (!g.isAndroid()) destroy_all_of(g, "AndroidControl");
    gd::View& v = g.view(0);
    v.portW = 640;
    v.portH = 480;
    g.input().cursorVisible = false;
    svc_keyboard_window_close(g);
    destroy_all_of(g, "ZOV");
}

void register_title_menu(gd::Game& game) {
    game.addKind<MainMenu>("MainMenu")
        .field("p", &MainMenu::p)
        .field("stuck", &MainMenu::stuck)
        .field("zovload", &MainMenu::zovload)
        .field("newHeartX", &MainMenu::newHeartX)
        .field("newHeartY", &MainMenu::newHeartY)
        .field("fades", &MainMenu::fades)
        .field("color", &MainMenu::color)
        .field("zovfade", &MainMenu::zovfade);
    game.addKind<AndroidMenu>("AndroidMenu").field("p", &AndroidMenu::p);
}

}  // namespace gloam
