// The real server on loopback with several clients in one process.
#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>

#include "service_fixture.h"

namespace {

using namespace gd::test;

TEST_F(ServiceTest, LoginResultCodes) {
    // Set before the server starts, since `startServer` hands the settings over. Two places let
    // the last login on a connection below find the server full.
    cfg.maxPlayers = 2;
    startServer();
    user("alice");
    user("bobby");
    user("carol");
    user("banned1");
    // The login comes a little later than the ban, so the days left are compared within 0.01,
    // about 14 minutes.
    op([](auto& s) { return gd::server::ops::ban(s, "banned1", 2.6, "griefing"); });

    Player& p = connect();
    // One connection serves all the refusals, as a failed login leaves it open for the next try.
    // Here 2 is an unknown name, 1 an empty password, 3 a wrong one and 11 a name of 80
    // characters.
    EXPECT_EQ(login(p, "nobody1"), 2);
    EXPECT_EQ(login(p, "alice", ""), 1);
    EXPECT_EQ(login(p, "alice", "wrongpass"), 3);
    EXPECT_EQ(login(p, std::string(80, 'a')), 11);

    EXPECT_EQ(login(p, "banned1"), 7);
    auto ban = nlohmann::json::parse(p.last(Kind::LoginFinished)->text);
    EXPECT_EQ(ban["reason"], "griefing");
    EXPECT_NEAR(ban["days_left"].get<double>(), 2.6, 0.01);

    EXPECT_EQ(login(p, "ALICE"), 0);   // names are case-insensitive
    EXPECT_EQ(p.client.selfName(), "alice");
    EXPECT_GT(p.client.selfId(), 0);
    EXPECT_EQ(p.client.loginCount(), 1);
    // 6 is for a client that is logged in already; the same account asked for from a second client
    // gives 5.
    EXPECT_EQ(login(p, "alice"), 6);

    Player& q = connect();
    EXPECT_EQ(login(q, "alice"), 5);
    // The refusal before this took no place, so bobby still fits as the second player and carol is
    // the third.
    EXPECT_EQ(login(q, "bobby"), 0);
    Player& r = connect();
    EXPECT_EQ(login(r, "carol"), 4);   // two players at most

    // This client is not among the fixture's players, so the test steps it by hand. Without a
    // connection the login still ends in a notification, code 13, at the first step.
    Client offline;
    offline.login();
    auto n = offline.step();
    ASSERT_EQ(n.size(), 1u);
    EXPECT_EQ(n[0].code, 13);
}

TEST_F(ServiceTest, LoginAttemptsAndVersionLimits) {
    cfg.loginFailuresPerMinute = 3;
    // `connect` reports version 160, one below this minimum, so even the right password gets 15.
    cfg.minClientVersion = 161;
    startServer();
    user("alice");
    Player& p = connect();
    EXPECT_EQ(login(p, "alice"), 15);
    // The running server was started with the old settings, so a new one takes over on the same
    // database file, where alice still exists. `p` must not be used once the players are cleared.
    cfg.minClientVersion = 0;
    server.reset();
    players.clear();
    startServer();
    Player& q = connect();
    // Three wrong passwords use up the allowance of three a minute. The fourth try has the right
    // password and is still refused, so the limit wins over a correct login.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(login(q, "alice", "wrongpass"), 3);
    EXPECT_EQ(login(q, "alice"), 14);
}

TEST_F(ServiceTest, RegistrationRules) {
    cfg.maxAccountsPerAddress = 2;
    startServer();
    Player& p = connect();
    auto reg = [&](const std::string& name, const std::string& email, const std::string& pw, const std::string& pw2) {
        int before = p.count(Kind::RegisterFinished);
        p.client.registerAccount(name, email, pw, pw2);
        until([&] { return p.count(Kind::RegisterFinished) > before; });
        return p.last(Kind::RegisterFinished)->code;
    };
    struct Case {
        const char *name, *email, *pw, *pw2;
        int code;
    } cases[] = {
        {"abc", "a@b.io", "goodpass1", "goodpass1", 6},
        {"bad name", "a@b.io", "goodpass1", "goodpass1", 8},
        {"alice", "not-an-email", "goodpass1", "goodpass1", 3},
        {"alice", "a@b.io", "short", "short", 7},
        {"alice", "a@b.io", "goodpass1", "goodpass2", 2},
        {"alice", "a@b.io", "password", "password", 10},
        {"alice", "a@b.io", "goodpass1", "goodpass1", 1},
        {"ALICE", "c@d.io", "goodpass1", "goodpass1", 4},
        {"bobby", "A@B.io", "goodpass1", "goodpass1", 5},
        {"bobby", "b@b.io", "goodpass1", "goodpass1", 1},
        {"carol", "c@b.io", "goodpass1", "goodpass1", 9},
    };
    for (const auto& c : cases) EXPECT_EQ(reg(c.name, c.email, c.pw, c.pw2), c.code) << c.name << " " << c.email;
    EXPECT_EQ(p.client.accountExists("alice"), 1);
    EXPECT_EQ(login(p, "alice", "goodpass1"), 0);
}

TEST_F(ServiceTest, RegistrationPageOverHttp) {
    startServer();
    namespace http = boost::beast::http;
    // Each request opens its own connection to the port the game clients use, so plain HTTP and
    // websockets share one listener. The calls block, which works because the server runs without
    // being stepped by the test.
    auto fetch = [&](http::verb verb, const std::string& body) {
        boost::asio::io_context ioc;
        boost::beast::tcp_stream stream(ioc);
        stream.connect({boost::asio::ip::make_address("127.0.0.1"), server->port()});
        http::request<http::string_body> req(verb, "/register", 11);
        req.set(http::field::host, "127.0.0.1");
        req.set(http::field::content_type, "application/x-www-form-urlencoded");
        req.body() = body;
        // Sets Content-Length from the body, so it must come after the body is assigned.
        req.prepare_payload();
        http::write(stream, req);
        boost::beast::flat_buffer buf;
        http::response<http::string_body> res;
        http::read(stream, buf, res);
        return res;
    };
    auto form = fetch(http::verb::get, "");
    EXPECT_EQ(form.result(), http::status::ok);
    EXPECT_NE(form.body().find("<form"), std::string::npos);
    auto bad = fetch(http::verb::post, "name=web%3Cuser%3E&email=w%40x.io&password=goodpass1&password2=goodpass1");
    EXPECT_EQ(bad.body().find("<user>"), std::string::npos);   // nothing typed comes back unescaped
    auto ok = fetch(http::verb::post, "name=webuser&email=w%40x.io&password=goodpass1&password2=goodpass1");
    EXPECT_NE(ok.body().find("class=\"ok\""), std::string::npos);
    Player& p = connect();
    EXPECT_EQ(login(p, "webuser", "goodpass1"), 0);
}

TEST_F(ServiceTest, SessionsAndSessionChangeHook) {
    startServer();
    Player& a = online("alice");
    Player& b = online("bobby");
    enterOverworld(a);
    enterOverworld(b);
    // Both asked to create an overworld session, yet they must land in one shared session with the
    // same id.
    std::int64_t world = a.client.sessionCurrent();
    EXPECT_EQ(b.client.sessionCurrent(), world);
    EXPECT_EQ(a.client.sessionType(world), 1);
    ASSERT_TRUE(until([&] { return a.client.otherFindByName("BOBBY") == b.client.selfId(); }));

    // Joining the current session does nothing.
    int changes = a.count(Kind::SessionChange);
    a.client.sessionJoin(world);
    // Absence cannot be waited for, so a full round trip passes before the counter is compared
    // with its old value.
    settle();
    EXPECT_EQ(a.count(Kind::SessionChange), changes);

    a.client.sessionCreate(2);
    ASSERT_TRUE(until([&] { return a.count(Kind::SessionChange) > changes; }));
    std::int64_t duel = a.client.sessionCurrent();
    EXPECT_NE(duel, world);
    EXPECT_EQ(a.client.otherCount(), 0);
    // bobby learns of the new session without being in it, while alice drops out of his list of
    // others, which covers his own session alone.
    ASSERT_TRUE(until([&] { return b.client.sessionType(duel) == 2 && b.client.otherCount() == 0; }));
    EXPECT_EQ(b.client.otherFindByName("alice"), -1);

    b.client.sessionJoin(duel);
    ASSERT_TRUE(until([&] { return a.client.otherCount() == 1 && b.client.otherCount() == 1; }));
    EXPECT_EQ(a.client.otherFind(0), b.client.selfId());

    // The empty duel session goes away.
    a.client.sessionJoin(world);
    b.client.sessionJoin(world);
    // The id of a session that has ended reads as type -1, and the count falls back to the
    // overworld alone.
    ASSERT_TRUE(until([&] { return a.client.sessionType(duel) == -1 && a.client.sessionCount() == 1; }));
    EXPECT_EQ(a.client.sessionId(0), world);
}

TEST_F(ServiceTest, SyncedValuesFanOutByRoomAndLateJoin) {
    startServer();
    Player& a = online("alice");
    Player& b = online("bobby");
    Player& c = online("carol");
    for (Player* p : {&a, &b, &c}) enterOverworld(*p);
    // alice and bobby share room 5 and carol is in 6. The room value itself crosses rooms, as
    // Level and pvpStatusFight do below, while x stays within the room.
    a.client.selfSet("room", 5.0);
    b.client.selfSet("room", 5.0);
    c.client.selfSet("room", 6.0);
    auto ia = a.client.selfId();
    ASSERT_TRUE(until([&] { return c.client.otherGetReal(ia, "room") == 5 && a.client.otherGetReal(c.client.selfId(), "room") == 6; }));

    a.client.selfSet("x", 10.0);
    a.client.selfSet("Level", 7.0);
    a.client.selfSet("pvpStatusFight", "bobby");
    ASSERT_TRUE(until([&] { return b.client.otherGetReal(ia, "x") == 10 && c.client.otherGetReal(ia, "Level") == 7; }));
    EXPECT_EQ(c.client.otherGetString(ia, "pvpStatusFight"), "bobby");
    // Without this round trip the check on carol's x could pass just because the frame was late.
    settle();
    EXPECT_EQ(c.client.otherGetReal(ia, "x"), 0);   // another room: no position traffic
    EXPECT_EQ(b.client.otherGetString(ia, "name"), "alice");
    // A name that was never set reads as the number 0. Reading with the wrong type does not
    // convert: the number in Level gives an empty string, and the text in pvpStatusFight gives 0.
    EXPECT_EQ(b.client.otherGet(ia, "never"), Val{0.0});
    EXPECT_EQ(b.client.otherGetString(ia, "Level"), "");
    EXPECT_EQ(b.client.otherGetReal(ia, "pvpStatusFight"), 0);

    // Entering the room brings the mover's position to the room and the room's to the mover.
    b.client.selfSet("x", 33.0);
    // alice changes her room and does not set x again, so the 10 that reaches carol is the value
    // from room 5.
    a.client.selfSet("room", 6.0);
    ASSERT_TRUE(until([&] { return c.client.otherGetReal(ia, "x") == 10; }));
    c.client.selfSet("y", 44.0);
    ASSERT_TRUE(until([&] { return a.client.otherGetReal(c.client.selfId(), "y") == 44; }));

    // Only changes go out.
    a.step();
    auto sent = a.client.valueFramesSent();
    // Both values equal what was sent last, so the step sends no frame. After that x goes from 10
    // to 11 and makes exactly one.
    a.client.selfSet("Level", 7.0);
    a.client.selfSet("x", 10.0);
    a.step();
    EXPECT_EQ(a.client.valueFramesSent(), sent);
    a.client.selfSet("x", 11.0);
    a.step();
    EXPECT_EQ(a.client.valueFramesSent(), sent + 1);

    // A late joiner sees everyone's current values at once; positions only of its room.
    Player& d = online("dave1");
    // The room is set before the session is entered, because it decides whose positions the
    // newcomer gets.
    d.client.selfSet("room", 6.0);
    d.step();
    enterOverworld(d);
    // There is no further wait here: the three others and their values must be present as soon as
    // the session change has been heard.
    EXPECT_EQ(d.client.otherCount(), 3);
    EXPECT_EQ(d.client.otherGetReal(ia, "Level"), 7);
    EXPECT_EQ(d.client.otherGetReal(ia, "room"), 6);
    // The room's positions follow the session reply in a frame of their own; alice sends
    // nothing more, so this is her stored position reaching the newcomer.
    EXPECT_TRUE(until([&] { return d.client.otherGetReal(ia, "x") == 11; }));
    EXPECT_EQ(a.client.valueFramesSent(), sent + 1);
}

TEST_F(ServiceTest, PeerMessages) {
    startServer();
    Player& a = online("alice");
    Player& b = online("bobby");
    Player& c = online("carol");
    for (Player* p : {&a, &b, &c}) enterOverworld(*p);
    auto ia = a.client.selfId(), ib = b.client.selfId();

    // Each message carries its index as a number and as text, so the loop below checks order and
    // content and not just the total.
    for (int i = 0; i < 20; ++i) a.client.p2pSend(14, ib, {static_cast<double>(i), "t" + std::to_string(i)});
    ASSERT_TRUE(until([&] { return b.count(Kind::PeerMessage) == 20; }));
    auto got = b.take(Kind::PeerMessage);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(got[i].sender, ia);
        EXPECT_EQ(got[i].message, 14);
        ASSERT_EQ(got[i].args.size(), 2u);
        EXPECT_EQ(got[i].args[0], Val{static_cast<double>(i)});
        EXPECT_EQ(got[i].args[1], Val{"t" + std::to_string(i)});
    }

