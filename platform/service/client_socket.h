#pragma once
// The service client's socket: one connection attempt and its own thread (a
// reconnect makes a new one). Frames go out in order; what arrives waits in an
// inbox that the client drains inside its step.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "client.h"

namespace gd::service {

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

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace gd::service
