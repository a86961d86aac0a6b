#pragma once
// How long a room's records wait to share a frame. A client applies what arrived once a
// game frame, so under load a longer wait costs it nothing and saves the server frames:
// the delay starts short and grows toward one game frame as the frames the rooms send a
// second approach what the machine carries, and shrinks again as they fall.
#include <atomic>
#include <chrono>
#include <cstdint>

namespace gd::server {

struct FlushPaceRule {
    int minMicroseconds = 2000;    // the delay of an idle server
    int maxMicroseconds = 33333;   // one game frame
    double targetFramesPerSecond = 480000;   // what the rooms may send before the delay grows
};

// The delay for the next sample, from the current one and the frames sent a second under
// it. Frames a second fall as the delay grows (a room sends one frame a member each
// flush), so scaling the delay by the overshoot lands near the target in one step; below
// 70 % of it the delay shrinks, in between it holds, so the delay does not swing.
int nextFlushDelay(int currentMicroseconds, double framesPerSecond, const FlushPaceRule& rule);

// The delay every room reads, adapted on the logic strand from the rooms' frame counter.
class FlushPace {
public:
    explicit FlushPace(FlushPaceRule rule = {}) : rule_(rule), delay_(rule.minMicroseconds) {}
    // Before any room reads it.
    void configure(FlushPaceRule rule) {
        rule_ = rule;
        delay_ = rule.minMicroseconds;
    }
    std::chrono::microseconds delay() const { return std::chrono::microseconds(delay_.load(std::memory_order_relaxed)); }
    // Called now and then (a tenth of a second or more apart) with the frames sent so far.
    void sample(std::uint64_t framesSoFar, std::chrono::steady_clock::time_point now);
    const FlushPaceRule& rule() const { return rule_; }

private:
    FlushPaceRule rule_;
    std::atomic<int> delay_;
    std::uint64_t lastFrames_ = 0;
    std::chrono::steady_clock::time_point lastAt_{};
};

}  // namespace gd::server