    // To oneself: never inside the sending call, once, later.
    a.client.p2pSend(102, ia, {});
    EXPECT_EQ(a.count(Kind::PeerMessage), 0);
    ASSERT_TRUE(until([&] { return a.count(Kind::PeerMessage) == 1; }));
    EXPECT_EQ(a.last(Kind::PeerMessage)->sender, ia);
    a.take(Kind::PeerMessage);

    // -2 reaches every logged-in player, the sender too, whatever their session.
    c.client.sessionCreate(2);
    // Until the reply comes, carol's current session is still the overworld of type 1, so reading
    // type 2 means the move is done.
    ASSERT_TRUE(until([&] { return c.client.sessionType(c.client.sessionCurrent()) == 2; }));
    b.client.p2pSend(1, gd::service::kBroadcast, {"hello#there", 3.0, 1.0, 2.0, 3.0, 4.0});
    ASSERT_TRUE(until([&] {
        return a.count(Kind::PeerMessage) == 1 && b.count(Kind::PeerMessage) == 1 && c.count(Kind::PeerMessage) == 1;
    }));
    EXPECT_EQ(c.last(Kind::PeerMessage)->sender, ib);
    EXPECT_EQ(c.last(Kind::PeerMessage)->args.size(), 6u);
    // Across sessions to one player.
    c.client.p2pSend(12, ia, {3.5});
    ASSERT_TRUE(until([&] { return a.count(Kind::PeerMessage) == 2; }));
    EXPECT_EQ(a.last(Kind::PeerMessage)->sender, c.client.selfId());

