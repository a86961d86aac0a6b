/*
 * Gathers a snapshot of the service client into one JSON object. service_dump reads the
 * connection, login, synced values and session from the client, then takes the peer log and turns
 * its two lists into arrays through peers. The log is taken, not just read, so a second call
 * reports only messages that came after the first.
 */
#include "online/service_dump.h"

#include "platform/engine/game.h"
#include "platform/service/client.h"
#include "platform/service/svc.h"

namespace gloam {

namespace {

nlohmann::json valueJson(const gd::Value& v) { return v.isNumber() ? nlohmann::json(v.num()) : nlohmann::json(v.text()); }

nlohmann::json peers(const std::vector<gd::service::PeerRecord>& list) {
    // Made an array at once, so that an empty list dumps as [] and not as null.
    nlohmann::json out = nlohmann::json::array();
    for (const auto& r : list) {
        nlohmann::json args = nlohmann::json::array();
        for (const auto& a : r.args) args.push_back(valueJson(a));
        out.push_back({{"message", r.message}, {"sender", r.sender}, {"target", r.target}, {"args", args}});
    }
    return out;
}

}  // namespace

nlohmann::json service_dump(gd::Game& game) {
    gd::service::Client& c = gd::service::client(game);
    const char* state = c.isConnected() ? "connected" : c.isConnecting() ? "connecting" : "disconnected";
    nlohmann::json vals = nlohmann::json::object();
    for (const auto& [k, v] : c.selfValues()) vals[k] = gd::service::toJson(v);
    // A negative number means no session; the type is then -1 without asking the client.
    const std::int64_t session = c.sessionCurrent();
    gd::service::PeerLog log = gd::service::takePeerLog(game);
    return {{"connection", state},
            {"logged_in", c.isLoggedIn()},
            {"name", c.selfName()},
            {"id", c.selfId()},
            {"values", vals},
            {"session", {{"id", session}, {"type", session >= 0 ? c.sessionType(session) : -1}}},
            {"peer_sent", peers(log.sent)},
            {"peer_received", peers(log.received)}};
}

}  // namespace gloam
