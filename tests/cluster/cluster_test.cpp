// Two nodes of one installation on loopback: one PostgreSQL, one nats-server, and players
// spread over both nodes, each node a real server in this process.
#include <gtest/gtest.h>
#include <pqxx/pqxx>

#include <map>
#include <set>

#include <sys/socket.h>
#include <sys/time.h>
#include <netinet/in.h>

#include "nats_client.h"
#include "proxy_protocol.h"
#include "service_fixture.h"
#include "storage_url.h"
#include "tests/support/haproxy.h"
#include "tests/support/nats_server.h"
#include "tests/support/pg_server.h"

namespace gd::test {
namespace {

PgServer* gPg = nullptr;
NatsServer* gNats = nullptr;
std::string gSkip;

class ClusterEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        pg_ = std::make_unique<PgServer>();
        nats_ = std::make_unique<NatsServer>();
        gSkip = pg_->start();
        if (gSkip.empty()) gSkip = nats_->start();
        if (gSkip.empty()) gPg = pg_.get(), gNats = nats_.get();
        else std::cerr << "cluster cases skipped: " << gSkip << "\n";
    }
    void TearDown() override {
        gPg = nullptr, gNats = nullptr;
        nats_.reset();
        pg_.reset();
    }

private:
    std::unique_ptr<PgServer> pg_;
    std::unique_ptr<NatsServer> nats_;
};
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new ClusterEnvironment);

class ClusterTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!gPg) GTEST_SKIP() << gSkip;
        static int n = 0;
        std::string name = "gd_cluster_" + std::to_string(::getpid()) + "_" + std::to_string(++n);
        {
            pqxx::connection c(gPg->conninfo("postgres"));
            pqxx::nontransaction t(c);
            t.exec("CREATE DATABASE " + name);
        }
        database = gPg->url(name);
        cfg = testConfig();
        cfg.cluster = gNats->url();
        cfg.clusterCredentials = gNats->credentials();
        cfg.clusterName = "t" + std::to_string(n);   // each case its own subjects
        storage = server::openStorage(database);
        server::ops::init(*storage);
    }
    void TearDown() override {
        players.clear();
        nodes.clear();
    }
    Server& node(const std::string& name, std::function<void(ServerConfig&)> tune = {}) {
        auto c = cfg;
        if (tune) tune(c);
        c.nodeName = name;
        nodes.push_back(std::make_unique<Server>());
        nodes.back()->start("127.0.0.1", 0, server::openStorage(database), c,
                            server::openPgDirectory(server::parsePostgresUrl(database), "", name));
        return *nodes.back();
    }
    void user(const std::string& name, std::int64_t admin = 0) {
        ASSERT_EQ(server::ops::createUser(*storage, name, "secret99", "", cfg.hashCost), "");
        if (admin) {
            ASSERT_EQ(server::ops::setAdmin(*storage, name, admin), "");
        }
    }
    Player& connect(Server& s) { return connectTo(s.port()); }
    Player& connectTo(int port, const std::string& from = "", bool expectConnected = true) {
        Client::Options o;
        o.localAddress = from;
        players.push_back(std::make_unique<Player>(o));
        Player& p = *players.back();
        p.client.setVersion(160);
        p.client.connect("ws://127.0.0.1:" + std::to_string(port));
        if (expectConnected) {
            EXPECT_TRUE(until([&] { return p.client.isConnected(); }));
        }
        return p;
    }
    int login(Player& p, const std::string& name, const std::string& password = "secret99") {
        std::size_t before = p.heard.size();
        p.client.setLoginUsername(name);
        p.client.setLoginPassword(password);
        p.client.login();
        int code = -100;
        until([&] {
            for (std::size_t i = before; i < p.heard.size(); ++i)
                if (p.heard[i].kind == Kind::LoginFinished) return code = p.heard[i].code, true;
            return false;
        });
        return code;
    }
    Player& online(Server& s, const std::string& name, std::int64_t admin = 0) {
        user(name, admin);
        Player& p = connect(s);
        EXPECT_EQ(login(p, name), 0);
        return p;
    }
    bool until(const std::function<bool()>& cond, double seconds = 10) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            for (auto& p : players) p->step();
            if (cond()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    // Time for anything still on its way between the nodes (used before asserting absence).
    void settle() { until([] { return false; }, 0.3); }
    std::uint64_t dropped() {
        std::uint64_t n = 0;
        for (auto& s : nodes) n += s->stats().busDropped;
        return n;
    }

    std::string database;
    ServerConfig cfg;
    std::unique_ptr<server::Storage> storage;
    std::vector<std::unique_ptr<Server>> nodes;
    std::vector<std::unique_ptr<Player>> players;
};