    // A forged sender is ignored: the server sets it.
    b.client.sendRaw(R"({"t":"p2p","msg":6,"to":)" + std::to_string(ia) + R"(,"from":999,"args":[]})");
    // The frame claims to come from 999, but alice must see bobby's id.
    ASSERT_TRUE(until([&] { return a.count(Kind::PeerMessage) == 3; }));
    EXPECT_EQ(a.last(Kind::PeerMessage)->sender, ib);
}

TEST_F(ServiceTest, RightsAreCheckedOnTheServer) {
    startServer();
    Player& admin = online("admin1", 8);
    Player& a = online("alice");
    Player& b = online("bobby");
    for (Player* p : {&admin, &a, &b}) enterOverworld(*p);
    EXPECT_EQ(admin.client.selfAdminRights(), 8);
    ASSERT_TRUE(until([&] { return a.client.otherAdminRights(admin.client.selfId()) == 8; }));
    EXPECT_EQ(admin.client.otherAdminRights(a.client.selfId()), 0);

    // The staff flag is the operator's: the write is refused and the cache goes back.
    a.client.playerStoreWrite("Basic Stat", "Team", 1.0);
    // A store write shows in the client's cache at once, before the server has judged it. The key
    // exists right after the call and goes away when the refusal comes in.
    EXPECT_TRUE(a.client.playerStoreExists("Basic Stat", "Team"));
    ASSERT_TRUE(until([&] { return !a.client.playerStoreExists("Basic Stat", "Team"); }));
    EXPECT_EQ(a.client.errors().back().first, "denied");
    // There is no client message that writes the game store.
    a.client.sendRaw(R"({"t":"game_store_write","id":900,"sec":"Information","key":"ZOV Version","val":999})");
    ASSERT_TRUE(until([&] { return a.client.errors().back().first == "unknown"; }));
    // "name" is the server's.
    a.client.sendRaw(R"({"t":"set","vals":{"name":"admin1"}})");
    settle();
    EXPECT_EQ(b.client.otherGetString(a.client.selfId(), "name"), "alice");

    // A player's ban of someone else does nothing; unban needs admin rights.
    a.client.ban(b.client.selfId(), "no reason", 5);
    ASSERT_TRUE(until([&] { return a.client.errors().back().first == "denied"; }));
    a.client.unban("alice");
    settle();
    EXPECT_EQ(a.client.errors().back().first, "denied");
    EXPECT_TRUE(b.client.isConnected());

    // An admin's ban drops the player and refuses the next login with code 7.
    admin.client.ban(b.client.selfId(), "spam", 3);
    ASSERT_TRUE(until([&] { return b.count(Kind::ConnectionLost) == 1; }));
    EXPECT_EQ(b.last(Kind::ConnectionLost)->text, "banned: spam (3 days)");
    ASSERT_TRUE(until([&] { return a.client.otherFindByName("bobby") == -1; }));
    // The ban closed bobby's connection, so the refused login needs a new client. That one stays
    // connected after code 7 and is used again once the ban is lifted.
    Player& b2 = connect();
    EXPECT_EQ(login(b2, "bobby"), 7);
    EXPECT_EQ(nlohmann::json::parse(b2.last(Kind::LoginFinished)->text)["reason"], "spam");
    // Lifting goes by name, where the ban goes by id. The round trip lets the server handle it
    // before bobby tries again.
    admin.client.unban("bobby");
    settle();
    EXPECT_EQ(login(b2, "bobby"), 0);

    // A self-ban (the forbidden-word rule) applies to one's own account.
    EXPECT_TRUE(a.client.isBadWord("you BADWORD!"));
    // The match ignores case and punctuation but needs the whole word: BADWORD! counts and
    // badwords does not.
    EXPECT_FALSE(a.client.isBadWord("badwords are fine"));
    // alice has no admin rights and needs none when the target is herself. The quotes in the
    // reason have to be escaped on their way into JSON.
    a.client.ban(a.client.selfId(), "using racial slurs \"x\"", 8);
    ASSERT_TRUE(until([&] { return a.count(Kind::ConnectionLost) == 1; }));
    Player& a2 = connect();
    EXPECT_EQ(login(a2, "alice"), 7);
}

