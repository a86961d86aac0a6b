#pragma once
// The registry of connections: every connection this node holds, on the logic strand,
// and which connection holds each logged-in account.
#include <utility>   // before asio, which uses std::exchange

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "messages.h"
#include "rate_limit.h"
#include "room_cast.h"

namespace gd::server {

using Clock = std::chrono::steady_clock;

std::string roomKeyOf(const service::Val& v);

// One connection's state on the logic strand.
struct Client {
    std::uint64_t conn = 0;
    std::shared_ptr<Link> link;
    std::string address;
    bool hello = false;
    int version = 0;
    bool busy = false;   // a login or registration is hashing
    std::int64_t account = 0;
    std::string name;
    std::int64_t admin = 0;
    std::int64_t session = 0;
    std::string roomKey = roomKeyOf(service::Val{0.0});
    std::unordered_map<std::string, service::Val> vals;   // session-wide ones; frame-rate ones are in link->frames
    Frame joinFrame;   // the join event for this player, built once per change
    std::array<Bucket, static_cast<std::size_t>(service::MsgKind::Count)> rates;   // by message kind
    Bucket fanout;   // bytes times recipients of what its sets and broadcasts cost
    // The outbox's (outbox.h): events waiting for the flush or the tick.
    std::vector<Frame> pending;
    bool closeAfterFlush = false;
    bool listedNow = false, listedLater = false;   // in the outbox's now and later lists
    Clock::time_point connectedAt = Clock::now(), lastHeard = Clock::now();
    // A session entry held back while the send queues are full, and what came after it.
    std::deque<service::Decoded> held;
    Clock::time_point heldSince;
};

class Registry {
public:
    Client* find(std::uint64_t conn) {
        auto it = clients_.find(conn);
        return it == clients_.end() ? nullptr : &it->second;
    }
    Client& at(std::uint64_t conn) { return clients_.at(conn); }
    Client& add(Client c) { return clients_.emplace(c.conn, std::move(c)).first->second; }
    void remove(std::uint64_t conn) { clients_.erase(conn); }
    void clear() { clients_.clear(); }
    std::unordered_map<std::uint64_t, Client>& all() { return clients_; }

    // The connection an account is logged in on, if any.
    Client* player(std::int64_t account) {
        auto it = online_.find(account);
        return it == online_.end() ? nullptr : find(it->second);
    }
    bool isOnline(std::int64_t account) const { return online_.count(account) > 0; }
    void setOnline(std::int64_t account, std::uint64_t conn) { online_[account] = conn; }
    void setOffline(std::int64_t account) { online_.erase(account); }
    std::size_t onlineCount() const { return online_.size(); }
    const std::unordered_map<std::int64_t, std::uint64_t>& online() const { return online_; }

private:
    std::unordered_map<std::uint64_t, Client> clients_;
    std::unordered_map<std::int64_t, std::uint64_t> online_;   // account -> connection
};

}  // namespace gd::server