TEST_F(ClusterTest, ChatAndPeerMessagesReachThePlayersOfTheOtherNode) {
    Server& a = node("a");
    Server& b = node("b");
    Player& alice = online(a, "alice");
    Player& bobby = online(b, "bobby");
    Player& carol = online(b, "carol");

    alice.client.chatSendNow("hola", 65535);
    ASSERT_TRUE(until([&] { return bobby.client.chatLog().size() == 1 && carol.client.chatLog().size() == 1; }));
    EXPECT_EQ(bobby.client.chatLog().back().name, "alice");
    EXPECT_EQ(bobby.client.chatLog().back().text, "hola");
    EXPECT_EQ(bobby.client.chatLog().back().colour, 65535);
    EXPECT_EQ(alice.client.chatLog().size(), 1u);   // once, though the bus echoes nothing back

    bobby.client.chatSendNow("a badword here", 0);   // refused on the node it was said on
    ASSERT_TRUE(until([&] { return !bobby.client.errors().empty() && bobby.client.errors().back().first == "forbidden"; }));

    // To one player on the other node, the sender set by the sender's node.
    bobby.client.p2pSend(41, alice.client.selfId(), {Val{1.0}, Val{std::string("x")}});
    ASSERT_TRUE(until([&] { return alice.count(Kind::PeerMessage) == 1; }));
    EXPECT_EQ(alice.last(Kind::PeerMessage)->sender, bobby.client.selfId());
    EXPECT_EQ(alice.last(Kind::PeerMessage)->message, 41);
    EXPECT_EQ(alice.last(Kind::PeerMessage)->args, (std::vector<Val>{Val{1.0}, Val{std::string("x")}}));

    // To everyone, on both nodes.
    alice.client.p2pSend(42, service::kBroadcast, {});
    ASSERT_TRUE(until([&] { return bobby.count(Kind::PeerMessage) == 1 && carol.count(Kind::PeerMessage) == 1; }));
    EXPECT_EQ(carol.last(Kind::PeerMessage)->sender, alice.client.selfId());
    settle();
    EXPECT_EQ(alice.client.chatLog().size(), 1u);   // the refused line went nowhere
    EXPECT_EQ(carol.count(Kind::PeerMessage), 1);   // nothing twice
    EXPECT_EQ(alice.count(Kind::PeerMessage), 2);   // her own broadcast, from her own node
}

TEST_F(ClusterTest, ABanOnOneNodeDropsThePlayerOnTheOtherAndHoldsOnEveryNode) {
    Server& a = node("a");
    Server& b = node("b");
    Player& admin = online(a, "admin", 1);
    Player& bobby = online(b, "bobby");
    auto target = bobby.client.selfId();
    admin.client.ban(target, "spam", 2);
    ASSERT_TRUE(until([&] { return !bobby.client.isConnected(); }, 5));
    Player& again = connect(a);
    EXPECT_EQ(login(again, "bobby"), 7);

    // The operator command on the shared database reaches a player on any node.
    Player& carol = online(a, "carol");
    ASSERT_EQ(server::ops::ban(*storage, "carol", 1, "from the operator"), "");
    EXPECT_TRUE(until([&] { return !carol.client.isConnected(); }, 5));
}

TEST_F(ClusterTest, AnAccountIsLoggedInOnceAcrossTheNodes) {
    Server& a = node("a");
    Server& b = node("b");
    Player& first = online(a, "alice");
    Player& second = connect(b);
    EXPECT_EQ(login(second, "alice"), 5);
    first.client.logout();
    EXPECT_TRUE(until([&] { return a.stats().online == 0; }));
    EXPECT_EQ(login(second, "alice"), 0);

    // A second node of the same name refuses to start while the first lives.
    Server twin;
    try {
        twin.start("127.0.0.1", 0, server::openStorage(database), cfg,
                   server::openPgDirectory(server::parsePostgresUrl(database), "", "a"));
        ADD_FAILURE() << "a second node a started";
    } catch (const std::exception& ex) {
        EXPECT_NE(std::string(ex.what()).find("--node-name"), std::string::npos) << ex.what();
    }
}