TEST_F(ServiceTest, ChatGoesThroughTheFilter) {
    startServer();
    Player& a = online("alice");
    Player& b = online("bobby");
    // `chatSend` hands the line back as a ChatVerify notification, and `chatSendNow` is the call
    // that sends it. The two use different colours, so the 65535 bobby sees comes from the second.
    a.client.chatSend("hola", 16777215);
    ASSERT_TRUE(until([&] { return a.count(Kind::ChatVerify) == 1; }));
    EXPECT_TRUE(b.client.chatLog().empty());   // nothing goes out before the check
    a.client.chatSendNow(a.last(Kind::ChatVerify)->text, 65535);
    ASSERT_TRUE(until([&] { return b.client.chatLog().size() == 1 && a.client.chatLog().size() == 1; }));
    EXPECT_EQ(b.client.chatLog().back().name, "alice");
    EXPECT_EQ(b.client.chatLog().back().text, "hola");
    EXPECT_EQ(b.client.chatLog().back().colour, 65535);
    a.client.chatSendNow("a badword here", 0);
    ASSERT_TRUE(until([&] { return !a.client.errors().empty() && a.client.errors().back().first == "forbidden"; }));
    settle();
    EXPECT_EQ(b.client.chatLog().size(), 1u);

    // Chat floods are cut by the server's rate limit.
    for (int i = 0; i < 10; ++i) a.client.chatSendNow("linea " + std::to_string(i), 0);
    // bobby has one line already, so if all ten got through he would have 11. Anything less shows
    // that the limit dropped some; how many pass is left open.
    ASSERT_TRUE(until([&] { return a.client.errors().back().first == "rate"; }));
    settle();
    EXPECT_LT(b.client.chatLog().size(), 11u);
}

