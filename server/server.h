#pragma once
// The multiplayer server: WebSocket (optionally TLS) on one port, with the
// registration page over HTTP on the same port. Runs on its own threads.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "accounts.h"
#include "protocol.h"

namespace gd::server {

struct ServerConfig {
    std::string tlsCert, tlsKey;            // both set: wss:// and https://
    std::string gameSecret;                 // empty: clients may send any
    std::vector<std::string> forbiddenWords;
    service::Limits limits;
    HashCost hashCost;
    int maxPlayers = 5000;
    int maxAccountsPerAddress = 5;
    int loginFailuresPerMinute = 10;        // per remote address
    double chatPerSecond = 1, chatBurst = 5;
    double p2pPerSecond = 60, p2pBurst = 120;
    double setPerSecond = 90, setBurst = 180;
    int minClientVersion = 0;               // older clients get login code 15
    int ioThreads = 0;                      // 0: one per core, at most 8
    int hashThreads = 4;
    double idleTimeoutSeconds = 10;         // no frame for this long drops the client
    std::size_t maxQueuedBytes = 8u * 1024 * 1024;  // per client; a slower reader is dropped
    bool quiet = false;                     // no log lines (tests)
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
    void stop();
    bool running() const;
    std::uint16_t port() const;

    // Counters for tests and the benchmark.
    struct Stats {
        std::uint64_t framesIn = 0, framesOut = 0, eventsOut = 0, errorsSent = 0, connections = 0;
        int online = 0;
    };
    Stats stats() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Reads a forbidden-word file: one word per line, '#' starts a comment.
std::vector<std::string> loadWordList(const std::string& path);

}  // namespace gd::server
