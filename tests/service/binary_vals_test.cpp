// Frame-rate values over the binary frames, through the real server on loopback.
#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "events.h"
#include "frame_vals.h"
#include "service_fixture.h"

namespace {

using namespace gd::test;

class BinaryValsTest : public ServiceTest {
protected:
    Player& binaryPlayer(const std::string& name) {
        user(name);
        Player& p = connect();
        EXPECT_EQ(login(p, name), 0);
        enterOverworld(p);
        return p;
    }
};

TEST_F(BinaryValsTest, PositionsReachTheRoomOnlyAndTextsStayJson) {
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

// The client's side of the binary frames against a scripted peer: what a real server
// cannot be made to send (a cut frame, a record of nobody) and the order of binary and
// text frames inside one step.
class ScriptedPeer {
public:
    using Frame = std::pair<std::string, bool>;   // data, binary
    explicit ScriptedPeer(std::vector<Frame> script)
        : acceptor_(ioc_, {boost::asio::ip::make_address("127.0.0.1"), 0}), script_(std::move(script)) {
        thread_ = std::thread([this] {
            try {
                serve();
            } catch (const std::exception&) {
                // The client went away early: its test has already failed.
            }
        });
    }
    ~ScriptedPeer() { finish(); }
    // Waits until the peer has read the client's two value frames.
    void finish() {
        if (thread_.joinable()) thread_.join();
    }
    std::string url() const { return "ws://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()); }
    // Filled before the thread ends: the client's set frames after the login (pings left out).
    std::vector<Frame> received;

private:
    static std::string batch(const nlohmann::json& ev) { return nlohmann::json{{"t", "b"}, {"ev", {ev}}}.dump(); }
    void serve() {
        namespace websocket = boost::beast::websocket;
        websocket::stream<boost::asio::ip::tcp::socket> ws(acceptor_.accept());
        ws.accept();
        boost::beast::flat_buffer buf;
        auto next = [&] {
            for (;;) {
                ws.read(buf);
                Frame f{boost::beast::buffers_to_string(buf.data()), ws.got_binary()};
                buf.consume(buf.size());
                if (f.second || nlohmann::json::parse(f.first, nullptr, false).value("t", "") != "ping") return f;
            }
        };
        auto write = [&](const std::string& data, bool binary) {
            ws.binary(binary);
            ws.write(boost::asio::buffer(data));
        };
        write(batch({{"e", "r"}, {"id", nlohmann::json::parse(next().first)["id"]}}), false);   // hello
        auto login = nlohmann::json::parse(next().first);
        write(batch({{"e", "r"}, {"id", login["id"]}, {"code", 0}, {"self", {{"id", 7}, {"name", "me"}, {"admin", 0}}}}),
              false);
        write(batch(gd::service::encode(gd::service::JoinEvent{8, "other", 0, {}})), false);
        for (auto& [data, binary] : script_) write(data, binary);
        // The client's own values: a JSON set and a binary one, in either order.
        for (int i = 0; i < 2; ++i) received.push_back(next());
        boost::system::error_code ec;
        ws.close(websocket::close_code::normal, ec);
    }
    boost::asio::io_context ioc_;
    boost::asio::ip::tcp::acceptor acceptor_;
    std::vector<Frame> script_;
    std::thread thread_;
};

std::string valsFrame(std::int64_t player, gd::service::ValMap vals) {
    return gd::service::encodeBinaryVals({gd::service::ValsEvent{player, std::move(vals)}});
}

TEST(BinaryValsClient, AppliesRecordsInArrivalOrderAndDropsWhatIsNotItsOwn) {
    using gd::service::ValsEvent;
    std::string cut = gd::service::encodeBinaryVals({ValsEvent{8, {{"image_index", 9.0}}}, ValsEvent{8, {{"x", 99.0}}}});
    cut.pop_back();   // the second record loses a byte: the whole frame goes
    std::string textVals = nlohmann::json{{"t", "b"}, {"ev", {gd::service::encode(ValsEvent{8, {{"x", 4.0}, {"y", 2.0}}})}}}.dump();
    ScriptedPeer peer({
        {valsFrame(8, {{"x", 1.0}, {"y", 1.0}}), true},
        {cut, true},
        {valsFrame(7, {{"x", 50.0}}), true},   // the own record of a shared room frame
        {valsFrame(9, {{"x", 60.0}}), true},   // a player this client does not know
        {std::string(1, '\x02') + "junk", true},
        {textVals, false},                      // x 4 and y 2 as JSON, after the binary y 1...
        {valsFrame(8, {{"x", 5.0}}), true},    // ...and before the binary x 5
    });
    Client c;
    c.connect(peer.url());
    c.setLoginUsername("me");
    c.setLoginPassword("pw");
    auto until = [&](const std::function<bool()>& cond) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            c.step();
            if (cond()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    };
    ASSERT_TRUE(until([&] { return c.isConnected(); }));
    c.login();
    ASSERT_TRUE(until([&] { return c.binaryFramesReceived() == 4; }));
    EXPECT_EQ(c.selfId(), 7);
    EXPECT_EQ(c.otherGetReal(8, "x"), 5);
    EXPECT_EQ(c.otherGetReal(8, "y"), 2);
    EXPECT_EQ(c.otherGetReal(8, "image_index"), 0);   // from the cut frame
    EXPECT_EQ(c.otherCount(), 1);
    EXPECT_FALSE(c.selfGet("x").has_value());

    c.selfSet("x", 10.0);
    c.selfSet("y", -2.5);
    c.selfSet("sprite_index", "spr_hero");
    c.selfSet("Level", 3.0);
    c.step();
    peer.finish();
    ASSERT_EQ(peer.received.size(), 2u);
    std::optional<std::vector<gd::service::FrameVal>> binary;
    nlohmann::json text;
    for (auto& [data, isBinary] : peer.received) {
        if (isBinary) binary = gd::service::decodeBinarySet(data);
        else text = nlohmann::json::parse(data, nullptr, false);
    }
    ASSERT_TRUE(binary.has_value());
    ASSERT_EQ(binary->size(), 2u);
    for (const auto& v : *binary)
        EXPECT_EQ(v.value, gd::service::kFrameKeys[v.key] == "x" ? 10.0 : -2.5) << gd::service::kFrameKeys[v.key];
    EXPECT_EQ(text.value("t", ""), "set");
    EXPECT_EQ(text["vals"], (nlohmann::json{{"sprite_index", "spr_hero"}, {"Level", 3.0}}));
}

}  // namespace
