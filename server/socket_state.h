#pragma once
// What the sockets share across I/O threads (transport.cpp): the open connections per
// address, and the bytes waiting in all send queues, counted per socket context.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace gd::server {

struct SocketState {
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

    std::atomic<std::size_t> queuedBytes{0};   // all send queues together, to within kQueuedSlack a context
    std::atomic<int> live{0};                  // open WebSockets
    static constexpr std::ptrdiff_t kQueuedSlack = 16 * 1024;
    void addQueued(Tally& t, std::ptrdiff_t bytes) {
        t.queued += static_cast<std::size_t>(bytes);
        auto unpublished = static_cast<std::ptrdiff_t>(t.queued - t.published);
        if (unpublished > kQueuedSlack || unpublished < -kQueuedSlack) {
            queuedBytes += static_cast<std::size_t>(unpublished);   // wraps down when negative
            t.published = t.queued;
        }
    }
};

}  // namespace gd::server
