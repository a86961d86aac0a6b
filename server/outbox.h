#pragma once
// The outbox: every frame the logic strand sends goes through one call,
// Server::Impl::deliver(Audience, Frame, When), to a connection, a logged-in player, a
// session (its members in some rooms at once, the rest on the tick), every player or every
// greeted connection. What is delivered waits in its connection's pending list until the
// flush (within the coalescing delay) or the tick, and leaves merged into one frame.
// (Frame-rate values go through their room's RoomCast instead, past the logic strand.)
#include <utility>   // before asio, which uses std::exchange

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "room_cast.h"

namespace gd::server {

struct Audience {
    enum class Kind { Connection, Player, Session, Everyone, Greeted };
    Kind kind = Kind::Connection;
    std::uint64_t conn = 0;        // Connection
    std::int64_t id = 0;           // Player: the account; Session: the session
    std::uint64_t except = 0;      // Session: a connection left out (the sender's)
    // Session: with rooms named, only their members get it when asked; the rest on the tick.
    std::vector<std::string> nearRooms;

    static Audience connection(std::uint64_t conn) { return {Kind::Connection, conn, 0, 0, {}}; }
    static Audience player(std::int64_t account) { return {Kind::Player, 0, account, 0, {}}; }
    static Audience session(std::int64_t session, std::uint64_t except, std::vector<std::string> nearRooms = {}) {
        return {Kind::Session, 0, session, except, std::move(nearRooms)};
    }
    static Audience everyone() { return {Kind::Everyone, 0, 0, 0, {}}; }   // every logged-in player
    static Audience greeted() { return {Kind::Greeted, 0, 0, 0, {}}; }     // every connection past hello
};

enum class When {
    Now,         // within the coalescing delay
    Tick,        // on the next tick, merged with what else came
    Immediate,   // straight to the socket, ahead of what waits (a pong)
};

struct Outbox {
    std::vector<std::uint64_t> now;     // connections with events to send within the coalescing delay
    std::vector<std::uint64_t> later;   // connections with only events for the tick
    // Room membership changes, run in order once the events before them are sent, so a
    // room's positions never reach a client before the join of the player they belong to.
    std::vector<std::function<void()>> afterFlush;
    bool flushPosted = false;
    // Frames and closes gathered while flushing, handed to the sockets with one post per
    // socket context (and in order: a close after the frames before it).
    struct Outgoing {
        std::shared_ptr<Link> link;
        Frame frame;
        bool close = false;
    };
    std::vector<std::pair<boost::asio::io_context*, std::vector<Outgoing>>> byContext;
};

}  // namespace gd::server
