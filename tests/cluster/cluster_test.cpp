// Two nodes of one installation on loopback: one PostgreSQL, one nats-server, and players
// spread over both nodes, each node a real server in this process.
#include <gtest/gtest.h>
#include <pqxx/pqxx>

#include "nats_client.h"
#include "service_fixture.h"
#include "storage_url.h"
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
    Server& node(const std::string& name) {
        auto c = cfg;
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
    Player& connect(Server& s) {
        players.push_back(std::make_unique<Player>());
        Player& p = *players.back();
        p.client.setVersion(160);
        p.client.connect("ws://127.0.0.1:" + std::to_string(s.port()));
        EXPECT_TRUE(until([&] { return p.client.isConnected(); }));
        return p;
    }
    int login(Player& p, const std::string& name) {
        std::size_t before = p.heard.size();
        p.client.setLoginUsername(name);
        p.client.setLoginPassword("secret99");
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
