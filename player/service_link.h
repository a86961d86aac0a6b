/*
 * Free functions that take the game first. Those about the local player need no id, while the
 * other_ readers take a player's id and a field key. Callbacks are handed over as script numbers.
 */
#pragma once
// What the avatars use of the multiplayer service client, in one place.
#include <cstdint>
#include <string>

#include "platform/engine/value.h"

namespace gd {
// Game is only passed by reference here, so its header isn't needed.
class Game;
}

namespace gloam {

namespace avatar_svc {
bool self_admin(gd::Game& g);
std::string self_name(gd::Game& g);
std::int64_t self_id(gd::Game& g);
void self_set(gd::Game& g, const std::string& key, const gd::Value& v);
void hide_errors(gd::Game& g);
void on_p2p(gd::Game& g, int script);
void on_session_change(gd::Game& g, int script);
void configure(gd::Game& g, int simple, int version, int selfObject, int otherObject);
// Both doubles are switches, on above 0.5.
void sync_sprite_fields(gd::Game& g, double sprite, double frame);
gd::Value other_get(gd::Game& g, std::int64_t id, const std::string& key);
double other_get_real(gd::Game& g, std::int64_t id, const std::string& key);
std::string other_get_string(gd::Game& g, std::int64_t id, const std::string& key);
bool other_admin(gd::Game& g, std::int64_t id);
int ping(gd::Game& g);
}  // namespace avatar_svc

}  // namespace gloam
