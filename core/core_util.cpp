/*
 * Small lookups that tolerate absent kinds, scripts, rooms and globals, giving nullptr, false or 0
 * instead of passing a bad name on.
 */
#include "core/core_util.h"

namespace gloam {

gd::Instance* first_of(gd::Game& game, std::string_view kind) {
    return game.kind(kind) ? game.first(kind) : nullptr;
}

bool any_of(gd::Game& game, std::string_view kind) { return first_of(game, kind) != nullptr; }

void destroy_all_of(gd::Game& game, std::string_view kind) {
    if (game.kind(kind)) game.destroyAll(kind);
}

gd::Value call_if(gd::Game& game, std::string_view script, const std::vector<gd::Value>& args,
                  gd::Instance* self) {
    int n = game.scriptNumber(script);
    // A script number alone is not enough: a script may be numbered yet not available, and that
    // also returns 0.
    if (n < 0 || !game.hasScript(n)) return gd::Value(0);
    return game.callScript(n, args, self);
}

bool in_room(gd::Game& game, std::string_view roomName) {
    int n = game.roomNumber(roomName);
    return n >= 0 && game.roomIndex() == n;
}

int global_int(gd::Game& game, std::string_view name) { return game.globalOr(name, gd::Value(0)).i(); }

}  // namespace gloam
