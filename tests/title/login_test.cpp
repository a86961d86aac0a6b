// The login room against the real server: results, the field rules, the ban screen.
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>
#include <sys/socket.h>

#include <atomic>
#include <thread>

#include "online/ban_screen.h"
#include "online/login_screen.h"
#include "online/login_texts.h"
#include "tests/title/title_fixture.h"

using namespace gloam;

namespace title_test {
namespace {

using LoginScreen = TitleServer;

gd::Instance* field(gd::Game& g, const char* kind) { return g.first(kind); }

TEST_F(LoginScreen, RightPasswordFadesToThePostLoginMenuWithTheFieldsLocked) {
    auto& t = open("room_zov");
    gd::Game& g = t.game();
    // The fields must lock as soon as the login is sent, before the server has answered.
    ASSERT_TRUE(typeLogin(t, "alice", kPassword));
    EXPECT_EQ(g.global("editable").i(), 0);
    ASSERT_TRUE(until(t, [&] { return g.exists("effFadeToBlack"); }));
    EXPECT_TRUE(svc_is_logged_in(g));
    EXPECT_EQ(svc_self_name(g), "alice");
    EXPECT_NEAR(g.backgrounds()[1].alpha, 0.5, 1e-9);  // locked during the fade
    // The fade carries the target room, so the destination can be checked before the room changes.
    EXPECT_EQ(g.first("effFadeToBlack")->get("newRoom").i(), room(g, "room_menu"));
    EXPECT_TRUE(t.runUntilRoom(room(g, "room_menu"), 60));
}

TEST_F(LoginScreen, EnterInTheFrameThePasswordIsTypedSendsAllOfIt) {
    auto& t = open("room_zov");
    gd::Game& g = t.game();
    t.script("0 type alice");
    t.run(2);
    // Enter on the user name counts once the server has confirmed the account, so the test waits
    // for that answer first.
    ASSERT_TRUE(until(t, [&] { return svc_account_exists(g, "alice") == 1; }));
    t.press("ENTER");
    t.run(3);
    // The password and the Enter reach the game before the same frame.
    t.script("0 type " + std::string(kPassword) + "\n0 press ENTER");
    t.run(3);
    // Waits for either outcome. A password sent only in part would bring up a toast, and the next
    // check then fails at once instead of running into the time limit.
    ASSERT_TRUE(until(t, [&] { return g.exists("effFadeToBlack") || !toasts(g).empty(); }));
    EXPECT_TRUE(toasts(g).empty());
    EXPECT_TRUE(svc_is_logged_in(g));
}

// Logs a game's client in behind the screens' back; true once it is in.
bool loginDirect(TitleServer& f, gd::test::TestGame& t, const std::string& user) {
    gd::Game& g = t.game();
    // Without a connection there is nothing to log in over, so a failed wait is reported as a
    // failed login.
    if (!TitleServer::until(t, [&] { return svc_is_connected(g); })) return false;
    g.addScript("test_login_done", [](gd::Game&, gd::Instance*, const std::vector<gd::Value>&) { return gd::Value(0); });
    svc_login_set_username(g, user);
    svc_login_set_password(g, kPassword);
    svc_login(g, g.scriptNumber("test_login_done"));
    (void)f;
    return TitleServer::until(t, [&] { return svc_is_logged_in(g); });
}

// Covers a wrong password (code 3) and an account in use by another client (code 5). Both must
// leave the form as if nothing had been sent, except that neither field has the focus.
TEST_F(LoginScreen, FailedResultsShowTheirToastAndUnlockTheFieldsUnfocused) {
    struct Case {
        const char* user;
        const char* pass;
        bool loggedInElsewhere;
        int code;
    };
    const Case cases[] = {{"bobby", "wrongpass", false, 3}, {"carol", kPassword, true, 5}};
    for (const Case& c : cases) {
        if (c.loggedInElsewhere) {
            // This first game stays in the fixture's list, so carol's session is still open when
            // the second client tries to log in.
            ASSERT_TRUE(loginDirect(*this, open("room_zov"), c.user));
        }
        auto& t = open("room_zov");
        gd::Game& g = t.game();
        ASSERT_TRUE(typeLogin(t, c.user, c.pass));
        ASSERT_TRUE(until(t, [&] { return !toasts(g).empty(); })) << c.user;
        EXPECT_EQ(toasts(g)[0], zov_login_error_tostring(g, c.code));
        EXPECT_EQ(g.first("PopUp")->get("color").num(), gd::kRed);
        EXPECT_EQ(g.global("editable").i(), 1);
        EXPECT_EQ(g.global("focus").i(), 0);
        EXPECT_EQ(g.global("focus2").i(), 0);
        EXPECT_FALSE(svc_is_logged_in(g));
        EXPECT_EQ(g.roomIndex(), room(g, "room_zov"));
        // Enter does nothing until a field is clicked again.
        t.press("ENTER");
        t.run(30);
        EXPECT_EQ(g.global("editable").i(), 1);
        EXPECT_EQ(g.global("focus2").i(), 0);
        // Ends this case's clients before the next one starts. The references t and g must not be
        // used after it.
        games.clear();
    }
}

TEST_F(LoginScreen, UnknownUserEnterOnThePasswordDoesNothing) {
    auto& t = open("room_zov");
    gd::Game& g = t.game();
    // The password is typed and entered at fixed frames, whether or not the lookup of the name has
    // been answered by then.
    t.script("0 type nobody\n3 press ENTER\n6 type whatever1\n9 press ENTER");
    ASSERT_TRUE(until(t, [&] { return svc_account_exists(g, "nobody") == 0; }));
    t.run(30);
    // A second Enter, now that the account is known not to exist. The password field must keep the
    // focus and nothing may be sent.
    t.press("ENTER");
    t.run(30);
    EXPECT_EQ(g.global("editable").i(), 1);
    EXPECT_EQ(g.global("focus2").i(), 1);
    EXPECT_TRUE(toasts(g).empty());
    EXPECT_FALSE(svc_is_logged_in(g));
}

TEST_F(LoginScreen, AlreadyLoggedInShowsTheEnglishToast) {
    auto& t = open("room_zov");
    gd::Game& g = t.game();
    // This client logs in behind the screen's back first.
    ASSERT_TRUE(loginDirect(*this, t, "carol"));
    ASSERT_TRUE(typeLogin(t, "carol", kPassword));
    ASSERT_TRUE(until(t, [&] { return !toasts(g).empty(); }));
    EXPECT_EQ(toasts(g)[0], "You're already logged in!");
    EXPECT_EQ(g.global("editable").i(), 1);
    EXPECT_EQ(g.roomIndex(), room(g, "room_zov"));
}

TEST_F(LoginScreen, BannedAccountGoesToTheBanScreenWithReasonAndRoundedDays) {
    // The ban is put straight into the server's database, and an empty result means it succeeded.
    // 2.6 days are left, which the screen must show as 3.
    ASSERT_EQ(gd::server::ops::ban(*gd::server::openSqlite(db), "bobby", 2.6, "spamming the hub"), "");
    auto& t = open("room_zov");
    gd::Game& g = t.game();
    ASSERT_TRUE(typeLogin(t, "bobby", kPassword));
    ASSERT_TRUE(until(t, [&] { return g.roomIndex() == room(g, "room_banned"); }, 15));
    EXPECT_EQ(g.global("__ban_reason").str(), "spamming the hub");
    EXPECT_EQ(g.global("__ban_duration").num(), 3);
    t.run(1);
    EXPECT_EQ(ban_reason_text(g), "\"spamming the hub\"");
    EXPECT_EQ(ban_duration_text(g), "(3 days left).");
    EXPECT_FALSE(svc_is_logged_in(g));
}

TEST_F(LoginScreen, FieldsKeepThirtyCharactersAndTheUserNameNoHash) {
    auto& t = open("room_zov");
    gd::Game& g = t.game();
    t.script("0 type ab#cd");
    t.run(3);
    EXPECT_EQ(field(g, "LoginUsername")->get("text").str(), "abcd");
    // 29 characters, then a typed pair: both kept; further typing is undone.
    t.script("0 type " + std::string(25, 'x') + "\n2 type yz\n4 type q");
    t.run(7);
    const std::string full = "abcd" + std::string(25, 'x') + "yz";
    EXPECT_EQ(field(g, "LoginUsername")->get("text").str(), full);
    // The engine's keyboard string has to be put back along with the field. Otherwise the rejected
    // letter would return with the next key.
    EXPECT_EQ(g.input().keyboardString, full);
    // Backspace at the cap shortens it.
    t.press("BACKSPACE");
    t.run(3);
    EXPECT_EQ(field(g, "LoginUsername")->get("text").str(), full.substr(0, full.size() - 1));
    // The password keeps a "#" and draws stars.
    t.press("ENTER");
    t.run(3);
    t.script("0 type pa#ss");
    t.run(3);
    // Read through the C++ member, because the password is not registered as a named field of its
    // kind, as the last check confirms.
    EXPECT_EQ(g.first<LoginPassword>()->text, "pa#ss");
    EXPECT_EQ(field(g, "LoginPassword")->get("shown").str(), "*****");
    // Neither the state dump's globals nor the field's dumped values hold it.
    t.run(1);
    // Looks through every global, so a copy of the password left under some other name is found
    // too.
    for (const auto& [name, value] : g.globals()) EXPECT_EQ(value.str().find("pa#ss"), std::string::npos) << name;
    EXPECT_EQ(g.first<LoginPassword>()->kind().field("text"), nullptr);
}

TEST_F(LoginScreen, PauseFadesBackToTheTitleAndALateSuccessIsDropped) {
    // A costly hash keeps the server's answer behind the Escape on any machine.
    ASSERT_EQ(gd::server::ops::resetPassword(*gd::server::openSqlite(db), "alice", kPassword, {3, 128u << 20}), "");
    auto& t = open("room_zov");
    gd::Game& g = t.game();
    ASSERT_TRUE(typeLogin(t, "alice", kPassword));
    // Pressed while the login is still unanswered. The fade must lead to the title room and not to
    // the post-login menu.
    t.press("ESCAPE");
    t.run(2);
    ASSERT_TRUE(g.exists("effFadeToBlack"));
    EXPECT_EQ(g.first("effFadeToBlack")->get("newRoom").i(), room(g, "room_mainmenu"));
    EXPECT_EQ(g.first("effFadeToBlack")->get("color").num(), kLogoutFadeColour);
    ASSERT_TRUE(t.runUntilRoom(room(g, "room_mainmenu"), 80));
    // Gives the delayed answer time to arrive. It must neither log the player in nor move the game
    // to the menu.
    t.run(60);
    EXPECT_FALSE(svc_is_logged_in(g));
    EXPECT_NE(g.roomIndex(), room(g, "room_menu"));

    // Back on the login screen the player logs in again; whatever came of the first
    // attempt must not stand in the way.
    g.gotoRoom(room(g, "room_zov"));
    ASSERT_TRUE(t.runUntilRoom(room(g, "room_zov"), 5));
    t.run(1);
    ASSERT_TRUE(typeLogin(t, "alice", kPassword));
    ASSERT_TRUE(until(t, [&] { return g.roomIndex() == room(g, "room_menu"); }));
    EXPECT_TRUE(svc_is_logged_in(g));
}

TEST_F(LoginScreen, NewPlayerRegistersInTheRegistrationRoomThenLogsIn) {
    auto& t = open("room_zov");
    gd::Game& g = t.game();
    // The label under the form leads to the registration room.
    t.run(2);
    gd::Instance* label = g.first("LoginRegister");
    ASSERT_NE(label, nullptr);
    // The height comes from the label itself, so the click follows it if the form is laid out
    // differently. The button goes down and comes up two frames apart.
    const std::string y = std::to_string(static_cast<int>(label->y));
    t.script("0 mouse 320 " + y + " left down\n2 mouse 320 " + y + " left up");
    ASSERT_TRUE(t.runUntilRoom(room(g, "room_register"), 30));
    t.run(2);
    ASSERT_TRUE(svc_window_is_open(g, 0));
    // Tab moves through user name, mail address, password and its repetition. The steps are two
    // frames apart, so each field has taken its text before the focus moves on.
    t.script("0 type newbie\n2 press TAB\n4 type newbie@example.org\n6 press TAB\n8 type goodpass7\n10 press TAB\n"
             "12 type goodpass7\n14 press ENTER");
    t.run(16);
    // Registered: the window closes and the game starts over from its first room.
    ASSERT_TRUE(until(t, [&] { return !svc_window_is_open(g, 0); }));
    t.run(3);
    // The closed window alone does not prove the registration, so the account is looked up in the
    // server's database.
    EXPECT_TRUE(gd::server::openSqlite(db)->accountByName("newbie").has_value());
    // The restart left the login room, so the test goes back there to use the new account.
    g.gotoRoom(room(g, "room_zov"));
    ASSERT_TRUE(t.runUntilRoom(room(g, "room_zov"), 5));
    t.run(1);
    ASSERT_TRUE(typeLogin(t, "newbie", "goodpass7"));
    ASSERT_TRUE(until(t, [&] { return g.roomIndex() == room(g, "room_menu"); }, 15));
    EXPECT_EQ(svc_self_name(g), "newbie");
}

// A server that answers the hello and the account lookup and then bans every login
// with the text it is given.
class ScriptedServer {
public:
    // Port 0 lets the system choose a free one, which can be read only after the bind. Listening
    // starts before the thread does, so a client may connect as soon as the constructor returns.
    explicit ScriptedServer(std::string banText) : banText_(std::move(banText)) {
        acceptor_.open(tcp::v4());
        acceptor_.bind({boost::asio::ip::make_address("127.0.0.1"), 0});
        acceptor_.listen();
        port_ = acceptor_.local_endpoint().port();
        thread_ = std::thread([this] { serve(); });
    }
    // The flag is set first, then the shutdowns wake a thread blocked in accept or read. Only then
    // can the join return; without them it could wait for a client forever.
    ~ScriptedServer() {
        stopping_ = true;
        ::shutdown(acceptor_.native_handle(), SHUT_RDWR);
        // A negative value means that no client has connected, so there is no second socket to
        // wake.
        if (int fd = socketFd_.load(); fd >= 0) ::shutdown(fd, SHUT_RDWR);
        thread_.join();
    }
    std::string url() const { return "ws://127.0.0.1:" + std::to_string(port_); }

private:
    using tcp = boost::asio::ip::tcp;
    // Serves a single connection with blocking calls on its own thread. A shutdown or a client
    // that leaves ends it through an exception, which must be caught here because one leaving a
    // thread terminates the program.
    void serve() {
        try {
            tcp::socket sock(io_);
            acceptor_.accept(sock);
            // Stored before the socket is moved into the stream. The move keeps the handle, so the
            // destructor can still reach it.
            socketFd_ = sock.native_handle();
            boost::beast::websocket::stream<tcp::socket> ws(std::move(sock));
            ws.accept();
            while (!stopping_) {
                boost::beast::flat_buffer buf;
                ws.read(buf);
                // With exceptions switched off, bad JSON gives a discarded value. That is no
                // object, so the message is skipped like one without an id.
                auto j = nlohmann::json::parse(boost::beast::buffers_to_string(buf.data()), nullptr, false);
                if (!j.is_object() || !j.contains("id")) continue;
                // The reply repeats the request's id so that the client can match the two. A
                // request of another type gets just this bare reply.
                nlohmann::json r{{"e", "r"}, {"id", j["id"]}};
                const std::string t = j.value("t", "");
                if (t == "hello") r["words"] = nlohmann::json::array();
                else if (t == "exists") r["exists"] = true;
                else if (t == "login") r.update({{"code", 7}, {"text", banText_}});
                ws.text(true);
                // The reply travels as the single event of a batch.
                ws.write(boost::asio::buffer(nlohmann::json{{"t", "b"}, {"ev", {r}}}.dump()));
            }
        } catch (const std::exception&) {
            // The test is over, or the client went.
        }
    }
    std::string banText_;
    // Declared before the acceptor, which is built on it and must be destroyed first. It is never
    // run, as the server uses only blocking calls.
    boost::asio::io_context io_;
    tcp::acceptor acceptor_{io_};
    unsigned short port_ = 0;
    // Written by the test's thread and read by the server's, hence atomic, as is the socket handle
    // below.
    std::atomic<bool> stopping_{false};
    std::atomic<int> socketFd_{-1};
    std::thread thread_;
};

TEST_F(LoginScreen, MalformedBanAnswerShowsAnEmptyReasonAndZeroDays) {
    // One text is not JSON, one has a day count of the wrong type and one is valid JSON but no
    // object. All three must still reach the ban screen.
    for (const std::string text : {"{not json", "{\"days_left\": \"soon\"}", "[1, 2]"}) {
        ScriptedServer fake(text);
        auto& t = open("room_zov", false, fake.url());
        gd::Game& g = t.game();
        ASSERT_TRUE(typeLogin(t, "alice", kPassword)) << text;
        ASSERT_TRUE(until(t, [&] { return g.roomIndex() == room(g, "room_banned"); }, 10)) << text;
        EXPECT_EQ(g.global("__ban_reason").str(), "") << text;
        EXPECT_EQ(g.global("__ban_duration").num(), 0) << text;
        EXPECT_EQ(ban_reason_text(g).substr(0, 7), "\"ERROR:") << text;
        EXPECT_EQ(ban_duration_text(g), "(0 days left).");
        // The client goes before the fake server, which is destroyed at the end of this round.
        games.clear();
    }
}

TEST(LoginTexts, CodesMapToTheirTextsAndUnknownOnesNameTheCode) {
    gd::test::TestGame t;
    gd::Game& g = t.game();
    EXPECT_EQ(zov_login_error_tostring(g, 3), "Contrasena incorrecta!");
    // A code without a text of its own is shown by its number. The registration texts treat 0 the
    // same way.
    EXPECT_EQ(zov_login_error_tostring(g, 9), "Unknown errorcode 9");
    EXPECT_EQ(zov_register_error_tostring(g, 7), "La contrasena nececita al menos 6 caracteres");
    EXPECT_EQ(zov_register_error_tostring(g, 0), "Unknown errorcode 0");
    // The service's registration window shows the game's texts.
    EXPECT_EQ(g.callScript("zov_register_error_tostring", {4}).str(), "El nombre de usuario ya ha sido tomado");
}

TEST(BanScreen, BlankReasonsLongReasonsAndRounding) {
    gd::test::TestGame t;
    gd::Game& g = t.game();
    // A single dot counts as no reason, just like an empty one, and both show the error text.
    for (const char* blank : {"", "."}) {
        g.global("__ban_reason") = blank;
        EXPECT_EQ(ban_reason_text(g).substr(0, 7), "\"ERROR:");
    }
    // The opening quote takes one of the 100 characters that are kept, so the cut falls inside the
    // reason and the closing quote is lost.
    g.global("__ban_reason") = std::string(300, 'w');
    const std::string shown = ban_reason_text(g);
    EXPECT_EQ(gd::length(shown), 100);
    EXPECT_NE(shown.find('#'), std::string::npos);  // wrapped at 400 pixels
    EXPECT_NE(shown.back(), '"');                   // the closing quote is cut off
    EXPECT_EQ(parse_ban_answer("{\"reason\":\"x\",\"days_left\":2.6}").days, 3);
    EXPECT_EQ(parse_ban_answer("{\"reason\":\"x\",\"days_left\":2.4}").days, 2);
    // The parser keeps a reason of blanks as it is and accepts an answer without a day count.
    EXPECT_EQ(parse_ban_answer("{\"reason\":\"  \"}").reason.str(), "  ");
}

}  // namespace
}  // namespace title_test

