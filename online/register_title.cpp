/*
 * Registers the way from the title to the post-login menu: texts, modules, scripts, then room
 * set-ups. The texts load first, so a missing or malformed file throws before anything here is
 * registered. The scripts are thin wrappers that turn value lists into typed arguments. The set-up
 * functions are only attached to their rooms here, not run.
 */
#include "online/register_title.h"

#include "core/keyboard/OnScreenKeyboard.h"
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

// A missing argument gives dflt, which is 0 unless the caller names another, so scripts may be
// called with fewer arguments.
gd::Value arg(const std::vector<gd::Value>& a, size_t i, gd::Value dflt = 0) { return i < a.size() ? a[i] : dflt; }

// The rooms' own set-up code.
void define_room_setups(gd::Game& g) {
    g.defineRoom("room_mainmenu").setup = room_mainmenu_setup;
    g.defineRoom("room_zov").setup = [](gd::Game& game) {
        game.input().cursorVisible = true;
        game.create<KeyCont>();
        auto& bg = game.backgrounds();
        if (!game.isAndroid()) {
            // Background 1 is shown and 2 and 3 are hidden; background 0 is left as it is, and the
            // size check allows for rooms with fewer.
            for (size_t i = 1; i < bg.size() && i <= 3; ++i) bg[i].alpha = i == 1 ? 1 : 0;
        } else {
            // Android types into its own pages, so the desktop fields are removed.
            destroy_all_of(game, "LoginUsername");
            destroy_all_of(game, "LoginPassword");
        }
    };
    g.defineRoom("room_banned").setup = [](gd::Game& game) {
        // An on-screen keyboard still open from the login would otherwise stay over this room.
        keyboard_hide(game);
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

    define_room_setups(game);
}

}  // namespace gloam
