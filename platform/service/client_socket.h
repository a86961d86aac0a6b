#pragma once
// The service client's socket: one connection attempt and its own thread (a
// reconnect makes a new one). Frames go out in order; what arrives waits in an
// inbox that the client drains inside its step, text and binary in arrival order.
#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "client.h"
#include "events.h"

namespace gd::service {

// One received frame: a JSON frame (or an "_open" / "_lost" marker), or the records of
// a binary values frame, already decoded (they never hold a request's answer).
struct Inbound {
    nlohmann::json frame;
    std::vector<ValsEvent> vals;
    bool binary = false;
};

// Whether the frames hold the answer of every request id in ids, or a dropped line.
bool answeredIn(const std::vector<Inbound>& frames, const std::set<std::int64_t>& ids);

class Client::Socket {
public:
    Socket(const std::string& url, const Options& opts, std::atomic<int>& ping);
    ~Socket();
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    void send(std::string frame, bool binary = false);
    // Frames received since the last call, and "_open" / "_lost" markers.
    std::vector<Inbound> drain();
    double lastHeard() const;
    // Whether every request id in `ids` has its answer waiting in the inbox (or the line dropped).
    bool answered(const std::set<std::int64_t>& ids);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace gd::service
