// Frame-rate values over the binary frames, through the real server on loopback.
#include <gtest/gtest.h>

#include "service_fixture.h"

namespace {

using namespace gd::test;

class BinaryValsTest : public ServiceTest {
protected:
    Player& binaryPlayer(const std::string& name) {
        user(name);
        Client::Options o;
        o.binaryValues = true;
        Player& p = connect(o);
        EXPECT_EQ(login(p, name), 0);
        enterOverworld(p);
        return p;
    }
};

TEST_F(BinaryValsTest, PositionsReachTheRoomOnlyAndTextsStayJson) {
    GTEST_SKIP() << "the server does not read or send binary values frames yet";
    startServer();
    Player& a = binaryPlayer("alice");
    Player& b = binaryPlayer("bobby");
    Player& c = binaryPlayer("carol");
    a.client.selfSet("room", 5.0);
    b.client.selfSet("room", 5.0);
    c.client.selfSet("room", 6.0);
    const auto ia = a.client.selfId(), ib = b.client.selfId();
    ASSERT_TRUE(until([&] { return c.client.otherGetReal(ia, "room") == 5 && a.client.otherGetReal(c.client.selfId(), "room") == 6; }));

    // One step: numbers of frame keys in the binary frame, a frame key holding a text and
    // every other key in the JSON set.
    a.client.selfSet("x", 12.5);
    a.client.selfSet("y", -3.0);
    a.client.selfSet("sprite_index", "spr_hero");
    a.client.selfSet("Level", 4.0);
    const auto sent = a.client.valueFramesSent();
    a.step();
    EXPECT_EQ(a.client.valueFramesSent(), sent + 1);
    ASSERT_TRUE(until([&] {
        return b.client.otherGetReal(ia, "x") == 12.5 && b.client.otherGetReal(ia, "y") == -3 &&
               b.client.otherGetString(ia, "sprite_index") == "spr_hero";
    }));
    EXPECT_GT(b.client.binaryFramesReceived(), 0u);

    // Both ways, and the sender's own record in a shared room frame changes nothing.
    b.client.selfSet("x", 40.0);
    ASSERT_TRUE(until([&] { return a.client.otherGetReal(ib, "x") == 40; }));
    EXPECT_EQ(a.client.otherGetReal(ia, "x"), 12.5);
    EXPECT_EQ(a.client.otherCount(), 2);

    settle();
    EXPECT_EQ(c.client.otherGetReal(ia, "x"), 0);   // another room: no positions
    EXPECT_EQ(c.client.otherGetReal(ib, "x"), 0);
    EXPECT_EQ(c.client.otherGetReal(ia, "Level"), 4);   // the session's values still reach it
    EXPECT_EQ(c.client.binaryFramesReceived(), 0u);
}

}  // namespace
