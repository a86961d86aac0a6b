#include "online/register_online.h"

#include "online/zov_save.h"

void register_online(gd::Game& game) {
    game.addScript("zov_player_ini_read", [](gd::Game& g, gd::Instance*, const std::vector<gd::Value>& a) {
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
    game.addScript("zov_loadroom", [](gd::Game& g, gd::Instance*, const std::vector<gd::Value>& a) {
        return gd::Value(zov_loadroom(g, a.empty() ? 0 : a[0].num(), a.size() > 1 ? a[1].str() : ""));
    });
}
