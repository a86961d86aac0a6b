// The server against hostile and careless clients: each case is a way a player could
// once take the service down or get past a limit.
#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <functional>
#include <future>
#include <mutex>

#include "hash_queue.h"
#include "service_fixture.h"

namespace {

using namespace gd::test;
namespace net = boost::asio;
namespace websocket = boost::beast::websocket;

int countCode(const std::vector<std::unique_ptr<Player>>& players, std::size_t from, std::size_t to, Kind k, int code) {
    int n = 0;
    for (std::size_t i = from; i < to; ++i) {
        const Notification* last = players[i]->last(k);
        n += last && last->code == code;
    }
    return n;
}

TEST_F(ServiceTest, BanReasonsAreCutOnCharacterBoundariesAndABadRowCannotCrashTheServer) {
    startServer();
    Player& a = online("alice");
    // 255 ASCII bytes and a two-byte character: a cut at byte 256 would split it.
    std::string reason = std::string(255, 'a') + "\xC3\xA9";
    a.client.ban(a.client.selfId(), reason, 2);
    ASSERT_TRUE(until([&] { return a.count(Kind::ConnectionLost) == 1; }));
    Player& again = connect();
    ASSERT_EQ(login(again, "alice"), 7);
    auto text = nlohmann::json::parse(again.last(Kind::LoginFinished)->text);
    EXPECT_EQ(text["reason"], std::string(255, 'a'));

    // A row that is already broken is answered, not thrown, also after a restart.
    user("bobby");
    op([](auto& s) {
        s.ban(s.accountByName("bobby")->id, std::string(10, 'b') + "\xC3", std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() + 86400);
        return std::string();
    });
    server.reset();
    players.clear();
    startServer();
    Player& b = connect();
    EXPECT_EQ(login(b, "bobby"), 7);
    EXPECT_TRUE(gd::service::validUtf8(b.last(Kind::LoginFinished)->text));
    Player& c = online("carol");
    EXPECT_TRUE(c.client.isLoggedIn());

    // A text frame that is not UTF-8 ends that connection at the socket; the server serves on.
    c.client.sendRaw("{\"t\":\"chat\",\"text\":\"caf\xC3\"}");
    ASSERT_TRUE(until([&] { return c.count(Kind::ConnectionLost) == 1; }));
    Player& d = online("dave1");
    EXPECT_TRUE(d.client.isLoggedIn());
}

TEST_F(ServiceTest, EveryMessageKindHasARateLimit) {
    gd::server::Rate tight{0.5, 3};
    auto& r = cfg.rates;
    for (auto* rate : {&r.chat, &r.p2p, &r.set, &r.sessionCreate, &r.sessionJoin, &r.storeWrite, &r.storeDelete,
                       &r.highscore, &r.exists, &r.ping})
        *rate = tight;
    startServer();
    op([](auto& s) { return gd::server::ops::init(s); });
    Player& a = online("alice");
    auto self = std::to_string(a.client.selfId());
    const std::string frames[] = {
        R"({"t":"chat","text":"hola"})",
        R"({"t":"p2p","msg":1,"to":)" + self + R"(,"args":[]})",
        R"({"t":"set","vals":{"x":1}})",
        R"({"t":"session_create","type":1})",
        R"({"t":"session_join","session":1})",
        R"({"t":"store_write","sec":"Stat","key":"Gold","val":1})",
        R"({"t":"store_delete","sec":"Stat","key":"Gold"})",
        R"({"t":"hs_set","list":1860,"value":1})",
        R"({"t":"exists","name":"bobby"})",
        R"({"t":"ping","n":1})",
    };
    for (const auto& f : frames) {
        for (int i = 0; i < 6; ++i) a.client.sendRaw(f.substr(0, f.size() - 1) + R"(,"id":)" + std::to_string(7000 + i) + "}");
        ASSERT_TRUE(until([&] {
            for (const auto& e : a.client.errors())
                if (e.first == "rate") return true;
            return false;
        })) << f;
        const_cast<std::deque<std::pair<std::string, std::string>>&>(a.client.errors()).clear();
    }
}

// Account "sleeper" logged in on a bare socket that the test never reads.
std::unique_ptr<websocket::stream<net::ip::tcp::socket>> sleeper(net::io_context& ioc, std::uint16_t port) {
    auto ws = std::make_unique<websocket::stream<net::ip::tcp::socket>>(ioc);
    ws->next_layer().connect({net::ip::make_address("127.0.0.1"), port});
    ws->handshake("127.0.0.1", "/");
    ws->write(net::buffer(std::string(R"({"t":"hello","v":1,"version":160,"id":1})")));
    ws->write(net::buffer(std::string(R"({"t":"login","name":"sleeper","password":"secret99","id":2})")));
    return ws;
}

// Limits for a test with the sleeper: floods pass the rate limit, and the sleeper is slow, not
// silent, however long the test takes on a loaded machine.
void sleeperLimits(ServerConfig& cfg, std::size_t perClient, std::size_t total) {
    cfg.maxQueuedBytes = perClient;
    cfg.maxTotalQueuedBytes = total;
    cfg.rates.p2p = {5000, 5000};
    cfg.fanoutBytesPerSecond = cfg.fanoutBurstBytes = 1e12;
    cfg.idleTimeoutSeconds = 120;
}

// One step of a flood that stays at most 8 messages ahead of a reader who keeps up. On a slow
// machine a flood far ahead would fill his queue too, stall his pongs behind it, and what is
// still in flight could carry the queues past their cap.
void floodAhead(Player& from, const Player& reader, int& sent, const std::vector<Val>& args) {
    for (; sent - reader.count(Kind::PeerMessage) < 8; ++sent) from.client.p2pSend(3, gd::service::kBroadcast, args);
}

// A client that never reads while its room is busy is cut off; the others get everything.
TEST_F(ServiceTest, ASlowReaderIsDroppedAndTheOthersKeepTheirTraffic) {
    struct Limits {
        std::size_t perClient, total;
    } cases[] = {{2u * 1024 * 1024, 1024u * 1024 * 1024}, {64u * 1024 * 1024, 4u * 1024 * 1024}};
    for (const auto& lim : cases) {
        sleeperLimits(cfg, lim.perClient, lim.total);
        players.clear();
        server.reset();
        fs::remove(db);
        startServer();
        Player& a = online("alice");
        Player& b = online("bobby");
        user("sleeper");

        // The sleeper: logs in on a bare socket, then stops reading.
        net::io_context ioc;
        auto ws = sleeper(ioc, server->port());
        ASSERT_TRUE(until([&] { return server->stats().online == 3; }));

        std::vector<Val> args(16, Val{std::string(1000, 'x')});
        int sent = 0;
        bool dropped = until([&] {
            floodAhead(a, b, sent, args);
            return server->stats().dropped > 0;
        }, 30);
        EXPECT_TRUE(dropped) << lim.perClient << " " << lim.total;
        EXPECT_TRUE(until([&] { return b.count(Kind::PeerMessage) == sent; }, 30)) << b.count(Kind::PeerMessage) << " of " << sent;
        EXPECT_EQ(server->stats().online, 2);
        EXPECT_EQ(b.count(Kind::ConnectionLost), 0);
    }
}

// Readers that never read are dropped once their own queue passes its share (1 MiB by
// default), long before the cap on all queues: what they hold stays near their shares.
TEST_F(ServiceTest, NeverReadingClientsAreDroppedAtTheirOwnShare) {
    sleeperLimits(cfg, ServerConfig{}.maxQueuedBytes, 256u * 1024 * 1024);
    startServer();
    Player& a = online("alice");
    Player& b = online("bobby");
    net::io_context ioc;
    std::vector<std::unique_ptr<websocket::stream<net::ip::tcp::socket>>> sleepers;
    for (int i = 0; i < 4; ++i) {
        std::string name = "sleeper" + std::to_string(i);
        user(name);
        auto ws = std::make_unique<websocket::stream<net::ip::tcp::socket>>(ioc);
        ws->next_layer().connect({net::ip::make_address("127.0.0.1"), server->port()});
        ws->handshake("127.0.0.1", "/");
        ws->write(net::buffer(std::string(R"({"t":"hello","v":1,"version":160,"id":1})")));
        ws->write(net::buffer(R"({"t":"login","name":")" + name + R"(","password":"secret99","id":2})"));
        sleepers.push_back(std::move(ws));
    }
    ASSERT_TRUE(until([&] { return server->stats().online == 6; }));
    std::vector<Val> args(16, Val{std::string(1000, 'x')});
    int sent = 0;
    std::size_t peak = 0;
    EXPECT_TRUE(until([&] {
        floodAhead(a, b, sent, args);
        peak = std::max(peak, server->stats().queued);
        return server->stats().dropped == 4;
    }, 60));
    EXPECT_LT(peak, 4u * ServerConfig{}.maxQueuedBytes + 4u * 1024 * 1024);
    EXPECT_TRUE(until([&] { return b.count(Kind::PeerMessage) == sent; }, 30));
    EXPECT_EQ(b.count(Kind::ConnectionLost), 0);
}

// While the send queues are half full a session entry waits, and what its player sent
// after it waits behind it. It goes through when they drain, or after a few seconds if they
// do not (a slow reader cannot shut the session), and nobody is dropped for it.
TEST_F(ServiceTest, SessionEntriesWaitWhileTheSendQueuesAreFull) {
    sleeperLimits(cfg, 64u * 1024 * 1024, 8u * 1024 * 1024);
    startServer();
    Player& a = online("alice");
    Player& b = online("bobby");
    Player& c = online("carol");
    user("sleeper");
    net::io_context ioc;
    auto ws = sleeper(ioc, server->port());
    ASSERT_TRUE(until([&] { return server->stats().online == 4; }));

    // The sleeper never reads: past its socket's buffers, what it is sent stays queued.
    std::vector<Val> args(16, Val{std::string(1000, 'x')});
    int sent = 0;
    ASSERT_TRUE(until([&] {
        floodAhead(a, b, sent, args);
        return server->stats().queued > 4608u * 1024;
    }, 30));
    b.client.sessionCreate(gd::service::kSessionOverworld);
    b.client.accountExists("alice");
    ASSERT_TRUE(until([&] { return server->stats().held == 1; }));
    until([] { return false; }, 0.5);
    EXPECT_EQ(b.count(Kind::SessionChange), 0);
    EXPECT_LT(b.client.accountExists("alice"), 0);   // behind the entry
    EXPECT_EQ(server->stats().held, 1u);
    // The queues stay full: the entry goes through once it has waited long enough.
    EXPECT_TRUE(until([&] { return b.count(Kind::SessionChange) == 1 && b.client.accountExists("alice") == 1; }));
    EXPECT_GT(server->stats().queued, 4u * 1024 * 1024);

    c.client.sessionCreate(gd::service::kSessionOverworld);
    ASSERT_TRUE(until([&] { return server->stats().held == 2; }));
    EXPECT_EQ(c.count(Kind::SessionChange), 0);
    ws->next_layer().close();   // its queue goes with it, and the next tick lets carol in
    EXPECT_TRUE(until([&] { return c.count(Kind::SessionChange) == 1; }, 3));
    EXPECT_EQ(server->stats().dropped, 0u);
    EXPECT_EQ(a.count(Kind::ConnectionLost) + b.count(Kind::ConnectionLost) + c.count(Kind::ConnectionLost), 0);
}

TEST_F(ServiceTest, StopEndsPromptlyWhateverIsQueued) {
    cfg.rates.p2p = {1e6, 1e6};
    startServer();
    for (int i = 0; i < 8; ++i) online("flood" + std::to_string(i));
    std::vector<Val> args(16, Val{std::string(1000, 'y')});
    for (int round = 0; round < 50; ++round)
        for (auto& p : players) p->client.p2pSend(3, gd::service::kBroadcast, args);
    for (auto& p : players) p->step();
    auto stopping = std::async(std::launch::async, [&] { server->stop(); });
    EXPECT_EQ(stopping.wait_for(std::chrono::seconds(5)), std::future_status::ready);
}

TEST_F(ServiceTest, RegistrationsReserveTheirPlaceBeforeHashing) {
    cfg.maxAccountsPerAddress = 5;
    startServer();
    for (int i = 0; i < 16; ++i) connect();
    for (int i = 0; i < 16; ++i)
        players[i]->client.registerAccount("user" + std::to_string(i), "u" + std::to_string(i) + "@b.io", "goodpass1",
                                           "goodpass1");
    ASSERT_TRUE(until([&] {
        for (auto& p : players)
            if (!p->count(Kind::RegisterFinished)) return false;
        return true;
    }));
    EXPECT_EQ(countCode(players, 0, 16, Kind::RegisterFinished, 1), 5);
    EXPECT_EQ(countCode(players, 0, 16, Kind::RegisterFinished, 9), 11);
    EXPECT_EQ(gd::server::openSqlite(db)->accountsFromAddress("127.0.0.1"), 5);
}

TEST_F(ServiceTest, HashingIsFairAcrossAddressesAndOneJobPerConnection) {
    cfg.hashThreads = 1;
    startServer();
    // Accounts hashed at a real cost, so each check takes a while.
    op([](auto& s) { return gd::server::ops::createUser(s, "victim", "secret99", "", {2, 32u * 1024 * 1024}); });
    op([](auto& s) { return gd::server::ops::createUser(s, "honest", "secret99", "", {2, 32u * 1024 * 1024}); });
    const int flood = 12;
    for (int i = 0; i < flood; ++i) connectFrom("127.0.0.2");
    for (int i = 0; i < flood; ++i) {
        players[i]->client.setLoginUsername("victim");
        players[i]->client.setLoginPassword("guess" + std::to_string(i));
        players[i]->client.login();
    }
    // A second login on a connection that is hashing is refused at once.
    players[0]->client.sendRaw(R"({"t":"login","name":"victim","password":"again","id":999})");
    settle();
    EXPECT_EQ(players[0]->client.errors().back().first, "busy");

    // The order of turns is checked without sockets (HashQueueTest); here, that an honest
    // login from elsewhere gets through while the flood still waits.
    Player& h = connect();
    EXPECT_EQ(login(h, "honest"), 0);
    EXPECT_TRUE(until([&] { return countCode(players, 0, flood, Kind::LoginFinished, 3) == flood; }, 30));
}

TEST(HashQueueTest, TakesTurnsAcrossAddresses) {
    gd::server::HashQueue q;
    q.start(1, nullptr);
    std::mutex m;
    std::vector<std::string> order;
    std::promise<void> gate;
    auto open = gate.get_future().share();
    auto job = [&](std::string name) {
        return [&, name] {
            if (name == "a0") open.wait();
            std::lock_guard lock(m);
            order.push_back(name);
        };
    };
    q.push("10.0.0.1", job("a0"));
    while (q.waiting() != 0) std::this_thread::yield();   // a0 is in hand
    for (int i = 1; i < 12; ++i) q.push("10.0.0.1", job("a" + std::to_string(i)));
    q.push("10.0.0.2", job("b0"));
    gate.set_value();
    for (;;) {
        std::lock_guard lock(m);
        if (order.size() == 13) break;
    }
    q.stop();
    // First come first served would put b0 last; taking turns puts it right after the next of a's.
    EXPECT_EQ(std::find(order.begin(), order.end(), "b0") - order.begin(), 2);
}

TEST_F(ServiceTest, ParallelGuessesMeetTheLimitAndLockOnlyTheirAddress) {
    cfg.loginFailuresPerMinute = 3;
    startServer();
    user("alice");
    const int guesses = 10;
    for (int i = 0; i < guesses; ++i) connectFrom("127.0.0.2");
    for (int i = 0; i < guesses; ++i) {
        players[i]->client.setLoginUsername("alice");
        players[i]->client.setLoginPassword("wrong" + std::to_string(i));
        players[i]->client.login();
    }
    ASSERT_TRUE(until([&] {
        for (int i = 0; i < guesses; ++i)
            if (!players[i]->count(Kind::LoginFinished)) return false;
        return true;
    }));
    EXPECT_EQ(countCode(players, 0, guesses, Kind::LoginFinished, 3), 3);
    EXPECT_EQ(countCode(players, 0, guesses, Kind::LoginFinished, 14), guesses - 3);

    Player& elsewhere = connect();
    EXPECT_EQ(login(elsewhere, "alice"), 0);   // the owner, from another address
    elsewhere.client.logout();
    Player& same = connectFrom("127.0.0.2");
    EXPECT_EQ(login(same, "alice"), 14);
}

TEST_F(ServiceTest, SilentConnectionsCloseAndConnectionsPerAddressAreCapped) {
    cfg.maxConnectionsPerAddress = 3;
    cfg.helloTimeoutSeconds = 0.5;
    startServer();
    for (int i = 0; i < 3; ++i) connectFrom("127.0.0.3");
    players.push_back(std::make_unique<Player>([] {
        Client::Options o;
        o.localAddress = "127.0.0.3";
        return o;
    }()));
    Player& fourth = *players.back();
    fourth.client.connect(url());
    ASSERT_TRUE(until([&] { return fourth.count(Kind::ConnectionLost) == 1; }));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(players[i]->client.isConnected());
    Player& other = connect();   // another address is not affected
    EXPECT_TRUE(other.client.isConnected());

    // A WebSocket that never says hello is closed.
    net::io_context ioc;
    websocket::stream<net::ip::tcp::socket> ws(ioc);
    ws.next_layer().connect({net::ip::make_address("127.0.0.1"), server->port()});
    ws.handshake("127.0.0.1", "/");
    boost::beast::flat_buffer buf;
    bool closed = false;
    ws.async_read(buf, [&](boost::beast::error_code ec, std::size_t) { closed = static_cast<bool>(ec); });
    ioc.run_for(std::chrono::seconds(5));
    EXPECT_TRUE(closed);
    // A bare TCP connection that sends nothing is closed too.
    net::ip::tcp::socket raw(ioc);
    raw.connect({net::ip::make_address("127.0.0.1"), server->port()});
    char byte;
    bool rawClosed = false;
    raw.async_read_some(net::buffer(&byte, 1), [&](boost::beast::error_code ec, std::size_t) { rawClosed = static_cast<bool>(ec); });
    ioc.restart();
    ioc.run_for(std::chrono::seconds(5));
    EXPECT_TRUE(rawClosed);
    // Talking without a hello does not keep a connection open either.
    websocket::stream<net::ip::tcp::socket> chatty(ioc);
    chatty.next_layer().connect({net::ip::make_address("127.0.0.1"), server->port()});
    chatty.handshake("127.0.0.1", "/");
    bool chattyClosed = false;
    boost::beast::flat_buffer chattyBuf;
    std::function<void()> readOn = [&] {
        chatty.async_read(chattyBuf, [&](boost::beast::error_code ec, std::size_t) {
            chattyBuf.clear();
            if (ec) chattyClosed = true;
            else readOn();
        });
    };
    readOn();
    net::steady_timer every(ioc);
    std::function<void()> talk = [&] {
        if (chattyClosed) return;
        chatty.write(net::buffer(std::string(R"({"t":"ping","n":1})")));
        every.expires_after(std::chrono::milliseconds(100));
        every.async_wait([&](boost::beast::error_code ec) {
            if (!ec) talk();
        });
    };
    talk();
    ioc.restart();
    ioc.run_for(std::chrono::seconds(4));
    EXPECT_TRUE(chattyClosed);
}

}  // namespace

