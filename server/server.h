#pragma once
// The multiplayer server: WebSocket (optionally TLS) on one port, with the
// registration page over HTTP on the same port. Runs on its own threads.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "accounts.h"
#include "protocol.h"
#include "directory.h"
#include "storage.h"

namespace gd::server {

// A token bucket's refill rate and size.
struct Rate {
    double perSecond = 1, burst = 1;
};

// What each connection may send per message kind; past it the message gets a "rate" error.
struct RateLimits {
    Rate chat{1, 5}, p2p{60, 120}, set{90, 180};
    Rate sessionCreate{2, 5}, sessionJoin{2, 5};
    Rate storeWrite{200, 2000}, storeDelete{200, 2000};   // a save writes many keys at once
    Rate highscore{10, 20}, exists{10, 30}, ping{5, 10};
    Rate login{1, 10}, resume{1, 10};
};

// Frames a second (one to each member of a flushed room) an I/O thread sends without
// queueing, as measured on a 15-core machine by bench/service.
inline constexpr double kFlushFramesPerThread = 80000;

struct ServerConfig {
    std::string tlsCert, tlsKey;            // both set: wss:// and https://
    std::string gameSecret;                 // empty: clients may send any
    std::vector<std::string> forbiddenWords;
    // Player-store keys only the operator writes (section, key; compared case-insensitively).
    std::vector<std::pair<std::string, std::string>> operatorKeys;
    service::Limits limits;
    HashCost hashCost;
    RateLimits rates;
    int maxPlayers = 5000;
    int maxAccountsPerAddress = 5;
    int maxConnectionsPerAddress = 32;
    int loginFailuresPerMinute = 10;        // per account and remote address
    // Hashed login attempts a minute (a success takes its own back) from one address across
    // accounts, and against one account across addresses; counted before hashing.
    int hashedLoginsPerAddress = 60;
    int hashedLoginsPerAccount = 60;
    int loginsPerAddressPerMinute = 300;    // logins and resumes of any outcome
    std::size_t maxLoginAttemptsKept = 100000;   // the failed-login cache; past it the oldest go
    int maxTokensPerAccount = 4;            // live resume tokens; a new login revokes the oldest
    // What one player may make the server send by session-wide sets and broadcast peer
    // messages: bytes times recipients, a second and at once.
    double fanoutBytesPerSecond = 4.0 * 1024 * 1024;
    double fanoutBurstBytes = 16.0 * 1024 * 1024;
    int minClientVersion = 0;               // older clients get login code 15
    int ioThreads = 0;                      // 0: one per core, at most 8
    int hashThreads = 0;                    // 0: half the cores, at least 1
    double resumeTokenDays = 7;             // a login's token lets a reconnect skip the password
    double helloTimeoutSeconds = 5;         // a connection must say hello this soon
    double idleTimeoutSeconds = 10;         // no frame for this long drops the client
    std::size_t maxQueuedBytes = 1024u * 1024;             // per client; a slower reader is dropped at once
    std::size_t maxTotalQueuedBytes = 256u * 1024 * 1024;  // all clients; past it the slowest go
    int coalesceMicroseconds = 2000;        // events wait this long at most to share a frame (an idle room's too)
    // Under load a room's records wait longer, up to this, so that the frames all rooms send
    // a second stay near flushFramesPerSecond (0: kFlushFramesPerThread per I/O thread).
    int maxCoalesceMicroseconds = 33333;
    double flushFramesPerSecond = 0;
    int maxMessagesWaiting = 32;            // per connection; past it the socket is not read
    bool quiet = false;                     // no log lines (tests)
    // Several nodes: nats://HOST:PORT[,...] (empty: this node is alone), a file with the
    // NATS user and password, the subject prefix and this node's name.
    std::string cluster, clusterCredentials, clusterName = "gd", nodeName;
    // Balancers whose connections start with a PROXY header naming the client (addresses).
    std::vector<std::string> trustedProxies;
};

class Server {
public:
    Server();
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Opens the database (creating its schema), binds and starts serving.
    // Port 0 picks a free port; port() tells which. Throws on failure.
    void start(const std::string& address, std::uint16_t port, const std::string& databasePath,
               const ServerConfig& config = {});
    // The same on a store already open (openStorage picks SQLite or PostgreSQL).
    void start(const std::string& address, std::uint16_t port, std::unique_ptr<Storage> storage,
               const ServerConfig& config = {}, std::unique_ptr<Directory> directory = nullptr);
    void stop();
    bool running() const;
    std::uint16_t port() const;

    // Counters for tests and the benchmark.
    struct Stats {
        std::uint64_t framesIn = 0, framesOut = 0, eventsOut = 0, errorsSent = 0, connections = 0;
        std::uint64_t dropped = 0;   // slow readers cut off
        std::uint64_t held = 0;      // session entries held back while the send queues were full
        std::size_t queued = 0;      // bytes waiting in all send queues
        int online = 0;
        int sockets = 0;                     // open WebSockets
        std::size_t loginAttemptsKept = 0;   // entries of the failed-login cache
        std::uint64_t busReceived = 0, busDropped = 0;   // from other nodes: fanned out, refused as malformed
        int flushDelayMicroseconds = 0;      // how long the rooms' records wait to share a frame now
    };
    Stats stats() const;

    struct Impl;   // the server's own mechanisms (server_impl.h)

private:
    std::unique_ptr<Impl> impl_;
};

// Whether a Sec-WebSocket-Key is what an upgrade must carry (the base64 of 16 bytes).
bool validWebSocketKey(std::string_view key);

// The hashing threads of hashThreads = 0: half the machine, so logins never take every core.
int defaultHashThreads();

// Reads a forbidden-word file: one word per line, '#' starts a comment.
std::vector<std::string> loadWordList(const std::string& path);

}  // namespace gd::server
