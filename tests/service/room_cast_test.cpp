// A room's fan-out with members spread over socket contexts (and one with none): each
// member gets every flushed frame once, on its own thread; one who left gets nothing.
#include <gtest/gtest.h>

#include <room_cast.h>

#include <chrono>
#include <thread>

namespace {

using namespace gd::server;
using gd::service::FrameVal;

struct FakeLink : Link {
    explicit FakeLink(net::io_context* ctx) : ctx_(ctx) {}
    net::io_context* home() override { return ctx_; }
    void send(Frame f) override { take(*f, false); }
    void sendHere(const Frame& f) override { take(*f, true); }
    void close() override {}
    void take(const std::string& f, bool here) {
        std::lock_guard lock(m);
        got.push_back(f);
        // A send "here" must come on the link's own context.
        if (here && !(ctx_ && ctx_->get_executor().running_in_this_thread())) ++wrongThread;
    }
    std::vector<std::int64_t> players() {
        std::lock_guard lock(m);
        std::vector<std::int64_t> out;
        for (const auto& f : got)
            if (auto recs = gd::service::decodeBinaryVals(f))
                for (const auto& r : *recs) out.push_back(r.player);
        return out;
    }
    std::mutex m;
    std::vector<std::string> got;   // Link::frames is the values state
    int wrongThread = 0;
    net::io_context* ctx_;
};

std::string record(std::int64_t player, double x) {
    FrameVal v{0, x};
    std::string out;
    gd::service::appendBinaryRecord(out, player, &v, 1);
    return out;
}

TEST(RoomCastTest, EveryMemberOnEveryContextGetsEachFrameOnceAndLeaversNone) {
    net::io_context a(1), b(1), roomCtx(1);
    auto wa = net::make_work_guard(a), wb = net::make_work_guard(b), wr = net::make_work_guard(roomCtx);
    std::thread ta([&] { a.run(); }), tb([&] { b.run(); }), tr([&] { roomCtx.run(); });
    std::atomic<std::uint64_t> frames{0}, events{0};
    FlushPace pace(FlushPaceRule{1000, 1000, 1e9});
    auto room = std::make_shared<RoomCast>(roomCtx, pace, RoomCast::Counters{frames, events});
    std::vector<std::shared_ptr<FakeLink>> links{std::make_shared<FakeLink>(&a), std::make_shared<FakeLink>(&a),
                                                 std::make_shared<FakeLink>(&b), std::make_shared<FakeLink>(nullptr)};
    for (std::size_t i = 0; i < links.size(); ++i) room->add(i + 1, static_cast<std::int64_t>(i + 1), links[i]);
    auto settle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(100)); };

    room->publish(record(1, 10));
    room->publish(record(2, 20));   // within the delay: one frame with both
    settle();
    for (auto& l : links) {
        EXPECT_EQ(l->players(), (std::vector<std::int64_t>{1, 2}));
        EXPECT_EQ(l->got.size(), 1u);
    }
    EXPECT_EQ(frames.load(), 4u);
    EXPECT_EQ(events.load(), 8u);

    room->remove(2);   // one of context a's two
    room->publish(record(3, 30));
    settle();
    EXPECT_EQ(links[1]->players(), (std::vector<std::int64_t>{1, 2}));
    for (std::size_t i : {0u, 2u, 3u}) EXPECT_EQ(links[i]->players(), (std::vector<std::int64_t>{1, 2, 3})) << i;
    for (auto& l : links) EXPECT_EQ(l->wrongThread, 0);

    // A newcomer hears where everyone stands set so far (nothing was set here) and then the room.
    auto late = std::make_shared<FakeLink>(&b);
    room->add(9, 9, late);
    room->publish(record(1, 11));
    settle();
    EXPECT_EQ(late->players(), (std::vector<std::int64_t>{1}));

    wa.reset();
    wb.reset();
    wr.reset();
    ta.join();
    tb.join();
    tr.join();
}

}  // namespace
