#pragma once
// Frame-rate values fanned out to a room on the room's own strand, so positions never
// wait behind logins, stores or other rooms on the logic strand. A room gathers the
// records that arrive while it is busy or within the flush delay (flush_pace.h) into one binary
// frame, shared by every member (a client skips its own record).
//
// Lifetimes: a room holds its members' links weakly and a socket holds its room weakly,
// so neither keeps the other's I/O context alive at shutdown.
#include <utility>   // before asio, which uses std::exchange

#include <boost/asio.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "flush_pace.h"
#include "frame_vals.h"

namespace gd::server {

namespace net = boost::asio;
using Frame = std::shared_ptr<const std::string>;

// A connection's latest frame-rate values, written by whichever thread handles its sets
// and read when it enters a room. Also when its socket last heard from it.
class FrameState {
public:
    void set(const service::FrameVal* vals, std::size_t n);
    // The values set so far, in key order; returns how many.
    std::size_t get(std::array<service::FrameVal, service::kFrameKeyCount>& out) const;
    void clear();
    void heard() { heard_ = std::chrono::steady_clock::now().time_since_epoch().count(); }
    std::chrono::steady_clock::time_point heardAt() const {
        return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(heard_.load()));
    }

private:
    mutable std::mutex mutex_;
    std::array<double, service::kFrameKeyCount> values_{};
    std::uint64_t mask_ = 0;
    std::atomic<std::chrono::steady_clock::rep> heard_{std::chrono::steady_clock::now().time_since_epoch().count()};
};

// What a room sends through; the server's socket sessions implement it.
class Link {
public:
    virtual ~Link() = default;
    virtual void send(Frame f) = 0;   // from any thread
    virtual void close() = 0;
    // The single-threaded context the link's handlers run on (none: send() is used),
    // and a send made from a handler there, without a post.
    virtual net::io_context* home() { return nullptr; }
    virtual void sendHere(const Frame& f) { send(f); }
    // The server is about to send this many bytes of its own (a session's members to a
    // joiner): they do not count against the connection's queue share until written.
    virtual void owe(std::size_t /*bytes*/) {}
    // Whether messages read from this connection wait to be handled.
    virtual bool messagesWaiting() const { return false; }
    // Where this connection's binary sets go from now on (nothing: to the logic strand).
    virtual void enterRoom(std::weak_ptr<class RoomCast>, std::int64_t /*account*/) {}
    const std::shared_ptr<FrameState> frames = std::make_shared<FrameState>();
};

class RoomCast : public std::enable_shared_from_this<RoomCast> {
public:
    struct Counters {
        std::atomic<std::uint64_t>& frames;
        std::atomic<std::uint64_t>& events;
    };
    // The pace (which outlives the room) says how long records wait to share a frame.
    RoomCast(net::io_context& context, const FlushPace& pace, Counters counters);

    // Each posts to the room's strand; callers keep them in order.
    void add(std::uint64_t conn, std::int64_t account, const std::shared_ptr<Link>& link);
    void remove(std::uint64_t conn);
    // One player's record (service::appendBinaryRecord), for everyone in the room.
    void publish(std::string record);

private:
    struct Member {
        std::int64_t account;
        std::weak_ptr<Link> link;
        std::shared_ptr<FrameState> frames;
        net::io_context* home;
    };
    // The members living on one context: a flush posts there once for all of them.
    // Rebuilt when membership changes, never changed, so a posted flush can hold it.
    using Group = std::vector<std::weak_ptr<Link>>;
    void regroup(net::io_context* home);
    void schedule();
    void flush();

    net::strand<net::io_context::executor_type> strand_;
    net::steady_timer timer_;
    const FlushPace& pace_;
    Counters counters_;
    std::unordered_map<std::uint64_t, Member> members_;
    std::vector<std::pair<net::io_context*, std::shared_ptr<const Group>>> groups_;
    std::string pending_;   // records after the tag
    std::size_t pendingRecords_ = 0;
    bool scheduled_ = false;
};

}  // namespace gd::server
