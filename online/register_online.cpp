/*
 * Makes the save points, the save scripts and the session, name and chat modules known to the game
 * in one call. Each script here adapts a list of values to a C++ function and fills in what the
 * caller left out, so a short argument list is never read past its end. Scripts without a result
 * of their own return 0.
 */
#include "online/register_online.h"

#include "online/obj_save_point.h"
#include "online/ZOV.h"
#include "online/ZOVChat.h"
#include "online/room_init.h"
#include "online/zov_names.h"
#include "online/zov_session.h"
#include "online/zov_save.h"

namespace gloam {

void register_online(gd::Game& game) {
    load_save_points(game);
    game.addDescribed<obj_save_point>("obj_save_point", "Interactible");
    game.addDescribed<obj_save_dialog>("obj_save_dialog");

    game.addScript("zov_player_ini_read", [](gd::Game& g, gd::Instance*, const std::vector<gd::Value>& a) {
        // The section is passed on as a value and the key as text; a missing default becomes 0.
        return zov_player_ini_read(g, a.size() > 0 ? a[0] : gd::Value(""), a.size() > 1 ? a[1].str() : "",
                                   a.size() > 2 ? a[2] : gd::Value(0));
    });
    game.addScript("zov_autosave", [](gd::Game& g, gd::Instance* self, const std::vector<gd::Value>& a) {
        zov_autosave(g, self, a.empty() ? 0 : a[0].i());
        return gd::Value(0);
    });
    game.addScript("zov_format", [](gd::Game& g, gd::Instance*, const std::vector<gd::Value>&) {
        zov_format(g);
        return gd::Value(0);
    });
    register_zov_session(game);
    register_zov_names(game);
    register_zov(game);
    register_zov_chat(game);
    register_room_init(game);
    game.addScript("zov_loadroom", [](gd::Game& g, gd::Instance*, const std::vector<gd::Value>& a) {
        return gd::Value(zov_loadroom(g, a.empty() ? 0 : a[0].num(), a.size() > 1 ? a[1].str() : ""));
    });
}

}  // namespace gloam
