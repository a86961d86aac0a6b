// The rooms' flush delay: the rule that adapts it, and a real server whose rooms slow
// their flushes under load and still deliver every position, then speed up again.
#include <flush_pace.h>

#include "service_fixture.h"

namespace {

using gd::server::FlushPace;
using gd::server::FlushPaceRule;
using gd::server::nextFlushDelay;

TEST(FlushPace, DelayFollowsTheFramesSent) {
    FlushPaceRule rule{2000, 33333, 100000};
    struct Case {
        int current;
        double framesPerSecond;
        int want;
    } cases[] = {
        {2000, 0, 2000},            // idle: the shortest wait
        {2000, 50000, 2000},        // well under the target: stays at the floor
        {2000, 150000, 3000},       // over by half: half as long again
        {2000, 1000000, 4000},      // far over: at most doubled in one step
        {30000, 200000, 33333},     // never past one game frame
        {10000, 85000, 10000},      // between 70 % and the target: holds
        {10000, 35000, 5000},       // at half of 70 %: halved
        {10000, 0, 5000},           // load gone: at most halved in one step
        {0, 200000, 0},             // no floor given (a delay of 0)...
    };
    for (const auto& c : cases) {
        FlushPaceRule r = rule;
        if (c.current == 0) r.minMicroseconds = r.maxMicroseconds = 0;
        EXPECT_EQ(nextFlushDelay(c.current, c.framesPerSecond, r), c.want)
            << c.current << " us at " << c.framesPerSecond << " frames/s";
    }
    // ...still grows from 0 when the ceiling allows it.
    EXPECT_EQ(nextFlushDelay(0, 200000, FlushPaceRule{0, 33333, 100000}), 1000);

    // Sampled: the first sample only starts the count; the next ones move the delay.
    FlushPace pace(rule);
    auto t = std::chrono::steady_clock::now();
    pace.sample(0, t);
    EXPECT_EQ(pace.delay().count(), 2000);
    pace.sample(40000, t + std::chrono::milliseconds(100));   // 400,000 a second
    EXPECT_EQ(pace.delay().count(), 4000);
    pace.sample(40000, t + std::chrono::milliseconds(200));   // none since
    EXPECT_EQ(pace.delay().count(), 2000);
}

using gd::test::Player;
using gd::test::ServiceTest;

TEST_F(ServiceTest, RoomsFlushLessOftenUnderLoadAndStillDeliver) {
    cfg.flushFramesPerSecond = 20;   // any room traffic is load to this server
    cfg.rates.set = {1000, 1000};
    startServer();
    EXPECT_EQ(server->stats().flushDelayMicroseconds, cfg.coalesceMicroseconds);
    Player& a = online("alice");
    Player& b = online("bobby");
    Player& c = online("carol");
    for (Player* p : {&a, &b, &c}) {
        enterOverworld(*p);
        p->client.selfSet("room", 3.0);
    }
    auto ia = a.client.selfId(), ib = b.client.selfId();
    ASSERT_TRUE(until([&] { return c.client.otherGetReal(ia, "room") == 3 && c.client.otherGetReal(ib, "room") == 3; }));

    // Positions every pump, until the delay has grown to one game frame.
    double x = 0;
    ASSERT_TRUE(until(
        [&] {
            x += 1;
            a.client.selfSet("x", x);
            b.client.selfSet("y", x);
            return server->stats().flushDelayMicroseconds == cfg.maxCoalesceMicroseconds;
        },
        30));
    // At the longest delay the latest positions still arrive, merged into fewer frames.
    a.client.selfSet("x", 100000.0);
    b.client.selfSet("y", 100000.0);
    EXPECT_TRUE(until([&] { return c.client.otherGetReal(ia, "x") == 100000 && c.client.otherGetReal(ib, "y") == 100000; }));
    // With the load gone the delay comes back down to the idle one.
    EXPECT_TRUE(until([&] { return server->stats().flushDelayMicroseconds == cfg.coalesceMicroseconds; }, 30));
}

}  // namespace
