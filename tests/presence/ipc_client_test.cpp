// The connection to the chat client on its own, against a fake chat client.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <thread>

#include "platform/presence/ipc_client.h"
#include "tests/presence/fake_chat_client.h"
#include "tests/support/harness.h"

namespace fs = std::filesystem;
using gd::presence::Activity;
using gd::presence::IpcClient;
using gd::test::FakeChatClient;
using Reply = FakeChatClient::Reply;

namespace {

// Runs IpcClient against FakeChatClient over Unix sockets in a temporary directory and checks the
// frames that arrive: handshake, activities, clear and goodbye. The fake serves on a thread of its
// own, so the tests wait for what it has recorded before they compare. Dir is declared first in
// each test and so destroyed last, after the client and the fake are done with the sockets.
struct Dir {
    fs::path path = gd::test::makeTempDir("gd-presence");
    ~Dir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string socket(int n) const { return (path / ("discord-ipc-" + std::to_string(n))).string(); }
};

// Only the second socket answers: the client must try them in order.
gd::presence::Options options(const Dir& d) {
    gd::presence::Options o;
    o.applicationId = "4242";
    o.sockets = {d.socket(0), d.socket(1)};
    // A short pause between rounds, so tests that start the fake late or break a connection see
    // the next attempt well within their wait.
    o.retry = std::chrono::milliseconds(50);
    return o;
}

Activity activity(const std::string& details, const std::string& state = "") {
    Activity a;
    a.details = details;
    a.state = state;
    a.largeImage = "korvanel";
    return a;
}

TEST(PresenceIpc, HandshakeThenEachNewActivityOnce) {
    Dir d;
    FakeChatClient chat(d.socket(1));
    IpcClient c(options(d));
    c.update(activity("GLOAMDEEP", "Ruins - Candy Bowl"));
    ASSERT_TRUE(chat.waitForActivity("state", "Ruins - Candy Bowl"));
    c.update(activity("GLOAMDEEP", "Ruins - Candy Bowl"));  // unchanged: nothing goes out
    c.update(activity("QUILLMARSH??", "Brisselm Town"));
    ASSERT_TRUE(chat.waitForActivity("details", "QUILLMARSH??"));

    const auto frames = chat.frames();
    ASSERT_GE(frames.size(), 3u);
    EXPECT_EQ(frames[0].op, 0u);
    EXPECT_EQ(frames[0].body, (nlohmann::json{{"v", 1}, {"client_id", "4242"}}));
    // Refers into the local copy that frames() returned, so that copy has to be kept in a
    // variable.
    const nlohmann::json& set = frames[1].body;
    EXPECT_EQ(set["cmd"], "SET_ACTIVITY");
    EXPECT_EQ(set["args"]["pid"], static_cast<long>(::getpid()));
    EXPECT_TRUE(set["nonce"].is_string());
    // Compares the whole object, so an extra field, such as an empty one sent along, would fail
    // too.
    EXPECT_EQ(set["args"]["activity"],
              (nlohmann::json{{"details", "GLOAMDEEP"}, {"state", "Ruins - Candy Bowl"},
                              {"assets", {{"large_image", "korvanel"}}}}));
    // Three updates but two frames: the repeated one was left out.
    EXPECT_EQ(chat.activities().size(), 2u);
    EXPECT_NE(frames[2].body["nonce"], set["nonce"]);
}

TEST(PresenceIpc, AChatClientStartedLaterGetsOnlyTheNewestActivity) {
    Dir d;
    IpcClient c(options(d));
    // No socket exists yet. Of these 20 updates only "Room 19" may go out later; a queue would
    // deliver the older ones as well.
    for (int i = 0; i < 20; ++i) c.update(activity("GLOAMDEEP", "Room " + std::to_string(i)));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // a few rounds find nothing
    FakeChatClient chat(d.socket(1));
    ASSERT_TRUE(chat.waitForActivity("state", "Room 19"));
    EXPECT_EQ(chat.activities().size(), 1u);
}

TEST(PresenceIpc, WhatTheChatClientSendsWrongClosesThatConnectionOnly) {
    for (Reply bad : {Reply::Garbage, Reply::Oversized, Reply::BadJson, Reply::HalfFrame}) {
        SCOPED_TRACE(static_cast<int>(bad));
        Dir d;
        // The first connection gets the bad answer, every later one a proper READY.
        FakeChatClient chat(d.socket(1), {bad, Reply::Ready});
        IpcClient c(options(d));
        // Given only once, so the client has to keep it through the failed connection and send it
        // on the next.
        c.update(activity("GLOAMDEEP", "Lobby"));
        ASSERT_TRUE(chat.waitForActivity("state", "Lobby"));
        for (const auto& f : chat.frames()) {
            if (f.op == 1) {
                EXPECT_EQ(f.connection, 2);  // nothing was sent before a good handshake
            }
        }
        // With HalfFrame the fake hangs up itself and counts nothing. In the other cases it keeps
        // reading and accepts no second connection until the client has closed the first.
        if (bad != Reply::HalfFrame) {
            EXPECT_GE(chat.closedByPeer(), 1);
        }
    }
}

TEST(PresenceIpc, CloseClearsSaysGoodbyeAndLaterCallsDoNothing) {
    Dir d;
    FakeChatClient chat(d.socket(1));
    IpcClient c(options(d));
    c.update(activity("GLOAMDEEP", "Lobby"));
    ASSERT_TRUE(chat.waitForActivity("state", "Lobby"));
    c.update(Activity{});
    c.close();
    c.close();
    // After close this must neither send nor reconnect, which the counts below confirm: two
    // activities, "Lobby" and the clear, over a single connection.
    c.update(activity("GLOAMDEEP", "After"));
    ASSERT_TRUE(chat.waitFor([&] { return chat.closedByPeer() == 1; }));
    const auto frames = chat.frames();
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(frames.back().op, 2u);
    EXPECT_TRUE(chat.activities().back().is_null());  // a SET_ACTIVITY without activity clears
    EXPECT_EQ(chat.activities().size(), 2u);
    EXPECT_EQ(chat.connections(), 1);
}

// Has no expectations of its own: it passes by coming to an end, with no socket there to connect
// to.
TEST(PresenceIpc, WithoutAChatClientCloseEndsAtOnce) {
    Dir d;
    IpcClient c(options(d));
    c.update(activity("GLOAMDEEP"));
    c.close();
    c.update(activity("GLOAMDEEP"));
}

TEST(PresenceIpc, AChatClientThatNeverAnswersDoesNotHoldTheClose) {
    Dir d;
    FakeChatClient chat(d.socket(1), {Reply::Silent});
    IpcClient c(options(d));
    c.update(activity("GLOAMDEEP"));
    // Waits for the handshake, so that close() is called while the client is still owed an answer.
    ASSERT_TRUE(chat.waitFor([&] { return !chat.frames().empty(); }));
    c.close();  // returns once its deadline passes at the latest
    // Without READY no activity may go out, not even during the close.
    EXPECT_TRUE(chat.activities().empty());
}

}  // namespace
