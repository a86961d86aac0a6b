// Message dispatch: each decoded message to its handler after the rate limit of its
// kind, the replies, and the send path (a client's events go out as soon as the
// logic strand is free, merged into one frame).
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

Frame Server::Impl::frame(const json& j) { return std::make_shared<const std::string>(service::dumpSafe(j)); }

void Server::Impl::listNow(Client& c) {
    if (c.listedNow) return;
    c.listedNow = true;
    dirty.push_back(c.conn);
}

void Server::Impl::enqueue(Client& c, Frame f) {
    c.pending.push_back(std::move(f));
    listNow(c);
}

void Server::Impl::enqueueLater(Client& c, Frame f) {
    c.pending.push_back(std::move(f));
    if (!c.listedNow && !c.listedLater) {
        c.listedLater = true;
        later.push_back(c.conn);
    }
}

void Server::Impl::closeAfterFlush(Client& c) {
    c.closeAfterFlush = true;
    listNow(c);
}

void Server::Impl::reply(Client& c, std::optional<std::int64_t> id, json body) {
    body["e"] = service::ev::Reply;
    if (id) body["id"] = *id;
    enqueue(c, frame(body));
}

void Server::Impl::error(Client& c, std::optional<std::int64_t> id, const std::string& code, const std::string& msg) {
    ++sErrors;
    enqueue(c, frame(encode(service::ErrorEvent{code, msg, id})));
}

Server::Impl::Client* Server::Impl::find(std::uint64_t conn) {
    auto it = clients.find(conn);
    return it == clients.end() ? nullptr : &it->second;
}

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
constexpr RateRule kRules[] = {
#define GD_MESSAGE(Name, wireType, access, rate, rateText) {rate, rateText},
#include "messages.def"
};
}  // namespace rule

const RateRule& rateRuleOf(service::MsgKind kind) { return rule::kRules[static_cast<std::size_t>(kind)]; }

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
    if ((!c.held.empty() && *kind != service::MsgKind::Ping) || (entry && c.account && !admitsEntry()))
        return hold(c, std::move(d));
    dispatch(c, d);
}

bool Server::Impl::admitsEntry() const {
    return queuedBytes.load(std::memory_order_relaxed) + entryBytesThisTick + entryBytesLastTick <
           cfg.maxTotalQueuedBytes / 2;
}

// In order: what a connection sends after a held entry waits behind it.
void Server::Impl::hold(Client& c, service::Decoded d) {
    if (c.held.size() >= static_cast<std::size_t>(cfg.maxMessagesWaiting))
        return error(c, d.id, "busy", "too many messages wait for the session");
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
        if (!admitsEntry() && now - c->heldSince < kMaxHold) return;
        holding.pop_front();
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
    json pong{{"t", "pong"}};
    if (m.sentMs) pong["n"] = *m.sentMs;
    c.link->send(frame(pong));   // at once, past the events waiting for the flush
}

void Server::Impl::on(Client& c, std::optional<std::int64_t> id, service::ExistsMsg& m) {
    reply(c, id, {{"exists", storage->accountByName(m.name).has_value()}});
}

void Server::Impl::on(Client& c, std::optional<std::int64_t> id, service::LogoutMsg&) {
    logout(c);
    reply(c, id, {{"ok", true}});
}

void Server::Impl::scheduleFlush() {
    if ((dirty.empty() && afterFlush.empty()) || flushPosted) return;
    flushPosted = true;
    auto run = [this] {
        flushPosted = false;
        try {
            flush();
        } catch (const std::exception& ex) {
            log(std::string("error sending: ") + ex.what());
        }
    };
    // A short wait merges what the next messages bring into the same frames.
    if (cfg.coalesceMicroseconds <= 0 || !flushTimer) return net::post(logic, run);
    flushTimer->expires_after(std::chrono::microseconds(cfg.coalesceMicroseconds));
    flushTimer->async_wait([run](boost::system::error_code ec) {
        if (!ec) run();
    });
}

// One frame for everything pending, split where it would pass the batch limit.
void Server::Impl::sendPending(Client& c) {
    c.listedNow = c.listedLater = false;
    std::size_t i = 0;
    while (i < c.pending.size()) {
        auto out = std::make_shared<std::string>();
        *out += service::kBatchPrefix;
        std::size_t first = i;
        for (; i < c.pending.size(); ++i) {
            if (i > first && out->size() + c.pending[i]->size() > service::kBatchSoftLimit) break;
            if (i > first) *out += ',';
            *out += *c.pending[i];
        }
        *out += service::kBatchSuffix;
        ++sFramesOut;
        hand(c.link, std::move(out));
    }
    sEventsOut += c.pending.size();
    c.pending.clear();
}

void Server::Impl::flush() {
    std::vector<std::uint64_t> conns;
    conns.swap(dirty);
    for (auto conn : conns) {
        Client* cp = find(conn);
        if (!cp) continue;
        Client& c = *cp;
        sendPending(c);
        if (c.closeAfterFlush) {
            hand(c.link, nullptr, true);
            c.closeAfterFlush = false;
        }
    }
    handOver();   // before the room changes below, which must follow these frames
    std::vector<std::function<void()>> ops;
    ops.swap(afterFlush);
    for (auto& op : ops) op();
}

void Server::Impl::flushLater() {
    std::vector<std::uint64_t> conns;
    conns.swap(later);
    for (auto conn : conns) {
        Client* cp = find(conn);
        if (!cp || !cp->listedLater) continue;   // gone, or sent with something urgent since
        sendPending(*cp);
    }
    handOver();
}

void Server::Impl::hand(const std::shared_ptr<Link>& link, Frame f, bool close) {
    net::io_context* home = link->home();
    if (!home) {
        if (f) link->send(std::move(f));
        if (close) link->close();
        return;
    }
    auto it = std::find_if(outbox.begin(), outbox.end(), [home](const auto& g) { return g.first == home; });
    if (it == outbox.end()) it = outbox.insert(outbox.end(), {home, {}});
    it->second.push_back({link, std::move(f), close});
}

void Server::Impl::handOver() {
    for (auto& [home, items] : outbox) {
        if (items.empty()) continue;
        net::post(*home, [items = std::move(items)] {
            for (const auto& o : items) {
                if (o.frame) o.link->sendHere(o.frame);
                if (o.close) o.link->close();
            }
        });
        items.clear();
    }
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
    if (!live) return;
    auto now = Clock::now();
    guarded([&] {
        entryBytesLastTick = std::exchange(entryBytesThisTick, 0);
        releaseHeld(now);
        commitWrites();
        if (now - lastStorePoll > std::chrono::seconds(5)) {
            lastStorePoll = now;
            pollGameStore();
        }
        if (sessionsChanged) broadcastSessions();
        flushLater();
        if (now - lastPace >= std::chrono::milliseconds(100)) {
            lastPace = now;
            pace.sample(sFramesOut.load(std::memory_order_relaxed), now);
        }
        if (now - lastSlow > std::chrono::milliseconds(250)) {
            lastSlow = now;
            closeSilentConnections(now);
            failureLog.flush(now, [this](const std::string& l) { log(l); });
        }
        if (now - lastBanPoll >= std::chrono::seconds(1)) {
            lastBanPoll = now;
            clusterSecond();
            pollBans();
        }
    });
    tick->expires_at(tick->expiry() + std::chrono::microseconds(33333));
    if (tick->expiry() < Clock::now()) tick->expires_after(std::chrono::milliseconds(1));
    tick->async_wait([this](boost::system::error_code ec) {
        if (!ec) onTick();
    });
}

}  // namespace gd::server