TEST_F(ClusterTest, FailedLoginsSpreadOverTheNodesLockOutAsOnOne) {
    auto tune = [](ServerConfig& c) { c.loginFailuresPerMinute = 10; };
    Server* n[] = {&node("a", tune), &node("b", tune), &node("c", tune)};
    user("alice");
    Player* p[] = {&connectTo(n[0]->port()), &connectTo(n[1]->port()), &connectTo(n[2]->port())};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(login(*p[i % 3], "alice", "wrong-guess"), 3) << i;
    for (auto* player : p) EXPECT_EQ(login(*player, "alice"), 14);   // even with the right password
    Player& elsewhere = connectTo(n[1]->port(), "127.0.0.9");
    EXPECT_EQ(login(elsewhere, "alice"), 0);   // the lock-out is the guesser's own
}

TEST_F(ClusterTest, RegistrationsFromOneAddressSpreadOverTheNodesStopAtItsCount) {
    auto tune = [](ServerConfig& c) { c.maxAccountsPerAddress = 3; };
    Server* n[] = {&node("a", tune), &node("b", tune), &node("c", tune)};
    std::vector<Player*> burst;
    for (int i = 0; i < 9; ++i) burst.push_back(&connectTo(n[i % 3]->port(), "127.0.0.7"));
    for (std::size_t i = 0; i < burst.size(); ++i) {
        std::string name = "newbie" + std::to_string(i), email = name;
        email += "@example.org";
        burst[i]->client.registerAccount(name, email, "a-good-pass7", "a-good-pass7");
    }
    ASSERT_TRUE(until([&] {
        for (auto* p : burst)
            if (!p->count(Kind::RegisterFinished)) return false;
        return true;
    }));
    int made = 0, refused = 0;
    for (auto* p : burst) {
        int code = p->last(Kind::RegisterFinished)->code;
        made += code == service::register_code::Ok;
        refused += code == service::register_code::TooManyPerAddress;
    }
    EXPECT_EQ(made, 3);
    EXPECT_EQ(refused, 6);
    Player& other = connectTo(n[1]->port(), "127.0.0.8");
    other.client.registerAccount("another", "another@example.org", "a-good-pass7", "a-good-pass7");
    ASSERT_TRUE(until([&] { return other.count(Kind::RegisterFinished) == 1; }));
    EXPECT_EQ(other.last(Kind::RegisterFinished)->code, service::register_code::Ok);
}

// The rows of a node that went quiet (killed, or stopped for longer than 5 s), written as
// that node would have left them.
TEST_F(ClusterTest, AQuietNodesPlayersAreTakenOverAndItLetsGoWhenBack) {
    Server& a = node("a");
    user("ghosted");
    user("held");
    {
        pqxx::connection c(gPg->conninfo(server::parsePostgresUrl(database).database));
        pqxx::work t(c);
        t.exec("INSERT INTO nodes VALUES('quiet', now() - interval '6 seconds', 1), ('busy', now(), 1)");
        t.exec_params("INSERT INTO presence(account,node,epoch) VALUES($1,'quiet',1), ($2,'busy',1)",
                      storage->accountByName("ghosted")->id, storage->accountByName("held")->id);
        t.commit();
    }
    Player& p = connect(a);
    EXPECT_EQ(login(p, "held"), 5);   // its node is live
    EXPECT_EQ(login(p, "ghosted"), 0);

    // Node a itself was away and another node took its player: a drops them at its next heartbeat.
    Player& alice = online(a, "alice");
    {
        pqxx::connection c(gPg->conninfo(server::parsePostgresUrl(database).database));
        pqxx::work t(c);
        t.exec_params("UPDATE presence SET node='busy' WHERE account=$1", alice.client.selfId());
        t.commit();
    }
    EXPECT_TRUE(until([&] { return !alice.client.isConnected(); }, 5));
    EXPECT_TRUE(p.client.isConnected());
}

// What a raw connection hears after sending `bytes`: empty when the node closed it.
std::string exchange(int port, const std::string& bytes) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval tv{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::string got;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size())) {
        char buf[4096];
        ssize_t n;
        while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) got.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return got;
}

