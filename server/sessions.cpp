// Sessions and their rooms: who is in which session, the join and leave events,
// synced values (session-wide ones as JSON, frame-rate ones through the room's own
// fan-out, room_cast.h), peer messages and chat.
//
// Every member of a session knows every other (the game lists them and their rooms),
// but only the players a change concerns get it at once: those in the mover's room,
// old and new. The rest get it on the next tick, merged with whatever else came.
#include <cstdint>

#include "events.h"
#include "messages.h"
#include "server_impl.h"

namespace gd::server {

Frame Server::Impl::joinFrameOf(Client& c) {
    if (!c.joinFrame) {
        service::ValMap vals(c.vals.begin(), c.vals.end());
        c.joinFrame = frame(encode(service::JoinEvent{c.account, c.name, c.admin, std::move(vals)}));
    }
    return c.joinFrame;
}

std::vector<std::pair<std::int64_t, int>> Server::Impl::sessionList() const {
    std::vector<std::pair<std::int64_t, int>> list;
    for (const auto& [id, s] : book.sessions) list.emplace_back(id, s.type);
    return list;
}

// Once per tick at most, however many sessions came and went.
void Server::Impl::broadcastSessions() {
    book.changed = false;
    Frame f = frame(encode(service::SessionsEvent{sessionList()}));
    deliver(Audience::everyone(), f, When::Tick);
}

void Server::Impl::enterRoom(Client& c, Sess& s) {
    Room& r = s.rooms[c.roomKey];
    if (!r.cast) {
        auto& context = socketContexts.empty() ? ioc : *socketContexts[nextRoomContext++ % socketContexts.size()];
        r.cast = std::make_shared<RoomCast>(context, pace, RoomCast::Counters{sFramesOut, sEventsOut});
    }
    r.members.insert(c.conn);
    // What the newcomer has waiting (joins of players in this room, maybe) goes before the room's positions.
    if (!c.pending.empty()) listNow(c);
    out.afterFlush.push_back([cast = r.cast, conn = c.conn, account = c.account, link = c.link] {
        cast->add(conn, account, link);
        link->enterRoom(cast, account);
    });
}

void Server::Impl::leaveRoom(Client& c, Sess& s, const std::string& key) {
    auto r = s.rooms.find(key);
    if (r == s.rooms.end()) return;
    r->second.members.erase(c.conn);
    out.afterFlush.push_back([cast = r->second.cast, conn = c.conn, link = c.link] {
        link->enterRoom({}, 0);
        cast->remove(conn);
    });
    if (r->second.members.empty()) s.rooms.erase(r);
}

void Server::Impl::leaveSession(Client& c) {
    if (!c.session) return;
    auto it = book.sessions.find(c.session);
    c.session = 0;
    if (it == book.sessions.end()) return;
    Sess& s = it->second;
    s.members.erase(c.conn);
    deliver(Audience::session(it->first, c.conn, {c.roomKey}), frame(encode(service::LeaveEvent{c.account})));
    leaveRoom(c, s, c.roomKey);
    if (s.members.empty() && it->first != book.overworld) {
        book.sessions.erase(it);
        book.changed = true;
    }
}

void Server::Impl::joinSession(Client& c, std::int64_t id) {
    leaveSession(c);
    Sess& s = book.sessions.at(id);
    // The joiner learns everyone at once; everyone but its new room learns it on the tick.
    auto me = Audience::connection(c.conn);
    deliver(me, frame(encode(service::SessionEvent{id, s.type})));
    std::size_t bytes = 0;
    for (auto m : s.members) {
        Frame f = joinFrameOf(registry.at(m));
        bytes += f->size();
        deliver(me, f);
    }
    // Everyone's joins are the server's doing, not the joiner's slowness: with thousands
    // in the session they alone pass a reader's share of the send queues.
    c.link->owe(bytes);
    Frame mine = joinFrameOf(c);
    bytes += mine->size() * s.members.size();
    entryBytesThisTick += bytes;   // admission reads it (dispatch.cpp)
    deliver(Audience::session(id, c.conn, {c.roomKey}), mine);
    s.members.insert(c.conn);
    c.session = id;
    enterRoom(c, s);
}

void Server::Impl::on(Client& c, std::optional<std::int64_t> req, service::SessionCreateMsg& m) {
    auto type = m.type;
    if (type < 1 || type > 1000) return error(c, req, "bad_schema", "bad session type");
    std::int64_t id;
    if (type == service::kSessionOverworld) {
        id = book.overworld;   // every player shares the one overworld
    } else {
        id = book.nextSession++;
        book.sessions[id].type = static_cast<int>(type);
        book.changed = true;
    }
    if (c.session != id) joinSession(c, id);
    reply(c, req, {{"session", id}});
}

void Server::Impl::on(Client& c, std::optional<std::int64_t> req, service::SessionJoinMsg& m) {
    auto id = m.session;
    if (!book.sessions.count(id)) return error(c, req, "no_session", "no such session");
    if (c.session != id) joinSession(c, id);
    reply(c, req, {{"session", id}});
}

bool Server::Impl::affordFanout(Client& c, std::optional<std::int64_t> id, double bytes) {
    if (bytes <= 0 || c.fanout.spend(bytes)) return true;
    error(c, id, "rate", "too many bytes for the others");
    return false;
}

namespace {
// About what a value event costs each recipient.
double eventBytes(const service::ValMap& vals) {
    double bytes = 48;
    for (const auto& [k, v] : vals) bytes += static_cast<double>(k.size() + service::valText(v).size()) + 24;
    return bytes;
}
}  // namespace

void Server::Impl::on(Client& c, std::optional<std::int64_t> id, service::SetMsg& m) {
    if (c.session) {
        // What goes to the whole session is paid for by its sender, before anything changes.
        service::ValMap wide;
        for (const auto& [k, v] : m.vals)
            if (service::frameKeyIndex(k) < 0 || !std::holds_alternative<double>(v)) wide.emplace(k, v);
        auto others = static_cast<double>(book.sessions.at(c.session).members.size()) - 1;
        if (!wide.empty() && !affordFanout(c, id, eventBytes(wide) * others)) return;
    }
    service::ValMap other;
    std::vector<service::FrameVal> frameVals;
    bool roomChanged = false;
    for (auto& [k, v] : m.vals) {
        if (k == "name") continue;   // the server's own
        int frameKey = service::frameKeyIndex(k);
        if (frameKey >= 0 && std::holds_alternative<double>(v)) {
            frameVals.push_back({static_cast<std::uint8_t>(frameKey), std::get<double>(v)});
            continue;
        }
        auto have = c.vals.find(k);
        if (have == c.vals.end()) {
            if (c.vals.size() >= cfg.limits.maxValuesPerPlayer) {
                error(c, id, "limit", "too many synced values");
                continue;
            }
        } else if (have->second == v) continue;
        c.vals[k] = v;
        other[k] = v;
        if (k == service::kRoomKey) roomChanged = true;
    }
    if (!frameVals.empty()) c.link->frames->set(frameVals.data(), frameVals.size());
    if (!other.empty()) c.joinFrame.reset();
    std::string oldRoom = c.roomKey;
    if (roomChanged) c.roomKey = roomKeyOf(c.vals.at(std::string(service::kRoomKey)));
    if (!c.session) return;
    Sess& s = book.sessions.at(c.session);
    if (!other.empty())
        deliver(Audience::session(c.session, c.conn, {oldRoom, c.roomKey}),
                frame(encode(service::ValsEvent{c.account, std::move(other)})));
    if (roomChanged) {
        leaveRoom(c, s, oldRoom);
        enterRoom(c, s);   // brings the room's positions to the mover and the mover's to the room
    } else if (!frameVals.empty()) {
        if (auto r = s.rooms.find(c.roomKey); r != s.rooms.end()) {
            std::string record;
            service::appendBinaryRecord(record, c.account, frameVals.data(), frameVals.size());
            r->second.cast->publish(std::move(record));
        }
    }
}

void Server::Impl::on(Client& c, std::optional<std::int64_t> id, service::P2PMsg& m) {
    auto to = m.to;
    if (m.message < INT32_MIN || m.message > INT32_MAX) return error(c, id, "bad_schema", "bad message number");
    Frame f = frame(encode(service::P2PEvent{c.account, static_cast<int>(m.message), std::move(m.args)}));
    if (to == service::kBroadcast) {
        if (!affordFanout(c, id, static_cast<double>(f->size() * registry.onlineCount()))) return;
        deliver(Audience::everyone(), f);
        publishToEveryone("p2p.all", f);
    } else if (registry.isOnline(to)) {
        deliver(Audience::player(to), f);
    } else {
        publishToPlayer(to, f);   // held by another node, if by any
    }
}

void Server::Impl::on(Client& c, std::optional<std::int64_t> id, service::ChatMsg& m) {
    if (service::containsBadWord(m.text, words)) return error(c, id, "forbidden", "the line holds a forbidden word");
    Frame f = frame(encode(service::ChatEvent{c.account, c.name, std::move(m.text), m.colour}));
    deliver(Audience::everyone(), f);
    publishToEveryone("chat", f);
}

}  // namespace gd::server
