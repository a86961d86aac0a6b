/*
 * Runs jobs on a few threads, one turn per address: push enters an address in turns_ when its line
 * was empty, and a worker puts it back at the end while jobs remain. The lines, turns, count and
 * stop flag are shared under mutex_, while jobs run outside it. Jobs pushed after stop are dropped
 * until start is called again.
 */
#include "hash_queue.h"

#include <algorithm>
#include <exception>

namespace gd::server {

void HashQueue::start(int threads, OnError onError) {
    onError_ = std::move(onError);
    stopping_ = false;
    for (int i = 0; i < std::max(1, threads); ++i) workers_.emplace_back([this] { work(); });
}

void HashQueue::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        lines_.clear();
        turns_.clear();
        waiting_ = 0;
    }
    wake_.notify_all();
    // Joined without the lock, which the workers need to see stopping_. A job must not call
    // stop(), as it would join its own thread.
    for (auto& t : workers_) t.join();
    workers_.clear();
}

void HashQueue::push(const std::string& address, Job job) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        auto& line = lines_[address];
        if (line.empty()) turns_.push_back(address);
        line.push_back(std::move(job));
        ++waiting_;
    }
    wake_.notify_one();
}

std::size_t HashQueue::waiting() const {
    std::lock_guard lock(mutex_);
    return waiting_;
}

void HashQueue::work() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !turns_.empty(); });
            if (stopping_) return;
            std::string address = std::move(turns_.front());
            turns_.pop_front();
            auto it = lines_.find(address);
            job = std::move(it->second.front());
            it->second.pop_front();
            --waiting_;
            // An address stays in turns_ exactly while its line has jobs: A1, A2 and B1 run in the
            // order A1, B1, A2.
            if (it->second.empty()) lines_.erase(it);
            else turns_.push_back(std::move(address));
        }
        try {
            job();
        } catch (const std::exception& ex) {
            if (onError_) onError_(std::string("hashing: ") + ex.what());
        } catch (...) {
            if (onError_) onError_("hashing: unknown error");
        }
    }
}

}  // namespace gd::server
