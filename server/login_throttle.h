#pragma once
// The failed-login cache: attempts counted in a sliding window per key (an account and
// address pair, an address, an account), and the log of failures, one line per address
// and minute. Both are bounded: entries leave with their window, and past the cap the
// oldest go first, so a flood of new names costs a fixed amount of memory.
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>

namespace gd::server {

class AttemptWindow {
public:
    using Clock = std::chrono::steady_clock;
    AttemptWindow(Clock::duration window, std::size_t maxAttempts) : window_(window), max_(maxAttempts) {}

    // Attempts of key within the window.
    int count(const std::string& key, Clock::time_point now);
    void add(const std::string& key, Clock::time_point now);
    void undoLast(const std::string& key);   // a success takes its own attempt back
    std::size_t attempts() const { return order_.size(); }   // all keys together
    std::size_t keys() const { return byKey_.size(); }

private:
    void prune(Clock::time_point now);
    void dropOldest();
    Clock::duration window_;
    std::size_t max_;
    std::unordered_map<std::string, std::deque<Clock::time_point>> byKey_;
    std::deque<std::pair<Clock::time_point, std::string>> order_;   // every attempt, oldest first
};

// Failed logins logged as the first line of an address's minute and then one line with
// the count of the rest, written when the minute ends.
class FailureLog {
public:
    using Clock = std::chrono::steady_clock;
    explicit FailureLog(std::size_t maxAddresses = 10000) : max_(maxAddresses) {}
    void failed(const std::string& address, const std::string& line, Clock::time_point now,
                const std::function<void(const std::string&)>& log);
    void flush(Clock::time_point now, const std::function<void(const std::string&)>& log);   // on the tick

private:
    struct Minute {
        Clock::time_point start;
        int more = 0;
    };
    std::size_t max_;
    std::unordered_map<std::string, Minute> minutes_;
};

}  // namespace gd::server

namespace gd::server {

// The login throttle's state on the logic strand: attempts by account name and address (a
// guesser locks out only their own pair), by address and by account (hashed ones), all
// requests by address, the failure log, and the registrations hashing per address.
struct LoginThrottle {
    AttemptWindow attempts{std::chrono::minutes(1), 100000}, requests{std::chrono::minutes(1), 100000};
    FailureLog failureLog;
    std::unordered_map<std::string, int> registrationsHashing;
};

}  // namespace gd::server
