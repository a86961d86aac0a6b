#pragma once
// Peer messages, the session-change hook and the duel hand-off.
#include <cstdint>
#include <vector>

#include "core/peer_messages.h"
#include "platform/engine/game.h"

namespace gloam {

// SessionType.
constexpr int session_overworld = 1, session_duel = 2;

// The first session of that type in the service's list, or -1.
std::int64_t zov_session_find_by_type(gd::Game& game, int type);
// Joins the first overworld session, or creates one when none is listed.
void join_overworld_session(gd::Game& game);

// The peer-message hook: sender is the service's, never an argument.
void zov_p2p(gd::Game& game, int message, std::int64_t sender, const std::vector<gd::Value>& args);
// The session-change hook: on the challenger, starts both sides of the duel.
void zov_session_change(gd::Game& game);
// The accepter's side of the hand-off: sends pvp_accept to the challenger and remembers
// whom it accepted, so only that player's answers are taken.
void pvp_send_accept(gd::Game& game, std::int64_t challenger);

void register_zov_session(gd::Game& game);

}  // namespace gloam
