/*
 * Adapts the flush delay to the frame rate measured between two calls of sample(); the first call
 * only records a starting point, since a rate needs two.
 */
#include "flush_pace.h"

#include <algorithm>
#include <cmath>

namespace gd::server {

int nextFlushDelay(int current, double framesPerSecond, const FlushPaceRule& rule) {
    double target = std::max(1.0, rule.targetFramesPerSecond);
    double ratio = framesPerSecond / target;
    double next = current;
    // One step at most doubles or halves a delay above 500: at twice the target 4000 becomes 8000,
    // at 35 % of it 4000 becomes 2000. The limits are applied afterwards.
    if (ratio > 1.0) next = std::max(current, 500) * std::min(ratio, 2.0);   // from a delay of 0 too
    else if (ratio < 0.7) next = current * std::max(ratio / 0.7, 0.5);
    int lo = std::max(0, rule.minMicroseconds), hi = std::max(lo, rule.maxMicroseconds);
    return std::clamp(static_cast<int>(std::lround(next)), lo, hi);
}

void FlushPace::sample(std::uint64_t framesSoFar, std::chrono::steady_clock::time_point now) {
    if (lastAt_ == std::chrono::steady_clock::time_point{}) {
        lastAt_ = now;
        lastFrames_ = framesSoFar;
        return;
    }
    double seconds = std::chrono::duration<double>(now - lastAt_).count();
    if (seconds <= 0) return;
    double perSecond = static_cast<double>(framesSoFar - lastFrames_) / seconds;
    lastAt_ = now;
    lastFrames_ = framesSoFar;
    delay_.store(nextFlushDelay(delay_.load(std::memory_order_relaxed), perSecond, rule_), std::memory_order_relaxed);
}

}  // namespace gd::server