std::string proxyHeader(const std::string& command, unsigned char family, const std::string& body) {
    std::string h("\x0D\x0A\x0D\x0A\x00\x0D\x0A\x51\x55\x49\x54\x0A", 12);
    h += command;
    h += static_cast<char>(family);
    h += static_cast<char>(body.size() >> 8);
    h += static_cast<char>(body.size() & 0xFF);
    return h + body;
}

TEST(ProxyProtocol, HeadersAreReadStrictly) {
    const std::string v4("\x0A\x01\x02\x03\x7F\x00\x00\x01\x1F\x40\x1B\xF8", 12);
    std::string v6(36, '\0');
    v6[15] = 1;   // ::1
    struct Case {
        std::string header;
        std::optional<std::string> address;   // nothing: refused
        bool local = false;
    } cases[] = {
        {proxyHeader("\x21", 0x11, v4), "10.1.2.3"},
        {proxyHeader("\x21", 0x21, v6), "::1"},
        {proxyHeader("\x21", 0x11, v4 + "\x04\x00\x01x"), "10.1.2.3"},   // with a TLV after the addresses
        {proxyHeader("\x20", 0x00, ""), "", true},                          // the balancer's own check
        {proxyHeader("\x21", 0x11, v4.substr(0, 8)), std::nullopt},         // addresses cut short
        {proxyHeader("\x22", 0x11, v4), std::nullopt},                      // unknown command
        {proxyHeader("\x11", 0x11, v4), std::nullopt},                      // version 1 bits
        {proxyHeader("\x21", 0x12, v4), std::nullopt},                      // UDP
        {proxyHeader("\x21", 0x31, v4), std::nullopt},                      // a UNIX socket
        {proxyHeader("\x21", 0x11, std::string(2000, 'x')), std::nullopt},  // longer than any we read
        {"GET / HTTP/1.1\r\nHost: x\r\n\r\n", std::nullopt},
    };
    for (const auto& c : cases) {
        auto* p = reinterpret_cast<const unsigned char*>(c.header.data());
        std::size_t len = c.header.size() >= 16 ? server::proxyHeaderLength(p) : 0;
        auto h = len == c.header.size() ? server::parseProxyHeader(p, len) : std::nullopt;
        EXPECT_EQ(h.has_value(), c.address.has_value()) << testing::PrintToString(c.header);
        if (h && c.address) {
            EXPECT_EQ(h->address, *c.address);
            EXPECT_EQ(h->local, c.local);
        }
    }
}

TEST_F(ClusterTest, BehindHaproxyANodeCountsTheClientsOwnAddress) {
    Server& a = node("a", [](ServerConfig& c) {
        c.trustedProxies = {"127.0.0.1"};
        c.maxConnectionsPerAddress = 2;
    });
    Haproxy lb;
    std::string why = lb.start({a.port()});
    if (!why.empty()) GTEST_SKIP() << why;
    user("alice");
    Player& first = connectTo(lb.port(), "127.0.0.5");
    EXPECT_EQ(login(first, "alice"), 0);   // the game's traffic passes the balancer untouched
    connectTo(lb.port(), "127.0.0.5");
    Player& third = connectTo(lb.port(), "127.0.0.5", false);
    // Were the balancer's own address counted, a fourth client from anywhere would be refused too.
    Player& other = connectTo(lb.port(), "127.0.0.6");
    EXPECT_TRUE(other.client.isConnected());
    until([&] { return third.count(Kind::ConnectionLost) > 0; }, 5);
    EXPECT_FALSE(third.client.isConnected());

    // The header only from a trusted address, and from there only with it.
    const std::string get = "GET /register HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    const std::string v4("\x0A\x01\x02\x03\x7F\x00\x00\x01\x1F\x40\x1B\xF8", 12);
    EXPECT_NE(exchange(a.port(), proxyHeader("\x21", 0x11, v4) + get).find("200 OK"), std::string::npos);
    EXPECT_EQ(exchange(a.port(), get), "");
    Server& b = node("b");
    EXPECT_NE(exchange(b.port(), get).find("200 OK"), std::string::npos);
    EXPECT_EQ(exchange(b.port(), proxyHeader("\x21", 0x11, v4) + get).find("200 OK"), std::string::npos);
}

