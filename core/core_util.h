#pragma once
// Small lookups the core code shares; all tolerate kinds and scripts that
// another subsystem has not registered (yet).
#include <string_view>
#include <vector>

#include "platform/engine/game.h"

namespace gloam {

// The first instance of a kind, or nullptr when the kind is unknown or none exists.
gd::Instance* first_of(gd::Game& game, std::string_view kind);
inline gd::Instance* find_player(gd::Game& game) { return first_of(game, "Player"); }
bool any_of(gd::Game& game, std::string_view kind);
void destroy_all_of(gd::Game& game, std::string_view kind);
// Calls a script by name when it is registered; else returns 0.
gd::Value call_if(gd::Game& game, std::string_view script, const std::vector<gd::Value>& args = {},
                  gd::Instance* self = nullptr);
// True when the current room is the room of that name.
bool in_room(gd::Game& game, std::string_view roomName);
int global_int(gd::Game& game, std::string_view name);

}  // namespace gloam
