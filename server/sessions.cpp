// Sessions and their rooms: who is in which session, the join and leave events,
// synced values fanned out (frame-rate keys to the sender's room, the rest to the
// session), peer messages and chat.
#include <cstdint>

#include "events.h"
#include "server_impl.h"

namespace gd::server {

service::ValMap Server::Impl::valsOf(const Client& c, bool frameOnly) const {
    service::ValMap out;
    for (const auto& [k, v] : c.vals)
        if (service::isFrameKey(k) == frameOnly) out[k] = v;
    return out;
}

// The join event carries the values every member sees; frame-rate ones go only to the room.
Frame Server::Impl::joinFrameOf(Client& c) {
    if (!c.joinFrame) c.joinFrame = frame(encode(service::JoinEvent{c.account, c.name, c.admin, valsOf(c, false)}));
    return c.joinFrame;
}

std::vector<std::pair<std::int64_t, int>> Server::Impl::sessionList() const {
    std::vector<std::pair<std::int64_t, int>> list;
    for (const auto& [id, s] : sessions) list.emplace_back(id, s.type);
    return list;
}

// Once per tick at most, however many sessions came and went.
void Server::Impl::broadcastSessions() {
    sessionsChanged = false;
    Frame f = frame(encode(service::SessionsEvent{sessionList()}));
    for (auto& [acct, conn] : online) enqueue(clients.at(conn), f);
}

void Server::Impl::leaveSession(Client& c) {
    if (!c.session) return;
    auto it = sessions.find(c.session);
    c.session = 0;
    if (it == sessions.end()) return;
    Sess& s = it->second;
    s.members.erase(c.conn);
    auto r = s.rooms.find(c.roomKey);
    if (r != s.rooms.end()) {
        r->second.erase(c.conn);
        if (r->second.empty()) s.rooms.erase(r);
    }
    Frame f = frame(encode(service::LeaveEvent{c.account}));
    for (auto m : s.members) enqueue(clients.at(m), f);
    if (s.members.empty() && it->first != overworld) {
        sessions.erase(it);
        sessionsChanged = true;
    }
}

void Server::Impl::joinSession(Client& c, std::int64_t id) {
    leaveSession(c);
    Sess& s = sessions.at(id);
    enqueue(c, frame(encode(service::SessionEvent{id, s.type})));
    auto roomIt = s.rooms.find(c.roomKey);
    for (auto m : s.members) enqueue(c, joinFrameOf(clients.at(m)));
    Frame me = joinFrameOf(c);
    for (auto m : s.members) enqueue(clients.at(m), me);
    if (roomIt != s.rooms.end()) {
        auto mine = valsOf(c, true);
        Frame f = mine.empty() ? nullptr : frame(encode(service::ValsEvent{c.account, std::move(mine)}));
        for (auto m : roomIt->second) {
            Client& o = clients.at(m);
            if (f) enqueue(o, f);
            auto theirs = valsOf(o, true);
            if (!theirs.empty()) enqueue(c, frame(encode(service::ValsEvent{o.account, std::move(theirs)})));
        }
    }
    s.members.insert(c.conn);
    s.rooms[c.roomKey].insert(c.conn);
    c.session = id;
}

void Server::Impl::onSessionCreate(Client& c, const service::Decoded& d) {
    auto type = d.body["type"].get<std::int64_t>();
    if (type < 1 || type > 1000) return error(c, d.id, "bad_schema", "bad session type");
    std::int64_t id;
    if (type == service::kSessionOverworld) {
        id = overworld;   // every player shares the one overworld
    } else {
        id = nextSession++;
        sessions[id].type = static_cast<int>(type);
        sessionsChanged = true;
    }
    if (c.session != id) joinSession(c, id);
    reply(c, d.id, {{"session", id}});
}

void Server::Impl::onSessionJoin(Client& c, const service::Decoded& d) {
    auto id = d.body["session"].get<std::int64_t>();
    if (!sessions.count(id)) return error(c, d.id, "no_session", "no such session");
    if (c.session != id) joinSession(c, id);
    reply(c, d.id, {{"session", id}});
}

void Server::Impl::onSet(Client& c, const service::Decoded& d) {
    service::ValMap other, frameVals;
    bool roomChanged = false;
    for (auto it = d.body["vals"].begin(); it != d.body["vals"].end(); ++it) {
        const std::string& k = it.key();
        if (k == "name") continue;   // the server's own
        auto v = service::fromJson(it.value());
        auto have = c.vals.find(k);
        if (have == c.vals.end()) {
            if (c.vals.size() >= cfg.limits.maxValuesPerPlayer) {
                error(c, d.id, "limit", "too many synced values");
                continue;
            }
        } else if (have->second == *v) continue;
        c.vals[k] = *v;
        if (service::isFrameKey(k)) frameVals[k] = *v;
        else {
            other[k] = *v;
            if (k == service::kRoomKey) roomChanged = true;
        }
    }
    if (!other.empty()) c.joinFrame.reset();
    std::string oldRoom = c.roomKey;
    if (roomChanged) c.roomKey = roomKeyOf(c.vals.at(std::string(service::kRoomKey)));
    if (!c.session) return;
    Sess& s = sessions.at(c.session);
    if (roomChanged) {
        auto r = s.rooms.find(oldRoom);
        if (r != s.rooms.end()) {
            r->second.erase(c.conn);
            if (r->second.empty()) s.rooms.erase(r);
        }
        s.rooms[c.roomKey].insert(c.conn);
    }
    if (!other.empty()) {
        Frame f = frame(encode(service::ValsEvent{c.account, std::move(other)}));
        for (auto m : s.members)
            if (m != c.conn) enqueue(clients.at(m), f);
    }
    auto& room = s.rooms[c.roomKey];
    if (roomChanged) {
        // Entering a room brings the mover's position to the room and the room's to the mover.
        auto mine = valsOf(c, true);
        Frame f = mine.empty() ? nullptr : frame(encode(service::ValsEvent{c.account, std::move(mine)}));
        for (auto m : room) {
            if (m == c.conn) continue;
            Client& o = clients.at(m);
            if (f) enqueue(o, f);
            auto theirs = valsOf(o, true);
            if (!theirs.empty()) enqueue(c, frame(encode(service::ValsEvent{o.account, std::move(theirs)})));
        }
    } else if (!frameVals.empty()) {
        Frame f = frame(encode(service::ValsEvent{c.account, std::move(frameVals)}));
        for (auto m : room)
            if (m != c.conn) enqueue(clients.at(m), f);
    }
}

void Server::Impl::onP2P(Client& c, const service::Decoded& d) {
    auto to = d.body["to"].get<std::int64_t>();
    auto number = d.body["msg"].get<std::int64_t>();
    if (number < INT32_MIN || number > INT32_MAX) return error(c, d.id, "bad_schema", "bad message number");
    service::P2PEvent m{c.account, static_cast<int>(number), {}};
    for (const auto& a : d.body["args"]) m.args.push_back(*service::fromJson(a));
    Frame f = frame(encode(m));
    if (to == service::kBroadcast) {
        for (auto& [acct, conn] : online) enqueue(clients.at(conn), f);
    } else if (auto it = online.find(to); it != online.end()) {
        enqueue(clients.at(it->second), f);
    }
}

void Server::Impl::onChat(Client& c, const service::Decoded& d) {
    const std::string& text = d.body["text"].get_ref<const std::string&>();
    if (service::containsBadWord(text, words)) return error(c, d.id, "forbidden", "the line holds a forbidden word");
    Frame f = frame(encode(service::ChatEvent{c.account, c.name, text, d.body.value("colour", 16777215.0)}));
    for (auto& [acct, conn] : online) enqueue(clients.at(conn), f);
}

}  // namespace gd::server