// PostgreSQL restarted under a node: a write answered ok is stored, one refused is not, the
// node serves on, and logins work again once the database is back.
TEST_F(ClusterTest, ARestartOfTheDatabaseRefusesWhatItCannotSaveAndThenServesAgain) {
    Server& a = node("a");
    Player& alice = online(a, "alice");
    user("bobby");
    ASSERT_TRUE(gPg->restart());
    std::map<std::string, bool> saved;   // key -> answered ok
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end && (saved.empty() || !std::prev(saved.end())->second)) {
        std::string key = "w" + std::to_string(100 + saved.size());
        alice.client.playerStoreWrite("s", key, Val{1.0});
        ASSERT_TRUE(until([&] { return alice.client.unsavedWrites() == 0; }));
        saved[key] = alice.client.playerStoreExists("s", key);   // a refused write leaves the cache
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(std::prev(saved.end())->second) << "no write was saved after the restart";
    Player& bobby = connect(a);
    int code = -1;
    EXPECT_TRUE(until([&] { return (code = login(bobby, "bobby")) == 0; }, 5)) << code;
    EXPECT_TRUE(alice.client.isConnected());
    std::set<std::string> stored;
    for (auto& e : server::openStorage(database)->playerStore(alice.client.selfId())) stored.insert(e.key);
    for (const auto& [key, ok] : saved) EXPECT_EQ(stored.count(key), ok ? 1u : 0u) << key;
}

TEST_F(ClusterTest, MalformedMessagesOnClusterSubjectsAreDroppedAndCounted) {
    node("a");
    Player& alice = online(*nodes[0], "alice");
    server::NatsOptions o;
    o.servers = server::parseNatsUrls(gNats->url());
    server::readNatsCredentials(gNats->credentials(), o);
    server::NatsClient forger(o);
    forger.start();
    std::string prefix = "gd." + cfg.clusterName + ".";
    forger.publish(prefix + "chat", "{not json");
    forger.publish(prefix + "chat", R"({"type":"chat","from":"me"})");
    forger.publish(prefix + "p2p.all", "[]");
    forger.publish(prefix + "kick", R"({"account":"all"})");
    forger.publish(prefix + "player." + std::to_string(alice.client.selfId()), "\x01\x02");
    forger.publish(prefix + "drop", "{}");
    ASSERT_TRUE(until([&] { return dropped() == 6; }));
    settle();
    EXPECT_TRUE(alice.client.chatLog().empty());
    EXPECT_EQ(alice.count(Kind::PeerMessage), 0);
    EXPECT_TRUE(alice.client.isConnected());
}

TEST_F(ClusterTest, BadClusterSettingsEndTheNodeWithAMessageAndNoSecret) {
    fs::path wrong = fs::temp_directory_path() / ("gd_wrong_creds_" + std::to_string(::getpid()));
    { std::ofstream(wrong) << NatsServer::kUser << "\nnot-the-password-9\n"; }
    struct Case {
        std::string cluster, credentials, expect;
    } cases[] = {
        {gNats->url(), wrong.string(), "Authorization Violation"},
        {gNats->url(), "", "Authorization Violation"},
        {"nats://127.0.0.1:" + std::to_string(PgServer::freePort()), gNats->credentials(), "cannot reach"},
        {"http://127.0.0.1:4222", gNats->credentials(), "--cluster"},
        {"nats://gdnode:node-secret-7160@127.0.0.1:4222", "", "never read from the URL"},
        {"nats://127.0.0.1:70000", gNats->credentials(), "port"},
    };
    for (const auto& c : cases) {
        auto config = cfg;
        config.cluster = c.cluster;
        config.clusterCredentials = c.credentials;
        Server s;
        try {
            s.start("127.0.0.1", 0, server::openStorage(database), config);
            ADD_FAILURE() << c.cluster << " was taken";
        } catch (const std::exception& ex) {
            std::string what = ex.what();
            EXPECT_NE(what.find(c.expect), std::string::npos) << what;
            EXPECT_NE(what.find("--cluster"), std::string::npos) << what;
            EXPECT_EQ(what.find("not-the-password-9"), std::string::npos) << what;
            EXPECT_EQ(what.find(NatsServer::kPassword), std::string::npos) << what;
        }
    }
    fs::remove(wrong);
}

}  // namespace
}  // namespace gd::test
