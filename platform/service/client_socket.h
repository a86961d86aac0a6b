#pragma once
// The service client's socket: one connection attempt and its own thread (a
// reconnect makes a new one). Frames go out in order; what arrives waits in an
// inbox that the client drains inside its step.
#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "client.h"

namespace gd::service {

// Whether the frames hold the answer of every request id in ids, or a dropped line.
bool answeredIn(const std::vector<nlohmann::json>& frames, const std::set<std::int64_t>& ids);

class Client::Socket {
public:
    Socket(const std::string& url, const Options& opts, std::atomic<int>& ping);
    ~Socket();
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    void send(std::string frame);
    // Frames received since the last call, and "_open" / "_lost" markers.
    std::vector<nlohmann::json> drain();
    double lastHeard() const;
    // Whether every request id in `ids` has its answer waiting in the inbox (or the line dropped).
    bool answered(const std::set<std::int64_t>& ids);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace gd::service