namespace title_test {
namespace {

// The on-screen Enter performs the pages' Enter key-presses, password page first.
void onScreenEnter(gd::Game& g) {
    // Enter on the user name turns to the password page. Handling the password first keeps that
    // same press from also reaching the page it has just brought up.
    for (const char* kind : {"AndroidPassword", "AndroidUsername"})
        for (gd::Instance* i : g.all(kind)) i->onKeyPress(gd::vk::Enter);
}

TEST_F(LoginScreen, AndroidTwoPagesLogInAndPauseGoesBackOnePage) {
    auto& t = open("room_zov", true);
    gd::Game& g = t.game();
    t.run(1);
    EXPECT_FALSE(g.exists("LoginUsername"));
    auto* user = g.first<AndroidUsername>();
    auto* pass = g.first<AndroidPassword>();
    ASSERT_NE(user, nullptr);
    ASSERT_NE(pass, nullptr);
    EXPECT_TRUE(user->visible);
    EXPECT_FALSE(pass->visible);
    // Android pages take their text from this global, and the "#" is dropped as in the desktop
    // user name field.
    g.global("_keyboard_string") = "ali#ce";
    t.run(2);
    EXPECT_EQ(user->text, "alice");
    onScreenEnter(g);
    t.run(1);
    EXPECT_FALSE(user->visible);
    EXPECT_TRUE(pass->visible);
    // Each page has its own background: number 3 belongs to the password page and number 2 to the
    // user name.
    EXPECT_NEAR(g.backgrounds()[3].alpha, 1, 1e-9);
    EXPECT_NEAR(g.backgrounds()[2].alpha, 0, 1e-9);

    // Pause on the password page only goes back to the user-name page.
    g.global("_keyboard_string") = "typo";
    t.run(2);
    t.press("ESCAPE");
    t.run(3);
    EXPECT_TRUE(user->visible);
    EXPECT_FALSE(pass->visible);
    EXPECT_FALSE(g.exists("effFadeToBlack"));
    // The keyboard string must hold the user name again. Otherwise "typo" from the password page
    // would end up in the name.
    EXPECT_EQ(g.global("_keyboard_string").str(), "alice");

    onScreenEnter(g);
    t.run(1);
    g.global("_keyboard_string") = kPassword;
    t.run(2);
    EXPECT_EQ(pass->shown, std::string(8, '*'));
    // The login is sent only for an account known to exist, so the lookup has to be answered
    // before this Enter.
    ASSERT_TRUE(until(t, [&] { return svc_account_exists(g, "alice") == 1; }));
    onScreenEnter(g);
    // Checked before another frame runs: the Enter itself has to lock the fields.
    EXPECT_EQ(g.global("editable").i(), 0);
    EXPECT_TRUE(pass->visible);  // the page stays while the login runs
    ASSERT_TRUE(until(t, [&] { return g.roomIndex() == room(g, "room_menu"); }, 15));
}

}  // namespace
}  // namespace title_test
