#pragma once
// Password hashing off the I/O threads, fair across remote addresses: each address
// has its own line and the workers take one job from each line in turn, so a flood
// from one address cannot hold back a login from another.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace gd::server {

class HashQueue {
public:
    using Job = std::function<void()>;
    using OnError = std::function<void(const std::string&)>;

    HashQueue() = default;
    ~HashQueue() { stop(); }
    HashQueue(const HashQueue&) = delete;
    HashQueue& operator=(const HashQueue&) = delete;

    void start(int threads, OnError onError);
    // Jobs not yet started are dropped; running ones finish first.
    void stop();
    void push(const std::string& address, Job job);
    std::size_t waiting() const;

private:
    void work();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::unordered_map<std::string, std::deque<Job>> lines_;
    std::deque<std::string> turns_;   // addresses with waiting jobs, next first
    std::size_t waiting_ = 0;
    bool stopping_ = false;
    OnError onError_;
    std::vector<std::thread> workers_;
};

}  // namespace gd::server
