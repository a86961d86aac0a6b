#pragma once
// The server: its mechanisms, one file each, with their own state in members of their own
// (the registry of connections, registry.h; the sessions, sessions.h; the login throttle,
// login_throttle.h; the outbox, outbox.h, through whose one call every frame leaves):
// transport.cpp (sockets, HTTP, accepting, back-pressure), dispatch.cpp (decoding
// results to handlers, rate limits, replies), outbox.cpp (the send path), login.cpp (hello,
// login, registration, failed-login counts), sessions.cpp (sessions, rooms and
// their fan-out, peer messages, chat), store_batch.cpp (store and highscore writes
// committed in batches, the game store), moderation.cpp (bans).
//
// Everything under "logic state" is touched only on the logic strand.
#include <utility>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "bus.h"
#include "directory.h"
#include "events.h"
#include "messages.h"
#include "flush_pace.h"
#include "hash_queue.h"
#include "login_throttle.h"
#include "outbox.h"
#include "rate_limit.h"
#include "registry.h"
#include "room_cast.h"
#include "server.h"
#include "sessions.h"
#include "socket_state.h"
#include "storage.h"

namespace gd::server {

namespace net = boost::asio;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

double nowUnix();
double daysLeft(const Ban& ban);   // a finite number of days, for the login reply

// A message kind's rate rule, as its description (messages.def) names it: a member of
// RateLimits, or none (no rule of its own).
struct RateRule {
    Rate RateLimits::*rate;
    const char* text;   // the "rate" error's
};
const RateRule& rateRuleOf(service::MsgKind kind);

struct Server::Impl {
    // First, so it outlives the contexts whose sockets hold a place in it (socket_state.h).
    SocketState sockets;
    ServerConfig cfg;
    std::unique_ptr<Storage> storage;
    // The logic strand has a context and thread of its own; sockets are spread over
    // one context per I/O thread, so threads do not contend for one queue. The socket
    // contexts are declared first: handlers left in the logic context hold sockets and
    // must go before the sockets' contexts do.
    std::vector<std::unique_ptr<net::io_context>> socketContexts;
    net::io_context ioc{1};
    net::strand<net::io_context::executor_type> logic{net::make_strand(ioc)};
    std::vector<net::executor_work_guard<net::io_context::executor_type>> socketWork;
    std::atomic<std::size_t> nextContext{0};
    std::optional<net::ip::tcp::acceptor> acceptor;
    std::optional<net::ssl::context> tls;
    HashQueue hashes;
    std::optional<net::steady_timer> tick, flushTimer;
    std::vector<std::thread> threads;
    std::atomic<bool> live{false};
    std::atomic<std::uint16_t> boundPort{0};
    std::atomic<std::uint64_t> nextConn{1};
    std::mutex logMutex;

    // The rooms' flush delay, adapted on the tick to the frames sent a second.
    FlushPace pace;
    Clock::time_point lastPace = Clock::now();

    std::atomic<std::uint64_t> sFramesOut{0}, sEventsOut{0}, sErrors{0}, sConnections{0}, sDropped{0}, sHeld{0};
    std::atomic<int> sOnline{0};
    std::atomic<std::size_t> sAttemptsKept{0};

    // ---- logic state ----
    using Client = server::Client;
    struct PendingWrite {
        std::uint64_t conn;
        std::optional<std::int64_t> reqId;
        std::optional<StoreWrite> write;
        std::optional<ScoreWrite> score;
    };

    Registry registry;   // the connections (registry.h)
    SessionBook book;    // the sessions and their rooms (sessions.h)
    std::vector<PendingWrite> writes;
    std::vector<std::string> words;
    json gameStoreJson = json::array();
    std::vector<int> lists;
    LoginThrottle throttle;   // login_throttle.h
    Outbox out;               // the send path's state (outbox.h)
    std::size_t nextRoomContext = 0;
    Clock::time_point lastSlow = Clock::now(), lastStorePoll = Clock::now();

    void log(const std::string& line);

    // Runs f on the logic strand; an exception is logged and goes no further, and
    // whatever f queued is sent as soon as the strand is free.
    template <class F>
    void post(F&& f) {
        net::post(logic, [this, f = std::forward<F>(f)]() mutable { guarded(f); });
    }
    void guarded(const std::function<void()>& f);

    // ---- outbox.cpp ----
    static Frame frame(const json& j);
    // The one way a frame leaves the logic strand (outbox.h).
    void deliver(const Audience& to, const Frame& f, When when = When::Now);
    void closeAfterFlush(Client& c);
    void scheduleFlush();
    void listNow(Client& c);     // its pending events go out within the coalescing delay
    void listLater(Client& c);   // ... or on the tick, unless listed now
    void hand(const std::shared_ptr<Link>& link, Frame f, bool close = false);
    void handOver();
    void sendPending(Client& c);
    void flush();
    void flushLater();

