#include "online/register_title.h"

#include "core/KeyCont.h"
#include "core/core_util.h"
#include "core/screen_fades.h"
#include "online/ban_screen.h"
#include "online/chat_entries.h"
#include "online/login_screen.h"
#include "online/login_texts.h"
#include "online/post_login_menu.h"
#include "online/title_menu.h"

namespace gloam {

namespace {

gd::Value arg(const std::vector<gd::Value>& a, size_t i, gd::Value dflt = 0) { return i < a.size() ? a[i] : dflt; }

// until room files load: the same rooms as data/rooms/<name>.json
void screen_room(gd::Game& g, gd::RoomDef& r) {
    (void)g;
    r.width = 640;
    r.height = 480;
    r.views[0].enabled = true;
    r.views[0].w = 640;
    r.views[0].h = 480;
}

gd::BackgroundLayer layer(gd::Game& g, const char* sprite, double alpha, bool tiled) {
    gd::BackgroundLayer b;
    b.sprite = *sprite ? g.spriteNumber(sprite) : -1;
    b.alpha = alpha;
    b.tiled = tiled;
    return b;
}

void define_rooms(gd::Game& g) {
    {  // until room files load
        gd::RoomDef& r = g.defineRoom("room_mainmenu");
        screen_room(g, r);
        r.place("MainMenu", 0, 0);
    }
    {  // until room files load
        gd::RoomDef& r = g.defineRoom("room_android_menu");
        screen_room(g, r);
        r.place("AndroidMenu", 0, 0);
    }
    {  // until room files load
        gd::RoomDef& r = g.defineRoom("room_zov");
        screen_room(g, r);
        r.backgrounds = {layer(g, "", 1, false), layer(g, "bgLoginForm", 1, false), layer(g, "bgLoginUser", 0, false),
                         layer(g, "bgLoginPass", 0, false)};
        r.place("ZOV", 0, 0);
        r.place("LoginTitle", 320, 90);
        r.place("LoginUsername", 320, 200);
        r.place("LoginPassword", 320, 265);
        r.place("AndroidUsername", 320, 220);
        r.place("AndroidPassword", 320, 220);
        r.place("LoginButton", 320, 320);
        r.place("LoginRegister", 320, 400);
    }
    {  // until room files load
        gd::RoomDef& r = g.defineRoom("room_register");
        screen_room(g, r);
        r.place("RegisterObj", 0, 0);
    }
    {  // until room files load
        gd::RoomDef& r = g.defineRoom("room_banned");
        screen_room(g, r);
        r.place("BanMenu", 0, 0);
        r.place("BanReason", 320, 200);
        r.place("BanDuration", 320, 330);
    }
    {  // until room files load
        gd::RoomDef& r = g.defineRoom("room_menu");
        screen_room(g, r);
        r.place("MenuGame", 0, 0);
    }
    {  // until room files load
        gd::RoomDef& r = g.defineRoom("room_reset");
        r.width = 320;
        r.height = 1000;
        gd::View& v = r.views[0];
        v.enabled = true;
        v.w = 320;
        v.h = 240;
        v.portW = 640;
        v.portH = 480;
        v.followKind = "Player";
        v.hborder = 160;
        v.vborder = 120;
        r.backgrounds = {layer(g, "", 1, false), layer(g, "bgReset", 1, true)};
        r.walls = {{"Solid", 0, 0, 100, 1000, {}}, {"Solid", 220, 0, 100, 1000, {}}, {"Solid", 100, 980, 120, 20, {}}};
        r.place("Resetway", 100, 600, {{"image_xscale", 6}});
    }
}

// The rooms' own set-up code.
void define_room_setups(gd::Game& g) {
    g.defineRoom("room_mainmenu").setup = room_mainmenu_setup;
    g.defineRoom("room_zov").setup = [](gd::Game& game) {
        game.input().cursorVisible = true;
        game.create<KeyCont>();
        auto& bg = game.backgrounds();
        if (!game.isAndroid()) {
            for (size_t i = 1; i < bg.size() && i <= 3; ++i) bg[i].alpha = i == 1 ? 1 : 0;
        } else {
            destroy_all_of(game, "LoginUsername");
            destroy_all_of(game, "LoginPassword");
        }
    };
    g.defineRoom("room_banned").setup = [](gd::Game& game) {
        if (game.kind("KeyControl"))
            for (gd::Instance* k : game.all("KeyControl")) k->visible = false;
    };
    g.defineRoom("room_menu").setup = room_menu_setup;
    g.defineRoom("room_reset").setup = room_reset_setup;
}

}  // namespace

void register_title(gd::Game& game) {
    load_login_texts(game);
    register_screen_fades(game);
    register_title_menu(game);
    register_login_screen(game);
    register_ban_screen(game);
    register_post_login_menu(game);
    register_chat_entries(game);

    game.addScript("zov_login_enter", [](gd::Game& g, gd::Instance*, const std::vector<gd::Value>& a) {
        zov_login_enter(g, arg(a, 0).i(), arg(a, 1, "").str());
        return gd::Value(0);
    });
    game.addScript("zov_login_error_tostring", [](gd::Game& g, gd::Instance*, const std::vector<gd::Value>& a) {
        return gd::Value(zov_login_error_tostring(g, arg(a, 0).i()));
    });
    game.addScript("zov_register_error_tostring", [](gd::Game& g, gd::Instance*, const std::vector<gd::Value>& a) {
        return gd::Value(zov_register_error_tostring(g, arg(a, 0).i()));
    });
    game.addScript("zov_dialog_send", [](gd::Game& g, gd::Instance*, const std::vector<gd::Value>& a) {
        zov_dialog_send(g, arg(a, 0, "").str());
        return gd::Value(0);
    });
    game.addScript("zov_chat_close", [](gd::Game& g, gd::Instance*, const std::vector<gd::Value>&) {
        zov_chat_close(g);
        return gd::Value(0);
    });

    define_rooms(game);
    define_room_setups(game);
}

}  // namespace gloam
