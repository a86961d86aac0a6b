// Message dispatch: each decoded message to its handler after the rate limit of its
// kind, the replies and errors, and the tick.
#include <algorithm>
#include <iomanip>
#include <iostream>
#include <sstream>

#include "messages.h"
#include "server_impl.h"

namespace gd::server {

double nowUnix() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The prefix keeps the number 5 and the text "5" from sharing a key. A value that is neither a
// number nor a string makes std::get throw.
std::string roomKeyOf(const service::Val& v) {
    if (std::holds_alternative<double>(v)) return "n" + json(std::get<double>(v)).dump();
    return "s" + std::get<std::string>(v);
}

void Server::Impl::log(const std::string& line) {
    if (cfg.quiet) return;
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    gmtime_r(&t, &tm);
    std::ostringstream out;
    out << std::put_time(&tm, "%Y-%m-%dT%H:%M:%S") << '.' << std::setw(3) << std::setfill('0') << ms << "Z " << line;
    std::lock_guard lock(logMutex);
    std::cout << out.str() << std::endl;
}

// No exception leaves this function and scheduleFlush runs after a throw as well, so the caller
// can go on, as onTick does to arm its timer again.
void Server::Impl::guarded(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& ex) {
        log(std::string("error on the logic strand: ") + ex.what());
    } catch (...) {
        log("unknown error on the logic strand");
    }
    scheduleFlush();
}

void Server::Impl::reply(Client& c, std::optional<std::int64_t> id, json body) {
    body["e"] = service::ev::Reply;
    if (id) body["id"] = *id;
    deliver(Audience::connection(c.conn), frame(body));
}

void Server::Impl::error(Client& c, std::optional<std::int64_t> id, const std::string& code, const std::string& msg) {
    ++sErrors;
    deliver(Audience::connection(c.conn), frame(encode(service::ErrorEvent{code, msg, id})));
}

// A message that cannot be decoded still counts as a sign of life. It is charged to no rate limit.
void Server::Impl::onDecodeError(std::uint64_t conn, service::DecodeError e) {
    Client* c = find(conn);
    if (!c) return;
    c->lastHeard = Clock::now();
    error(*c, e.id, e.code, e.message);
}

namespace rule {
// The names the description's rate column uses.
constexpr Rate RateLimits::*None = nullptr, RateLimits::*Chat = &RateLimits::chat, RateLimits::*P2P = &RateLimits::p2p,
                        RateLimits::*Set = &RateLimits::set, RateLimits::*SessionCreate = &RateLimits::sessionCreate,
                        RateLimits::*SessionJoin = &RateLimits::sessionJoin, RateLimits::*StoreWrite = &RateLimits::storeWrite,
                        RateLimits::*StoreDelete = &RateLimits::storeDelete, RateLimits::*Highscore = &RateLimits::highscore,
                        RateLimits::*Exists = &RateLimits::exists, RateLimits::*Ping = &RateLimits::ping,
                        RateLimits::*Login = &RateLimits::login, RateLimits::*Resume = &RateLimits::resume;
// Indexed by the value of MsgKind, so the order of messages.def must match that enum. A null rate
// pointer means the kind has no limit.
constexpr RateRule kRules[] = {
#define GD_MESSAGE(Name, wireType, access, rate, rateText) {rate, rateText},
#include "messages.def"
};
}  // namespace rule

const RateRule& rateRuleOf(service::MsgKind kind) { return rule::kRules[static_cast<std::size_t>(kind)]; }

// Goes in a fixed order: sign of life, kind, rate, then hold or dispatch. The rate is charged only
// here, so a message that waited does not pay again when releaseHeld dispatches it.
void Server::Impl::onMessage(std::uint64_t conn, service::Decoded d) {
    if (!live) return;
    Client* cp = find(conn);
    if (!cp) return;
    Client& c = *cp;
    c.lastHeard = Clock::now();
    auto kind = service::kindOf(d.type);
    if (!kind) return error(c, d.id, "unknown", "unknown message type");
    auto k = static_cast<std::size_t>(*kind);
    const RateRule& rule = rateRuleOf(*kind);
    if (rule.rate && !c.rates[k].take(c.lastHeard)) return error(c, d.id, "rate", rule.text);
    // Behind a held session entry its player's later messages wait in order, except a ping:
    // its pong never waited in line, and a client that hears nothing takes the server for gone.
    bool entry = *kind == service::MsgKind::SessionCreate || *kind == service::MsgKind::SessionJoin;
    // An entry starts a line when admitsEntry refuses it; one from a connection that has no
    // account and no line goes straight to dispatch.
    if ((!c.held.empty() && *kind != service::MsgKind::Ping) || (entry && c.account && !admitsEntry()))
        return hold(c, std::move(d));
    dispatch(c, d);
}

// Adds the bytes queued now to those of entries in this tick and the last, and compares with half
// the cap. With a cap of 100 MB, 30 queued and 10 + 10 from entries reach 50 and are refused.
bool Server::Impl::admitsEntry() const {
    return sockets.queuedBytes.load(std::memory_order_relaxed) + entryBytesThisTick + entryBytesLastTick <
           cfg.maxTotalQueuedBytes / 2;
}

// In order: what a connection sends after a held entry waits behind it.
void Server::Impl::hold(Client& c, service::Decoded d) {
    if (c.held.size() >= static_cast<std::size_t>(cfg.maxMessagesWaiting))
        return error(c, d.id, "busy", "too many messages wait for the session");
    // Only the first message of a line enters the connection in `holding` and starts its clock, so
    // that queue stays in the order of heldSince.
    if (c.held.empty()) {
        c.heldSince = Clock::now();
        holding.push_back(c.conn);
        ++sHeld;
    }
    c.held.push_back(std::move(d));
}

