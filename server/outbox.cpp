// The send path (outbox.h): deliver() puts a frame in its audience's pending lists; the
// flush (within the coalescing delay) and the tick merge each connection's pending events
// into one frame and hand the frames to the sockets, one post per socket context.
#include <algorithm>

#include "server_impl.h"

namespace gd::server {

Frame Server::Impl::frame(const json& j) { return std::make_shared<const std::string>(service::dumpSafe(j)); }

void Server::Impl::listNow(Client& c) {
    if (c.listedNow) return;
    c.listedNow = true;
    out.now.push_back(c.conn);
}

// For events about other players that may wait for the tick: joins, leaves and
// session-wide values of players elsewhere. Order with the client's other events holds.
void Server::Impl::listLater(Client& c) {
    if (c.listedNow || c.listedLater) return;
    c.listedLater = true;
    out.later.push_back(c.conn);
}

void Server::Impl::deliver(const Audience& to, const Frame& f, When when) {
    auto one = [&](Client& c, When w) {
        if (w == When::Immediate) return c.link->send(f);
        c.pending.push_back(f);
        if (w == When::Now) listNow(c);
        else listLater(c);
    };
    switch (to.kind) {
    case Audience::Kind::Connection:
        if (Client* c = registry.find(to.conn)) one(*c, when);
        break;
    case Audience::Kind::Player:
        if (Client* c = registry.player(to.id)) one(*c, when);
        break;
    case Audience::Kind::Everyone:
        for (const auto& [account, conn] : registry.online()) one(registry.at(conn), when);
        break;
    case Audience::Kind::Greeted:
        for (auto& [conn, c] : registry.all())
            if (c.hello) one(c, when);
        break;
    case Audience::Kind::Session: {
        auto it = book.sessions.find(to.id);
        if (it == book.sessions.end()) break;
        const Sess& s = it->second;
        std::vector<const std::unordered_set<std::uint64_t>*> near;
        for (const auto& key : to.nearRooms) near.push_back(s.roomMembers(key));
        for (auto m : s.members) {
            if (m == to.except) continue;
            bool isNear = to.nearRooms.empty();
            for (auto* r : near) isNear = isNear || (r && r->count(m));
            one(registry.at(m), isNear ? when : When::Tick);
        }
        break;
    }
    }
}

void Server::Impl::closeAfterFlush(Client& c) {
    c.closeAfterFlush = true;
    listNow(c);
}

void Server::Impl::scheduleFlush() {
    if ((out.now.empty() && out.afterFlush.empty()) || out.flushPosted) return;
    out.flushPosted = true;
    auto run = [this] {
        out.flushPosted = false;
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
        auto batch = std::make_shared<std::string>();
        *batch += service::kBatchPrefix;
        std::size_t first = i;
        for (; i < c.pending.size(); ++i) {
            if (i > first && batch->size() + c.pending[i]->size() > service::kBatchSoftLimit) break;
            if (i > first) *batch += ',';
            *batch += *c.pending[i];
        }
        *batch += service::kBatchSuffix;
        ++sFramesOut;
        hand(c.link, std::move(batch));
    }
    sEventsOut += c.pending.size();
    c.pending.clear();
}

void Server::Impl::flush() {
    std::vector<std::uint64_t> conns;
    conns.swap(out.now);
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
    ops.swap(out.afterFlush);
    for (auto& op : ops) op();
}

void Server::Impl::flushLater() {
    std::vector<std::uint64_t> conns;
    conns.swap(out.later);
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
    auto it = std::find_if(out.byContext.begin(), out.byContext.end(), [home](const auto& g) { return g.first == home; });
    if (it == out.byContext.end()) it = out.byContext.insert(out.byContext.end(), {home, {}});
    it->second.push_back({link, std::move(f), close});
}

void Server::Impl::handOver() {
    for (auto& [home, items] : out.byContext) {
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

}  // namespace gd::server