TEST_F(ServiceTest, StoresAndHighscoresSurviveRestart) {
    startServer();
    op([](auto& s) { return gd::server::ops::init(s); });
    // `op` expects the empty string that means success, so the call that has to fail for a missing
    // account is made directly.
    EXPECT_NE(gd::server::ops::setStaff(*gd::server::openSqlite(db), "nobody", true, "Basic Stat", "Team"), "");
    user("alice");
    op([](auto& s) { return gd::server::ops::setStaff(s, "alice", true, "Basic Stat", "Team"); });
    op([](auto& s) { return gd::server::ops::setGameStore(s, "Information", "ZOV Version", "161"); });
    server.reset();
    startServer();
    Player& a = connect();
    // The stored version 161 is above the client's 160, which makes the check 1. It was written as
    // text and reads back as a number.
    EXPECT_EQ(a.client.updateCheck(), 1);
    EXPECT_EQ(a.client.gameStoreRead("Information", "ZOV Version"), Val{161.0});
    ASSERT_EQ(login(a, "alice"), 0);
    EXPECT_EQ(a.client.playerStoreRead("Basic Stat", "Team"), Val{1.0});
    for (int list : {1860, 1861, 1900, 1901, 1902, 1903}) EXPECT_TRUE(a.client.highscoreListExists(list));
    EXPECT_FALSE(a.client.highscoreListExists(1999));

    a.client.playerStoreWrite("Stat", "Gold", 250.0);
    a.client.playerStoreWrite("Pos", "Place", "RUINS - Entrance");
    // Written and deleted in quick succession: the order must hold, or the item would be back
    // after the restart.
    a.client.playerStoreWrite("Player", "ItemName0", "old");
    a.client.playerStoreDelete("Player", "ItemName0");
    a.client.highscoreSet(1903, 250);
    EXPECT_EQ(a.client.playerStoreRead("Stat", "Gold"), Val{250.0});   // readable at once
    // Zero means the server has confirmed the writes, so the client can be dropped right after
    // without losing them.
    ASSERT_TRUE(until([&] { return a.client.unsavedWrites() == 0; }));
    players.clear();   // the client drops right after being told it was saved
    server.reset();

    startServer();
    Player& again = connect();
    ASSERT_EQ(login(again, "alice"), 0);
    EXPECT_EQ(again.client.playerStoreRead("Stat", "Gold"), Val{250.0});
    EXPECT_EQ(again.client.playerStoreRead("Pos", "Place"), Val{"RUINS - Entrance"});
    EXPECT_FALSE(again.client.playerStoreExists("Player", "ItemName0"));
    EXPECT_EQ(again.client.playerStoreRead("Never", "Set"), Val{0.0});
    auto storage = gd::server::openSqlite(db);
    EXPECT_EQ(storage->score(1903, again.client.selfId()), 250.0);
}