// On the tick, when the queues have drained below half the cap (or an entry waited too long).
void Server::Impl::releaseHeld(Clock::time_point now) {
    while (!holding.empty()) {
        Client* c = find(holding.front());
        if (!c || c->held.empty()) {
            holding.pop_front();
            continue;
        }
        // The front has waited longest, so if it may not go yet, nothing behind it has reached
        // kMaxHold either. Past that time it goes even while the queues are full.
        if (!admitsEntry() && now - c->heldSince < kMaxHold) return;
        holding.pop_front();
        // The line goes as a whole, without a new admission check for each message. clear() is
        // there because a moved-from container is left in an unspecified state.
        auto msgs = std::move(c->held);
        c->held.clear();
        for (const auto& d : msgs) dispatch(*c, d);
    }
}

void Server::Impl::dispatch(Client& c, const service::Decoded& d) {
    using service::MsgAccess;
    using service::MsgKind;
    try {
        auto kind = service::kindOf(d.type);
        if (!kind) return error(c, d.id, "unknown", "unknown message type");
        auto access = service::kMessages[static_cast<std::size_t>(*kind)].access;
        if (access != MsgAccess::Anyone && !c.hello) return error(c, d.id, "denied", "say hello first");
        if (access == MsgAccess::Player && !c.account) return error(c, d.id, "denied", "not logged in");
        // Each entry of messages.def becomes a case that decodes the message to its own type and
        // calls the `on` overload for it; a failed decode answers bad_schema. Count is no message
        // and ends at the error below.
        switch (*kind) {
#define GD_MESSAGE(Name, wireType, access, rate, rateText)             \
    case MsgKind::Name:                                                \
        if (auto m = service::decode##Name##Msg(d)) return on(c, d.id, *m); \
        return error(c, d.id, "bad_schema", "malformed " wireType);
#include "messages.def"
        case MsgKind::Count: break;
        }
        error(c, d.id, "unknown", "unknown message type");
    } catch (const std::exception& ex) {
        log("error handling " + d.type + " from " + c.address + ": " + ex.what());
        error(c, d.id, "internal", "the server could not handle this message");
    }
}

void Server::Impl::on(Client& c, std::optional<std::int64_t>, service::PingMsg& m) {
    // Built without reply(): a pong carries "t" in place of "e" and does not wait for a flush. `n`
    // hands back the sender's own number.
    json pong{{"t", "pong"}};
    if (m.sentMs) pong["n"] = *m.sentMs;
    deliver(Audience::connection(c.conn), frame(pong), When::Immediate);
}

void Server::Impl::on(Client& c, std::optional<std::int64_t> id, service::ExistsMsg& m) {
    reply(c, id, {{"exists", storage->accountByName(m.name).has_value()}});
}

void Server::Impl::on(Client& c, std::optional<std::int64_t> id, service::LogoutMsg&) {
    // The reply is addressed to the connection, not the account, so it can follow the logout.
    logout(c);
    reply(c, id, {{"ok", true}});
}

void Server::Impl::onBinaryOutsideRoom(std::uint64_t conn) {
    Client* c = find(conn);
    if (!c) return;
    c->lastHeard = Clock::now();
    if (!c->hello) return error(*c, std::nullopt, "denied", "say hello first");
    if (!c->account) {
        c->link->frames->clear();
        return error(*c, std::nullopt, "denied", "not logged in");
    }
    // Outside a session the values wait in the connection's frame state for the next room.
}

void Server::Impl::onTick() {
    // Returning here also ends the chain of ticks, since the timer is armed again only at the
    // bottom.
    if (!live) return;
    auto now = Clock::now();
    guarded([&] {
        // Comes before releaseHeld, so the entries of the tick just ended still weigh on
        // admitsEntry for one more tick.
        entryBytesLastTick = std::exchange(entryBytesThisTick, 0);
        releaseHeld(now);
        commitWrites();
        if (now - lastStorePoll > std::chrono::seconds(5)) {
            // Set before the poll, so a poll that throws is tried again after 5 s and not on the
            // next tick.
            lastStorePoll = now;
            pollGameStore();
        }
        if (book.changed) broadcastSessions();
        flushLater();
        if (now - lastPace >= std::chrono::milliseconds(100)) {
            lastPace = now;
            pace.sample(sFramesOut.load(std::memory_order_relaxed), now);
        }
        if (now - lastSlow > std::chrono::milliseconds(250)) {
            lastSlow = now;
            closeSilentConnections(now);
            throttle.failureLog.flush(now, [this](const std::string& l) { log(l); });
        }
        if (now - lastBanPoll >= std::chrono::seconds(1)) {
            lastBanPoll = now;
            clusterSecond();
            pollBans();
        }
    });
    // Counted from the planned expiry and not from now, so the time the work takes does not slow
    // the beat of about 30 ticks a second.
    tick->expires_at(tick->expiry() + std::chrono::microseconds(33333));
    // After 50 ms of work the next tick would already be overdue. It then runs 1 ms from now, and
    // the beat goes on from there without a burst of missed ticks.
    if (tick->expiry() < Clock::now()) tick->expires_after(std::chrono::milliseconds(1));
    tick->async_wait([this](boost::system::error_code ec) {
        if (!ec) onTick();
    });
}

}  // namespace gd::server
