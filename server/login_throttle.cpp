/*
 * Counts attempts per key in a sliding window and thins out the log of failed logins. An attempt
 * is held twice, as a time under its key, which count reads, and in one queue over all keys, from
 * which expiry and the cap take the oldest. The times passed in must not go backwards, since the
 * queue is taken to be sorted.
 */
#include "login_throttle.h"

namespace gd::server {

void AttemptWindow::prune(Clock::time_point now) {
    auto cutoff = now - window_;
    while (!order_.empty() && order_.front().first < cutoff) dropOldest();
}

// The oldest attempt of all is the oldest of its key, unless a success took it back.
void AttemptWindow::dropOldest() {
    auto [when, key] = std::move(order_.front());
    order_.pop_front();
    auto it = byKey_.find(key);
    if (it == byKey_.end()) return;
    // undoLast leaves the queue's entry behind, so the key may be gone or hold only later times;
    // those are not touched.
    if (!it->second.empty() && it->second.front() <= when) it->second.pop_front();
    if (it->second.empty()) byKey_.erase(it);
}

int AttemptWindow::count(const std::string& key, Clock::time_point now) {
    prune(now);
    auto it = byKey_.find(key);
    return it == byKey_.end() ? 0 : static_cast<int>(it->second.size());
}

void AttemptWindow::add(const std::string& key, Clock::time_point now) {
    prune(now);
    while (order_.size() >= max_ && !order_.empty()) dropOldest();
    byKey_[key].push_back(now);
    order_.emplace_back(now, key);
}

void AttemptWindow::undoLast(const std::string& key) {
    auto it = byKey_.find(key);
    if (it == byKey_.end()) return;
    if (!it->second.empty()) it->second.pop_back();
    if (it->second.empty()) byKey_.erase(it);
}

void FailureLog::failed(const std::string& address, const std::string& line, Clock::time_point now,
                        const std::function<void(const std::string&)>& log) {
    auto it = minutes_.find(address);
    if (it != minutes_.end()) {
        // A first failure at 0 s is logged and nine more before 60 s only raise the count; one at
        // 70 s writes the nine and opens a new minute.
        if (now - it->second.start < std::chrono::minutes(1)) {
            ++it->second.more;
            return;
        }
        if (it->second.more > 0)
            log(std::to_string(it->second.more) + " more failed logins from " + address + " in the last minute");
        minutes_.erase(it);
        it = minutes_.end();
    }
    if (it == minutes_.end() && minutes_.size() >= max_) flush(now, log);
    if (it == minutes_.end() && minutes_.size() >= max_) return;   // a count is lost, not the memory
    minutes_[address] = {now, 0};
    log(line);
}

void FailureLog::flush(Clock::time_point now, const std::function<void(const std::string&)>& log) {
    for (auto it = minutes_.begin(); it != minutes_.end();) {
        if (now - it->second.start < std::chrono::minutes(1)) {
            ++it;
            continue;
        }
        if (it->second.more > 0)
            log(std::to_string(it->second.more) + " more failed logins from " + it->first + " in the last minute");
        it = minutes_.erase(it);
    }
}

}  // namespace gd::server
