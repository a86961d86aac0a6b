#pragma once
// The game's svc_ operations: the service client reached through the Game.
// Hooks are the game's scripts by number, all called inside svc_step.
// The peer-message hook gets (message number, sender id, argument 0, argument 1, ...).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/value.h"

namespace gd {
class Game;
namespace service {
class Client;
}
}  // namespace gd

namespace gd::service {
// The game's own client (created on first use).
Client& client(Game& g);
// The address the client connects to (ws://host:port), from the game's configuration.
std::string serverAddress(Game& g);

// Headless runs: called before each frame. Waits up to waitSeconds for the answers of this
// client's pending requests, then latches what has arrived, so the frame's svc_step hands
// exactly that to the game, in arrival order. False when the wait timed out.
bool frameBoundary(Game& g, double waitSeconds);

// Peer messages sent and received since the last takePeerLog (at most kPeerLogMax of each).
struct PeerRecord {
    int message = 0;
    std::int64_t sender = 0, target = 0;
    std::vector<Value> args;
};
struct PeerLog {
    static constexpr std::size_t kPeerLogMax = 1000;
    std::vector<PeerRecord> sent, received;
};
PeerLog takePeerLog(Game& g);
}  // namespace gd::service

// ---- set-up and pump ----
void svc_init(gd::Game& g, int hostObject);
void svc_set_game_secret(gd::Game& g, const std::string& secret);
void svc_declare_syncable_object(gd::Game& g, int object);
void svc_configure(gd::Game& g, int simpleMode, int version, int selfObject, int otherObject);
void svc_window_allow_guest(gd::Game& g, int allow);
void svc_message_reporting(gd::Game& g, int on);
void svc_hide_errors(gd::Game& g);
void svc_window_set_colour(gd::Game& g, const std::string& constant, double colour);
void svc_window_set_fonts(gd::Game& g, int title, int text, int small);
void svc_sync_sprite_fields(gd::Game& g, int sprite, int frame);
void svc_step(gd::Game& g);
void svc_draw(gd::Game& g);
void svc_logout(gd::Game& g);

// ---- status ----
bool svc_is_connected(gd::Game& g);
bool svc_is_responding(gd::Game& g);
bool svc_is_logged_in(gd::Game& g);
int svc_ping(gd::Game& g);
int svc_update_check(gd::Game& g);
int svc_login_count(gd::Game& g);
std::string svc_location_country_name(gd::Game& g);
std::string svc_location_country_code(gd::Game& g);
std::string svc_location_languages(gd::Game& g);
double svc_location_iso_number(gd::Game& g);

// ---- hooks (script numbers) ----
void svc_on_p2p(gd::Game& g, int script);
void svc_on_session_change(gd::Game& g, int script);
void svc_on_chat_verify(gd::Game& g, int script);
void svc_on_connection_lost(gd::Game& g, int script);
void svc_on_transaction_result(gd::Game& g, int script);

// ---- accounts ----
int svc_account_exists(gd::Game& g, const std::string& name);   // -1 while asking, then 1 or 0
void svc_login_set_username(gd::Game& g, const std::string& name);
void svc_login_set_password(gd::Game& g, const std::string& password);
void svc_login(gd::Game& g, int finishScript);                   // finish script gets (code, text)
void svc_show_register_window(gd::Game& g);
bool svc_window_is_open(gd::Game& g, int window = 0);             // 0: the registration window
void svc_keyboard_window_close(gd::Game& g);

// ---- identity and rights ----
std::int64_t svc_self_id(gd::Game& g);
std::string svc_self_name(gd::Game& g);
std::int64_t svc_self_admin_rights(gd::Game& g);
std::int64_t svc_other_admin_rights(gd::Game& g, std::int64_t player);

// ---- synced values ----
void svc_self_set(gd::Game& g, const std::string& key, const gd::Value& value);
gd::Value svc_other_get(gd::Game& g, std::int64_t player, const std::string& key);
double svc_other_get_real(gd::Game& g, std::int64_t player, const std::string& key);
std::string svc_other_get_string(gd::Game& g, std::int64_t player, const std::string& key);
int svc_other_count(gd::Game& g);
std::int64_t svc_other_find(gd::Game& g, int index);
std::int64_t svc_other_find_by_name(gd::Game& g, const std::string& name);

// ---- peer messages: target a player id, the own id, or -2 for every logged-in player ----
void svc_p2p_send(gd::Game& g, int message, std::int64_t target, const std::vector<gd::Value>& args);
template <class... A>
void svc_p2p_send(gd::Game& g, int message, std::int64_t target, const A&... args) {
    svc_p2p_send(g, message, target, std::vector<gd::Value>{gd::Value(args)...});
}

// ---- sessions ----
int svc_session_count(gd::Game& g);
std::int64_t svc_session_id(gd::Game& g, int index);
int svc_session_type(gd::Game& g, std::int64_t session);
std::int64_t svc_session_current(gd::Game& g);
void svc_session_create(gd::Game& g, int type);
void svc_session_join(gd::Game& g, std::int64_t session);

// ---- stores and highscores ----
bool svc_player_store_exists(gd::Game& g, const std::string& section, const std::string& key);
gd::Value svc_player_store_read(gd::Game& g, const std::string& section, const std::string& key);
void svc_player_store_write(gd::Game& g, const std::string& section, const std::string& key, const gd::Value& v);
void svc_player_store_delete(gd::Game& g, const std::string& section, const std::string& key);
bool svc_game_store_exists(gd::Game& g, const std::string& section, const std::string& key);
gd::Value svc_game_store_read(gd::Game& g, const std::string& section, const std::string& key);
bool svc_highscore_list_exists(gd::Game& g, int list);
void svc_highscore_set(gd::Game& g, int list, double value);

// ---- moderation ----
bool svc_is_bad_word(gd::Game& g, const std::string& text);
void svc_ban(gd::Game& g, std::int64_t player, const std::string& reason, double days);
void svc_unban(gd::Game& g, const std::string& name);

// ---- chat box ----
void svc_chat_send(gd::Game& g, const std::string& text, double colour);   // the verify hook decides
void svc_chat_local(gd::Game& g, const std::string& text, double colour);
void svc_chat_set_font(gd::Game& g, int font);
void svc_chat_colours(gd::Game& g, double text, double background, double backgroundAlpha);
void svc_draw_toggle(gd::Game& g, int clientDraws);   // 0: the game calls svc_chat_draw
void svc_chat_bind_view(gd::Game& g, int view, double top = 0, double height = -1);  // -1: the view's height
void svc_chat_toggle(gd::Game& g, int shown);
void svc_chat_draw(gd::Game& g);
