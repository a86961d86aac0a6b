#pragma once
// Server -> client events, typed, with one encoder and one decoder each, used by the
// server to build them and by the client to read them. A batch frame carries a list of
// these (kBatchPrefix); replies ("r") carry a request's own fields.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "protocol.h"

namespace gd::service {

namespace ev {
inline constexpr std::string_view Reply = "r", Error = "err", Join = "join", Leave = "leave", Vals = "vals",
                                  P2P = "p2p", Chat = "chat", Session = "session", Sessions = "sessions",
                                  GameStore = "gstore", Banned = "banned";
}

using ValMap = std::map<std::string, Val>;

struct ErrorEvent {
    std::string code, message;
    std::optional<std::int64_t> id;
};
struct JoinEvent {
    std::int64_t player = 0;
    std::string name;
    std::int64_t admin = 0;
    ValMap vals;
};
struct LeaveEvent {
    std::int64_t player = 0;
};
struct ValsEvent {
    std::int64_t player = 0;
    ValMap vals;
};
struct P2PEvent {
    std::int64_t from = 0;
    int message = 0;
    std::vector<Val> args;
};
struct ChatEvent {
    std::int64_t from = 0;
    std::string name, text;
    double colour = 16777215;
};
struct SessionEvent {
    std::int64_t session = 0;
    int type = 0;
};
struct SessionsEvent {
    std::vector<std::pair<std::int64_t, int>> list;   // id, type
};
struct StoreItem {
    std::string section, key;
    Val value;
};
struct GameStoreEvent {
    std::vector<StoreItem> store;
};
struct BannedEvent {
    std::string reason;
    double daysLeft = 0;
};

nlohmann::json encode(const ErrorEvent& e);
nlohmann::json encode(const JoinEvent& e);
nlohmann::json encode(const LeaveEvent& e);
nlohmann::json encode(const ValsEvent& e);
nlohmann::json encode(const P2PEvent& e);
nlohmann::json encode(const ChatEvent& e);
nlohmann::json encode(const SessionEvent& e);
nlohmann::json encode(const SessionsEvent& e);
nlohmann::json encode(const GameStoreEvent& e);
nlohmann::json encode(const BannedEvent& e);

// Each decoder gives nothing for a malformed event; it never throws.
std::optional<ErrorEvent> decodeError(const nlohmann::json& j);
std::optional<JoinEvent> decodeJoin(const nlohmann::json& j);
std::optional<LeaveEvent> decodeLeave(const nlohmann::json& j);
std::optional<ValsEvent> decodeVals(const nlohmann::json& j);
std::optional<P2PEvent> decodeP2P(const nlohmann::json& j);
std::optional<ChatEvent> decodeChat(const nlohmann::json& j);
std::optional<SessionEvent> decodeSession(const nlohmann::json& j);
std::optional<SessionsEvent> decodeSessions(const nlohmann::json& j);
std::optional<GameStoreEvent> decodeGameStore(const nlohmann::json& j);
std::optional<BannedEvent> decodeBanned(const nlohmann::json& j);

// Store lists as the hello and login replies carry them.
nlohmann::json encodeStore(const std::vector<StoreItem>& items);
std::vector<StoreItem> decodeStore(const nlohmann::json& j);
nlohmann::json encodeSessionList(const std::vector<std::pair<std::int64_t, int>>& list);
std::vector<std::pair<std::int64_t, int>> decodeSessionList(const nlohmann::json& j);

}  // namespace gd::service
