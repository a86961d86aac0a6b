#pragma once
// The server's shared state, seen by each of its mechanisms (one file each):
// transport.cpp (sockets, HTTP, accepting, back-pressure), dispatch.cpp (decoding
// results to handlers, rate limits, replies and the send path), login.cpp (hello,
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
#include "rate_limit.h"
#include "room_cast.h"
#include "server.h"
#include "storage.h"

namespace gd::server {

namespace net = boost::asio;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

double nowUnix();
double daysLeft(const Ban& ban);   // a finite number of days, for the login reply
std::string roomKeyOf(const service::Val& v);

// A message kind's rate rule, as its description (messages.def) names it: a member of
// RateLimits, or none (no rule of its own).
struct RateRule {
    Rate RateLimits::*rate;
    const char* text;   // the "rate" error's
};
const RateRule& rateRuleOf(service::MsgKind kind);

struct Server::Impl {
    // First, so they outlive the contexts whose sockets hold a place here.
    std::mutex addressMutex;
    std::unordered_map<std::string, int> connectionsFrom;   // open connections per address
    // What the sockets of one context count, each on a cache line of its own: a counter
    // shared by the I/O threads costs more than the frame it counts. Only the context's
    // thread writes; stats read from anywhere.
    struct alignas(64) Tally {
        std::atomic<std::uint64_t> framesIn{0};
        std::size_t queued = 0, published = 0;   // this context's queued bytes; the part in queuedBytes
    };
    std::vector<std::unique_ptr<Tally>> tallies;   // one per socket context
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

    // Transport-wide counters (any thread).
    std::atomic<std::size_t> queuedBytes{0};   // all send queues together, to within kQueuedSlack a context
    std::atomic<int> liveSockets{0};
    static constexpr std::ptrdiff_t kQueuedSlack = 16 * 1024;
    void addQueued(Tally& t, std::ptrdiff_t bytes) {
        t.queued += static_cast<std::size_t>(bytes);
        auto unpublished = static_cast<std::ptrdiff_t>(t.queued - t.published);
        if (unpublished > kQueuedSlack || unpublished < -kQueuedSlack) {
            queuedBytes += static_cast<std::size_t>(unpublished);   // wraps down when negative
            t.published = t.queued;
        }
    }

    // The rooms' flush delay, adapted on the tick to the frames sent a second.
    FlushPace pace;
    Clock::time_point lastPace = Clock::now();

    std::atomic<std::uint64_t> sFramesOut{0}, sEventsOut{0}, sErrors{0}, sConnections{0}, sDropped{0}, sHeld{0};
    std::atomic<int> sOnline{0};
    std::atomic<std::size_t> sAttemptsKept{0};

    // ---- logic state ----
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
        std::vector<Frame> pending;
        bool closeAfterFlush = false;
        bool listedNow = false, listedLater = false;   // in `dirty`, in `later`
        Clock::time_point connectedAt = Clock::now(), lastHeard = Clock::now();
        // A session entry held back while the send queues are full, and what came after it.
        std::deque<service::Decoded> held;
        Clock::time_point heldSince;
    };
    struct Room {
        std::unordered_set<std::uint64_t> members;
        std::shared_ptr<RoomCast> cast;   // its frame-rate fan-out, on a strand of its own
    };
    struct Sess {
        int type = 0;
        std::set<std::uint64_t> members;   // connection ids
        std::unordered_map<std::string, Room> rooms;
    };
    struct PendingWrite {
        std::uint64_t conn;
        std::optional<std::int64_t> reqId;
        std::optional<StoreWrite> write;
        std::optional<ScoreWrite> score;
    };

    std::unordered_map<std::uint64_t, Client> clients;
    std::unordered_map<std::int64_t, std::uint64_t> online;   // account -> connection
    std::map<std::int64_t, Sess> sessions;
    std::int64_t nextSession = 1;
    std::int64_t overworld = 0;
    bool sessionsChanged = false;
    std::vector<PendingWrite> writes;
    std::vector<std::string> words;
    json gameStoreJson = json::array();
    std::vector<int> lists;
    // Login attempts (login_throttle.h): by account name and address (a guesser locks out
    // only their own pair), by address and by account (hashed ones), and all requests by address.
    AttemptWindow attempts{std::chrono::minutes(1), 100000}, loginRequests{std::chrono::minutes(1), 100000};
    FailureLog failureLog;
    std::unordered_map<std::string, int> registrationsHashing;   // per address
    std::vector<std::uint64_t> dirty;   // connections with events to send within the coalescing delay
    std::vector<std::uint64_t> later;   // connections with only directory events, sent on the tick
    // Room membership changes, run in order once the events before them are sent, so a
    // room's positions never reach a client before the join of the player they belong to.
    std::vector<std::function<void()>> afterFlush;
    std::size_t nextRoomContext = 0;
    bool flushPosted = false;
    Clock::time_point lastSlow = Clock::now(), lastStorePoll = Clock::now();

    void log(const std::string& line);

    // Runs f on the logic strand; an exception is logged and goes no further, and
    // whatever f queued is sent as soon as the strand is free.
    template <class F>
    void post(F&& f) {
        net::post(logic, [this, f = std::forward<F>(f)]() mutable { guarded(f); });
    }
    void guarded(const std::function<void()>& f);

    // ---- dispatch.cpp ----
    static Frame frame(const json& j);
    void enqueue(Client& c, Frame f);
    void listNow(Client& c);   // its pending events go out within the coalescing delay
    // For events about other players that may wait for the tick: joins, leaves and
    // session-wide values of players elsewhere. Order with the client's other events holds.
    void enqueueLater(Client& c, Frame f);
    void closeAfterFlush(Client& c);
    void reply(Client& c, std::optional<std::int64_t> id, json body);
    void error(Client& c, std::optional<std::int64_t> id, const std::string& code, const std::string& msg);
    Client* find(std::uint64_t conn);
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
    void scheduleFlush();
    // Frames and closes gathered while flushing, handed to the sockets with one post per
    // socket context (and in order: a close after the frames before it).
    struct Outgoing {
        std::shared_ptr<Link> link;
        Frame frame;
        bool close = false;
    };
    std::vector<std::pair<net::io_context*, std::vector<Outgoing>>> outbox;
    void hand(const std::shared_ptr<Link>& link, Frame f, bool close = false);
    void handOver();
    void sendPending(Client& c);
    void flush();
    void flushLater();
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