    // ---- dispatch.cpp ----
    void reply(Client& c, std::optional<std::int64_t> id, json body);
    void error(Client& c, std::optional<std::int64_t> id, const std::string& code, const std::string& msg);
    Client* find(std::uint64_t conn) { return registry.find(conn); }
    void onMessage(std::uint64_t conn, service::Decoded d);
    // To the handler of its kind, typed, once the sender may send it (dispatch.cpp).
    void dispatch(Client& c, const service::Decoded& d);
    // The handlers, one for each message the description lists, in the file of their mechanism.
#define GD_MESSAGE(Name, wireType, access, rate, rateText) \
    void on(Client& c, std::optional<std::int64_t> id, service::Name##Msg& m);
#include "messages.def"
    // Admission: a session entry sends the joiner every member and every member the joiner,
    // so entries wait while the send queues are half full rather than push them past the
    // cap (where the joiners, holding the most, would be dropped). Held at most kMaxHold.
    static constexpr auto kMaxHold = std::chrono::seconds(5);
    std::deque<std::uint64_t> holding;   // connections with held messages, oldest first
    // What the entries of this tick and the last queued: their merged part leaves on the
    // next tick, so it is not yet in queuedBytes.
    std::size_t entryBytesThisTick = 0, entryBytesLastTick = 0;
    bool admitsEntry() const;
    void hold(Client& c, service::Decoded d);
    void releaseHeld(Clock::time_point now);
    void onDecodeError(std::uint64_t conn, service::DecodeError e);
    void onTick();
    void onBinaryOutsideRoom(std::uint64_t conn);

    // ---- login.cpp ----
    void addConn(std::uint64_t conn, std::shared_ptr<Link> link, std::string address);
    void removeConn(std::uint64_t conn);
    void logout(Client& c);
    void loginUnavailable(Client& c, std::optional<std::int64_t> reqId, const std::string& why);
    void finishLogin(std::uint64_t conn, std::optional<std::int64_t> reqId, const Account& acct, bool ok,
                     const std::string& failureKey, bool hashedAttempt);
    void loginResult(Client& c, std::optional<std::int64_t> id, int code, const std::string& text);
    void registerAccount(std::string name, std::string email, std::string password, std::string password2,
                         std::string address, std::function<void(int)> done);
    bool tooManyFailures(const std::string& key);
    bool tooManyRequests(Client& c, std::optional<std::int64_t> id);
    void loginFailed(const Client& c, const std::string& line);
    // Whether a sender may cost its recipients this many bytes now (a "rate" error if not).
    bool affordFanout(Client& c, std::optional<std::int64_t> id, double bytes);
    // Bans from elsewhere (the operator command): read every second and carried out here.
    std::int64_t banSequence = 0;
    Clock::time_point lastBanPoll = Clock::now();
    void pollBans();
    void dropBanned(std::int64_t account, const std::string& reason, double days);
    void closeSilentConnections(Clock::time_point now);

    // ---- sessions.cpp ----
    Frame joinFrameOf(Client& c);
    std::vector<std::pair<std::int64_t, int>> sessionList() const;
    void broadcastSessions();
    void leaveSession(Client& c);
    void enterRoom(Client& c, Sess& s);
    void leaveRoom(Client& c, Sess& s, const std::string& key);
    void joinSession(Client& c, std::int64_t id);

    // ---- store_batch.cpp ----
    bool isOperatorKey(const std::string& sec, const std::string& key) const;
    void store(Client& c, std::optional<std::int64_t> id, StoreWrite w);
    void commitWrites();
    void pollGameStore();

    // ---- moderation.cpp ----
    // (the ban and unban handlers)

    // ---- cluster.cpp ----
    std::unique_ptr<Bus> bus;   // the local one sends nothing (a node alone)
    std::unique_ptr<Directory> directory;   // who is logged in on which node
    Clock::time_point lastHeartbeat = Clock::now();
    void clusterSecond();   // the directory's heartbeat, and dropping what another node took over
    void dropTakenOver(std::int64_t account);
    std::atomic<std::uint64_t> sBusReceived{0}, sBusDropped{0};
    void startCluster();
    void stopCluster();
    void publishToEveryone(const char* topic, const Frame& f);
    void publishToPlayer(std::int64_t account, const Frame& f);
    void publishKick(std::int64_t account, const std::string& reason, double days);
    void publishDrop(std::int64_t account);
    void clusterLogin(const Client& c);
    void clusterLogout(const Client& c);

    // ---- transport.cpp ----
    void listen(const std::string& address, std::uint16_t port);
    void doAccept();
};

}  // namespace gd::server