TEST_F(ServiceTest, ConnectionLostWhenTheServerDies) {
    startServer();
    Player& a = online("alice");
    server->stop();
    ASSERT_TRUE(until([&] { return a.count(Kind::ConnectionLost) == 1; }));
    EXPECT_FALSE(a.client.isConnected());
    EXPECT_FALSE(a.client.isLoggedIn());
    // With no client connected the probes are skipped. What remains is some more stepping, in
    // which a second ConnectionLost would show up.
    settle();
    EXPECT_EQ(a.count(Kind::ConnectionLost), 1);
}

TEST_F(ServiceTest, ConnectionLostWhenTheServerGoesSilent) {
    // A peer that completes the handshake and then never answers, like a dead network.
    boost::asio::io_context ioc;
    boost::asio::ip::tcp::acceptor acc(ioc, {boost::asio::ip::make_address("127.0.0.1"), 0});
    auto port = acc.local_endpoint().port();
    std::atomic<bool> done{false};
    std::thread silent([&] {
        boost::beast::websocket::stream<boost::asio::ip::tcp::socket> ws(acc.accept());
        ws.accept();
        // The peer does not read, so even websocket pings get no reply, since Beast answers them
        // while reading. The loop lasts at most 300 times 50 ms, 15 seconds, and ends early once
        // `done` is set.
        for (int i = 0; i < 300 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        boost::beast::error_code ec;
        ws.next_layer().close(ec);
    });
    Client::Options o;
    o.deadAfterSeconds = 2;
    // `connect` would wait for an update answer this peer never gives, so the player is built by
    // hand.
    players.push_back(std::make_unique<Player>(o));
    Player& p = *players.back();
    p.client.connect("ws://127.0.0.1:" + std::to_string(port));
    // Kept in a variable and checked after the join: an ASSERT here would return with the thread
    // still joinable, and its destructor would end the whole process. Seven seconds leave room for
    // the client's limit of two.
    bool lost = until([&] { return p.count(Kind::ConnectionLost) == 1; }, 7);
    done = true;
    silent.join();
    EXPECT_TRUE(lost);
}

TEST_F(ServiceTest, MalformedAndOversizedInput) {
    startServer();
    Player& a = online("alice");
    Player& b = online("bobby");
    // Each frame draws an error but leaves the connection open for the next. `[1,2]` is valid JSON
    // yet not an object, so it is bad_schema and not bad_json. 1.5 fails because a message number
    // must be whole. The last is well-formed but carries 70 KB of text, too big for a message and
    // still below the hard limit that closes the socket.
    struct Case {
        std::string frame, code;
    } cases[] = {
        {"not json", "bad_json"},
        {"[1,2]", "bad_schema"},
        {R"({"t":"warp"})", "unknown"},
        {R"({"t":"p2p","msg":"x","to":1,"args":[]})", "bad_schema"},
        {R"({"t":"p2p","msg":1,"to":1,"args":[[1]]})", "bad_schema"},
        {R"({"t":"p2p","msg":1.5,"to":1,"args":[]})", "bad_schema"},
        {R"({"t":"set","vals":{"x":{"a":1}}})", "bad_schema"},
        {R"({"t":"store_write","sec":"","key":"k","val":1})", "limit"},
        {std::string(R"({"t":"chat","text":")") + std::string(70 * 1024, 'a') + "\"}", "too_big"},
    };
    for (const auto& c : cases) {
        // Several rows share a code, so the wait goes by the number of errors and not by the last
        // code.
        std::size_t before = a.client.errors().size();
        a.client.sendRaw(c.frame);
        ASSERT_TRUE(until([&] { return a.client.errors().size() > before; })) << c.frame.substr(0, 60);
        EXPECT_EQ(a.client.errors().back().first, c.code) << c.frame.substr(0, 60);
    }
    std::vector<Val> many(17, Val{1.0});
    a.client.p2pSend(1, b.client.selfId(), many);
    ASSERT_TRUE(until([&] { return a.client.errors().back().first == "limit"; }));

    // Above the socket's hard limit the connection goes; the server keeps serving.
    a.client.sendRaw(std::string(gd::service::kHardFrameLimit + 10, ' '));
    ASSERT_TRUE(until([&] { return a.count(Kind::ConnectionLost) == 1; }));
    b.client.p2pSend(102, b.client.selfId(), {});
    ASSERT_TRUE(until([&] { return b.count(Kind::PeerMessage) == 1; }));
    EXPECT_EQ(b.count(Kind::ConnectionLost), 0);
}

// A throw-away self-signed certificate for 127.0.0.1.
void writeSelfSigned(const std::string& certPath, const std::string& keyPath) {
    EVP_PKEY* key = EVP_RSA_gen(2048);
    X509* cert = X509_new();
    // Version numbers in X.509 count from zero, so 2 means v3.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // Issuer and subject are the same name and the signature is made with the certificate's own
    // key, which is what self-signed means. Signing comes last because it covers the fields set
    // above.
    X509_set_issuer_name(cert, name);
    X509_sign(cert, key, EVP_sha256());
    FILE* f = std::fopen(certPath.c_str(), "wb");
    PEM_write_X509(f, cert);
    std::fclose(f);
    f = std::fopen(keyPath.c_str(), "wb");
    PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(f);
    // The certificate holds its own reference to the key, so both have to be released.
    X509_free(cert);
    EVP_PKEY_free(key);
}

TEST_F(ServiceTest, TlsWhenACertificateIsConfigured) {
    cfg.tlsCert = (dir / "cert.pem").string();
    cfg.tlsKey = (dir / "key.pem").string();
    writeSelfSigned(cfg.tlsCert, cfg.tlsKey);
    startServer();
    user("alice");
    Client::Options o;
    o.verifyTls = false;   // self-signed here; real hosts are verified
    players.push_back(std::make_unique<Player>(o));
    Player& p = *players.back();
    p.client.setVersion(160);
    p.client.connect("wss://127.0.0.1:" + std::to_string(server->port()));
    ASSERT_TRUE(until([&] { return p.client.isConnected() && p.client.updateCheck() >= 0; }));
    EXPECT_EQ(login(p, "alice"), 0);
    // A plain client cannot talk to the TLS port.
    Player& plain = *players.emplace_back(std::make_unique<Player>());
    plain.client.connect(url());
    ASSERT_TRUE(until([&] { return plain.count(Kind::ConnectionLost) == 1; }));
}

}  // namespace
