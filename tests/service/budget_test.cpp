// What one address or account can cost the server: memory under floods, hashed guesses,
// bytes fanned out, resume tokens, sockets that never speak; and bans and bad values.
#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <fstream>
#include <sstream>

#include <sqlite3.h>

#include "login_throttle.h"
#include "service_fixture.h"

namespace {

using namespace gd::test;
namespace net = boost::asio;
namespace websocket = boost::beast::websocket;
using Ws = websocket::stream<net::ip::tcp::socket>;

// The process's peak resident size so far; the server runs in this process.
std::size_t peakRssKiB() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stoul(line.substr(6));
    return 0;
}

std::unique_ptr<Ws> bare(net::io_context& ioc, std::uint16_t port, bool hello = true) {
    auto ws = std::make_unique<Ws>(ioc);
    ws->next_layer().connect({net::ip::make_address("127.0.0.1"), port});
    ws->handshake("127.0.0.1", "/");
    if (hello) ws->write(net::buffer(std::string(R"({"t":"hello","v":1,"version":160,"id":1})")));
    return ws;
}

std::int64_t countRows(const std::string& db, const char* sql) {
    sqlite3* h = nullptr;
    std::int64_t n = -1;
    if (sqlite3_open(db.c_str(), &h) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(h, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
            n = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
    }
    sqlite3_close(h);
    return n;
}

TEST(DecodeBudgetTest, NestingUnknownFieldsAndIdsOutsideTheSchemaAreNotKept) {
    gd::service::Limits l;
    struct Case {
        std::string frame;
        std::string code;   // empty: decoded
    } cases[] = {
        {R"({"t":"ping","x":[[[[[1]]]]]})", "bad_schema"},
        {R"({"t":"ping","x":"[[[[[[[[[["})", ""},   // brackets inside a text do not nest
        {R"({"t":"ping","id":18446744073709551615})", "bad_schema"},
        {R"({"t":"ping","id":-9000000000000001})", "bad_schema"},
        {R"({"t":"ping","id":8999999999999999})", ""},
        {R"({"t":"set","vals":{"skin":")" + std::string(300, 'a') + R"("}})", "limit"},
        {R"({"t":"set","vals":{"skin":")" + std::string(200, 'a') + R"("}})", ""},
    };
    for (const auto& c : cases) {
        auto r = gd::service::decodeClientMessage(c.frame, l);
        if (c.code.empty()) EXPECT_TRUE(std::holds_alternative<gd::service::Decoded>(r)) << c.frame;
        else if (auto* e = std::get_if<gd::service::DecodeError>(&r)) EXPECT_EQ(e->code, c.code) << c.frame;
        else ADD_FAILURE() << c.frame;
    }
    auto r = gd::service::decodeClientMessage(R"({"t":"chat","text":"hi","pad":{"a":1,"b":[2]},"id":4})", l);
    ASSERT_TRUE(std::holds_alternative<gd::service::Decoded>(r));
    EXPECT_EQ(std::get<gd::service::Decoded>(r).body.dump(), R"({"text":"hi"})");
}

TEST(AttemptWindowTest, EntriesLeaveWithTheirWindowAndTheOldestGoPastTheCap) {
    using namespace std::chrono;
    gd::server::AttemptWindow w(minutes(1), 3);
    auto t0 = steady_clock::now();
    w.add("a", t0);
    w.add("a", t0 + seconds(10));
    w.add("b", t0 + seconds(20));
    EXPECT_EQ(w.count("a", t0 + seconds(30)), 2);
    w.add("c", t0 + seconds(30));   // past the cap: a's first goes
    EXPECT_EQ(w.attempts(), 3u);
    EXPECT_EQ(w.count("a", t0 + seconds(30)), 1);
    w.undoLast("c");
    EXPECT_EQ(w.count("c", t0 + seconds(30)), 0);
    EXPECT_EQ(w.count("b", t0 + seconds(91)), 0);   // expired, and c's taken-back one too
    EXPECT_EQ(w.keys(), 0u);
    EXPECT_EQ(w.attempts(), 0u);
}

// Frames within the size limit, wide and as deep as allowed, from every connection one
// address may open: the server's memory stays bounded and an honest client is served.
TEST_F(ServiceTest, WideAndNestedFloodsFromOneAddressCostBoundedMemory) {
    cfg.idleTimeoutSeconds = 120;
    startServer();
    Player& honest = online("alice");
    std::string wide = R"({"t":"ping","pad":{)";
    for (int i = 0; wide.size() < 60000; ++i) wide += (i ? "," : "") + std::string("\"k") + std::to_string(i) + "\":[0]";
    wide += "}}";
    std::string deep = R"({"t":"ping","pad":)" + std::string(40, '[') + std::string(40, ']') + "}";
    std::size_t before = peakRssKiB();
    net::io_context ioc;
    std::vector<std::unique_ptr<Ws>> flood;
    for (int i = 0; i < 24; ++i) flood.push_back(bare(ioc, server->port()));
    for (int round = 0; round < 40; ++round)
        for (auto& ws : flood) {
            boost::beast::error_code ec;
            ws->write(net::buffer(round % 8 ? wide : deep), ec);
        }
    EXPECT_TRUE(until([&] { return server->stats().framesIn >= 24u * 40; }, 60));   // all read and decoded
    EXPECT_TRUE(until([&] { return honest.client.accountExists("alice") == 1; }, 30));
    std::size_t grown = peakRssKiB() - before;
#if !defined(__SANITIZE_ADDRESS__)   // its allocator keeps freed memory in quarantine: no bound holds
    EXPECT_LT(grown, 200u * 1024) << "KiB grown for " << 24 * 40 * 60 << " KB sent";
#endif
    std::cout << "peak grew " << grown / 1024 << " MiB for " << 24 * 40 * 60 / 1024 << " MiB sent\n";
}

// One connection sending logins with ever new names: the rate rules answer most, the
// failed-login cache stays small, and the log has one line per address and minute.
TEST_F(ServiceTest, ANewNameFloodIsRateLimitedAndItsFailuresBoundedAndLoggedOnce) {
    cfg.quiet = false;
    cfg.maxLoginAttemptsKept = 500;
    cfg.rates.login = {1000, 1000};   // the per-address rule and the cap are what is tested
    cfg.loginsPerAddressPerMinute = 800;
    testing::internal::CaptureStdout();
    startServer();
    Player& p = connect();
    for (int i = 0; i < 3000; ++i)
        p.client.sendRaw(R"({"t":"login","name":"nobody)" + std::to_string(i) + R"(","password":"x1234567","id":7})");
    settle();
    EXPECT_LE(server->stats().loginAttemptsKept, 2u * 500);
    Player& q = connect();   // another connection of the address: no more logins a minute
    q.client.sendRaw(R"({"t":"login","name":"nobodyelse","password":"x1234567","id":8})");
    settle();
    server.reset();
    std::string out = testing::internal::GetCapturedStdout();
    std::size_t failedLines = 0;
    for (std::size_t at = 0; (at = out.find("login failed for", at)) != std::string::npos; ++at) ++failedLines;
    EXPECT_EQ(failedLines, 1u);
}

// Guesses spread over accounts from one address, or over addresses against one account,
// meet a budget of hashed attempts before they are hashed.
TEST_F(ServiceTest, HashedGuessesHaveABudgetPerAddressAndPerAccount) {
    cfg.hashedLoginsPerAddress = 6;
    cfg.hashedLoginsPerAccount = 8;
    cfg.loginFailuresPerMinute = 3;
    startServer();
    for (int i = 0; i < 4; ++i) user("victim" + std::to_string(i));
    Player& guesser = connectFrom("127.0.0.2");
    int hashed = 0, refused = 0;
    for (int i = 0; i < 4; ++i)
        for (int g = 0; g < 3; ++g) {
            int code = login(guesser, "victim" + std::to_string(i), "wrong" + std::to_string(g) + "xx");
            hashed += code == 3;
            refused += code == 14;
        }
    EXPECT_EQ(hashed, 6);
    EXPECT_EQ(refused, 6);
    // Against one account from many addresses: its budget, then a refusal even with the password.
    hashed = 0;
    for (int a = 3; a < 9; ++a) {
        Player& p = connectFrom("127.0.0." + std::to_string(a));
        hashed += login(p, "victim3", "wrongpass") == 3;
        hashed += login(p, "victim3", "wrongpass2") == 3;
    }
    EXPECT_EQ(hashed, 8 - 0);
    Player& owner = connectFrom("127.0.0.20");
    EXPECT_EQ(login(owner, "victim3"), 14);
    EXPECT_EQ(login(owner, "victim0"), 0);   // a success takes its own attempt back
}

// A ban written by the operator command, in another process, drops the player online.
TEST_F(ServiceTest, AnOperatorBanReachesAPlayerOnline) {
    startServer();
    Player& a = online("alice");
    Player& b = online("bobby");
    op([](auto& s) { return gd::server::ops::ban(s, "alice", 2, "cheating"); });
    EXPECT_TRUE(until([&] { return a.count(Kind::ConnectionLost) == 1 && server->stats().online == 1; }));
    settle();
    EXPECT_TRUE(b.client.isLoggedIn());
    Player& again = connect();
    EXPECT_EQ(login(again, "alice"), 7);
    auto text = nlohmann::json::parse(again.last(Kind::LoginFinished)->text, nullptr, false);
    ASSERT_TRUE(text.is_object());
    EXPECT_TRUE(text["days_left"].is_number());
    EXPECT_NEAR(text["days_left"].get<double>(), 2, 0.01);
}

TEST_F(ServiceTest, BanDaysMustBeFinitePositiveAndBounded) {
    startServer();
    user("alice");
    for (double days : {0.0, -1.0, 36500.5, 1e305, std::numeric_limits<double>::infinity(), std::nan("")})
        op([&](auto& s) { return gd::server::ops::ban(s, "alice", days, "x").empty() ? "accepted" : ""; });
    op([](auto& s) { return gd::server::ops::ban(s, "alice", 36500, "x"); });
    Player& p = connect();
    EXPECT_EQ(login(p, "alice"), 7);
    auto text = nlohmann::json::parse(p.last(Kind::LoginFinished)->text, nullptr, false);
    ASSERT_TRUE(text.is_object());
    EXPECT_TRUE(text["days_left"].is_number());
}

// A resume and logout loop keeps a few live tokens per account, and expired ones go.
TEST_F(ServiceTest, ResumeTokensAreFewPerAccountAndExpiredOnesDeleted) {
    cfg.maxTokensPerAccount = 3;
    startServer();
    op([](auto& s) {
        s.addToken(999, "stale", 1.0, 1.0, 3);   // long expired
        return std::string();
    });
    op([](auto& s) {
        s.addToken(999, "stale2", 5.0, 1.0, 3);
        return std::string();
    });
    Player& a = online("alice");
    for (int i = 0; i < 8; ++i) {
        a.client.disconnect();
        a.client.connect(url());
        ASSERT_TRUE(until([&] { return a.client.isConnected(); }));
        ASSERT_EQ(login(a, "alice", ""), 0) << i;
    }
    EXPECT_EQ(countRows(db, "SELECT COUNT(*) FROM tokens"), 3);
}

// A socket that never says hello and never reads gives its place back within a second
// of the hello deadline, not after the close handshake's own long timeout.
TEST_F(ServiceTest, ASilentSocketLeavesAtTheHelloDeadline) {
    cfg.helloTimeoutSeconds = 1;
    cfg.maxConnectionsPerAddress = 4;
    startServer();
    net::io_context ioc;
    std::vector<std::unique_ptr<Ws>> silent;
    for (int i = 0; i < 4; ++i) silent.push_back(bare(ioc, server->port(), false));
    ASSERT_TRUE(until([&] { return server->stats().sockets == 4; }));
    // The old close waited some 30 s for the peer's close frame.
    EXPECT_TRUE(until([&] { return server->stats().sockets == 0; }, 12));
    Player& p = connect();
    EXPECT_TRUE(p.client.isConnected());
}

TEST_F(ServiceTest, AnUpgradeNeedsTheBase64OfSixteenBytes) {
    startServer();
    struct Case {
        const char* key;
        bool ok;
    } cases[] = {{"YWJj", false}, {"dGhlIHNhbXBsZSBub25jZQ==", true}, {"dGhlIHNhbXBsZSBub25jZR==", false},
                 {"dGhlIHNhbXBsZSBub25j*Q==", false}, {"dGhlIHNhbXBsZSBub25jZQ", false}};
    for (const auto& c : cases) {
        net::io_context ioc;
        net::ip::tcp::socket s(ioc);
        s.connect({net::ip::make_address("127.0.0.1"), server->port()});
        std::string req = std::string("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n") +
                          "Sec-WebSocket-Key: " + c.key + "\r\nSec-WebSocket-Version: 13\r\n\r\n";
        net::write(s, net::buffer(req));
        std::string head(12, '\0');
        boost::system::error_code ec;
        net::read(s, net::buffer(head), ec);
        EXPECT_EQ(head.substr(9, 3), c.ok ? "101" : "400") << c.key;
    }
}

// A session-wide value costs its sender its size times the session's other members.
TEST_F(ServiceTest, SessionWideSetsAndBroadcastsHaveAByteBudget) {
    cfg.fanoutBytesPerSecond = 2000;
    cfg.fanoutBurstBytes = 20000;
    cfg.rates.set = {1000, 1000};
    startServer();
    std::vector<Player*> ps;
    for (int i = 0; i < 5; ++i) {
        ps.push_back(&online("member" + std::to_string(i)));
        enterOverworld(*ps.back());
    }
    Player& loud = *ps[0];
    // About 280 bytes times four others a set: the burst lets some 18 through, then two a second.
    for (int i = 0; i < 100; ++i)
        loud.client.sendRaw(R"({"t":"set","vals":{"tag":")" + std::to_string(i) + std::string(200, 'x') + R"("}})");
    settle();
    int refused = 0;
    for (const auto& [code, text] : loud.client.errors()) refused += code == "rate" && text == "too many bytes for the others";
    EXPECT_GE(refused, 30);
    // A broadcast peer message pays the same way.
    for (int i = 0; i < 60; ++i) loud.client.p2pSend(3, gd::service::kBroadcast, {Val{std::string(500, 'y')}});
    settle();
    EXPECT_LT(ps[1]->count(Kind::PeerMessage), 30);
}

}  // namespace
