#pragma once
// Token bucket for per-connection message rates.
#include <algorithm>
#include <chrono>

#include "server.h"

namespace gd::server {

class Bucket {
public:
    using Clock = std::chrono::steady_clock;
    void init(const Rate& r) {
        rate_ = r;
        tokens_ = r.burst;
        last_ = Clock::now();
    }
    bool take(Clock::time_point now = Clock::now()) {
        tokens_ = std::min(rate_.burst, tokens_ + std::chrono::duration<double>(now - last_).count() * rate_.perSecond);
        last_ = now;
        if (tokens_ < 1) return false;
        tokens_ -= 1;
        return true;
    }
    // Takes cost whenever the bucket is not in debt, so a cost above the burst passes once
    // and then waits for the debt to be paid back.
    bool spend(double cost, Clock::time_point now = Clock::now()) {
        tokens_ = std::min(rate_.burst, tokens_ + std::chrono::duration<double>(now - last_).count() * rate_.perSecond);
        last_ = now;
        if (tokens_ < 0) return false;
        tokens_ -= cost;
        return true;
    }

private:
    Rate rate_;
    double tokens_ = 0;
    Clock::time_point last_ = Clock::now();
};

}  // namespace gd::server