namespace {

TEST_F(ServiceTest, AReconnectResumesWithTheTokenUntilABanOrAPasswordChange) {
    startServer();
    user("admin1", "secret99", 1);
    Player& admin = connect();
    ASSERT_EQ(login(admin, "admin1"), 0);
    user("alice");
    Player& a = connect();
    ASSERT_EQ(login(a, "alice"), 0);
    ASSERT_TRUE(a.client.hasResumeToken());
    auto reconnect = [&](Player& p) {
        p.client.disconnect();
        p.client.connect(url());
        EXPECT_TRUE(until([&] { return p.client.isConnected(); }));
        return login(p, "alice", "");   // no password: the token
    };
    EXPECT_EQ(reconnect(a), 0);
    EXPECT_TRUE(a.client.isLoggedIn());

    // A forged token is refused and counts as a failed attempt.
    Player& forger = connect();
    forger.client.sendRaw(R"({"t":"resume","id":5,"name":"alice","token":"00ff"})");
    settle();

    // A password change revokes every token.
    op([&](auto& s) { return gd::server::ops::resetPassword(s, "alice", "newpass77", cfg.hashCost); });
    EXPECT_EQ(reconnect(a), 3);
    EXPECT_FALSE(a.client.hasResumeToken());
    EXPECT_EQ(login(a, "alice", "newpass77"), 0);
    EXPECT_TRUE(a.client.hasResumeToken());

    // So does a ban, also after it is lifted.
    admin.client.ban(a.client.selfId(), "spam", 1);
    ASSERT_TRUE(until([&] { return a.count(Kind::ConnectionLost) >= 1 && !a.client.isConnected(); }));
    admin.client.unban("alice");
    settle();
    EXPECT_EQ(reconnect(a), 3);
}

}  // namespace
