// The three chat entries over a logged-in avatar: cleaning, wrapping, the cooldowns
// and the forbidden-word ban the server applies to the sender.
#include <ctime>

#include "core/KeyCont.h"
#include "core/text/SpeechChat.h"
#include "online/chat_entries.h"
#include "player/Player.h"
#include "tests/title/title_fixture.h"

using namespace gloam;

namespace title_test {
namespace {

constexpr int kChatRoom = 30;

// The cut comes first, then "[" and "#" are dropped from what is left. "one#two [x] three" is cut
// to "one#two [x" and becomes "onetwo x".
TEST(ChatClean, CutsAtTheFirstClosingBracketAndDropsMarkupSigns) {
    const struct {
        const char* typed;
        const char* line;
    } cases[] = {{"hello", "hello"},           {"hi]there", "hi"},   {"a[b#c", "abc"},
                 {"[red]text", "red"},         {"]", ""},            {"one#two [x] three", "onetwo x"},
                 {"", ""}};
    for (const auto& c : cases) EXPECT_EQ(chat_clean(c.typed), c.line) << c.typed;
}

// Runs a game in a bare room of its own with alice logged in to the real server, so each test
// starts with a connected avatar that may chat.
class ChatEntries : public TitleServer {
protected:
    gd::test::TestGame* t = nullptr;
    Player* avatar = nullptr;

    void SetUp() override {
        TitleServer::SetUp();
        gd::test::Options o;
        // The game must not start yet: the room has to be defined and made the first one before
        // g.start() below enters it.
        o.start = false;
        o.serverUrl = url;
        games.push_back(std::make_unique<gd::test::TestGame>(o));
        t = games.back().get();
        gd::Game& g = t->game();
        addHost(g);
        gd::RoomDef& r = g.defineRoom(kChatRoom);
        r.instances.clear();
        r.views[0].enabled = true;
        r.place("ZOV", 0, 0);
        g.setFirstRoom(kChatRoom);
        g.start();
        g.create<KeyCont>();
        avatar = g.create<Player>(200, 200);
        g.global("playable") = 1;
        // The login is sent over this connection, so the set-up waits for it before giving the
        // credentials.
        ASSERT_TRUE(until(*t, [&] { return svc_is_connected(g); }));
        // svc_login takes the number of a script to call with its result. This one does nothing,
        // as the set-up polls the login state instead.
        g.addScript("test_login_done", [](gd::Game&, gd::Instance*, const std::vector<gd::Value>&) { return gd::Value(0); });
        svc_login_set_username(g, "alice");
        svc_login_set_password(g, kPassword);
        svc_login(g, g.scriptNumber("test_login_done"));
        ASSERT_TRUE(until(*t, [&] { return svc_is_logged_in(g); }));
    }
    gd::Game& g() { return t->game(); }

    // Opens an entry as the chat key does, types text and lets a frame read it.
    template <class Entry>
    Entry* openAndType(const std::string& text) {
        auto* e = g().create<Entry>(30, 170);
        g().global("chatmenu") = 1;
        // The entry gets a frame of its own before text arrives, so opening and typing do not fall
        // together.
        t->run(1);
        // ZOVInput, and every entry on Android, reads its text from the global keyboard string.
        // The others get it as typed keys.
        if (g().isAndroid() || std::is_same_v<Entry, ZOVInput>) g().global("_keyboard_string") = text;
        else t->script("0 type " + text);
        t->run(2);
        return e;
    }
    std::vector<SpeechChat*> bubbles() { return g().all<SpeechChat>(); }
};

// Where a text of the overlay lies, by its font, alignment and scale.
gd::Rect textBox(gd::Game& g, const gd::DrawCmd& c) {
    // Sizes are measured in the font and then scaled, so the rectangle is in the same units as the
    // overlay's width and height.
    const double w = g.textWidth(c.text, c.asset) * c.xscale, h = g.textHeight(c.text, c.asset) * c.yscale;
    // The anchor's meaning depends on the alignment. A text 40 wide at x 100 starts at 80 when
    // centred, at 60 when right-aligned and at 100 otherwise.
    const double l = c.halign == gd::HAlign::Center ? c.x - w / 2 : c.halign == gd::HAlign::Right ? c.x - w : c.x;
    const double t = c.valign == gd::VAlign::Middle ? c.y - h / 2 : c.valign == gd::VAlign::Bottom ? c.y - h : c.y;
    return gd::Rect{l, t, l + w, t + h};
}

TEST_F(ChatEntries, RoomChatTextsStayOnTheScreenAtBothOverlaySizes) {
    openAndType<ChatInput>("hello there");
    // The size changes while the entry is open, so its texts must follow the new overlay on the
    // next frame.
    for (auto [w, h] : {std::pair{320, 240}, std::pair{640, 480}}) {
        g().setOverlaySize(w, h);
        t->run(1);
        int hints = 0;
        for (const gd::DrawCmd& c : g().drawList()) {
            if (c.op != gd::DrawOp::Text || c.view != -1) continue;
            // Exactly one hint per size is required below, which also shows that the bounds check
            // had a text of the entry to look at.
            hints += c.text.find("Presiona") != std::string::npos;
            const gd::Rect b = textBox(g(), c);
            EXPECT_TRUE(b.left >= 0 && b.top >= 0 && b.right <= w && b.bottom <= h)
                << "\"" << c.text << "\" at " << b.left << ", " << b.top << " - " << b.right << ", " << b.bottom
                << " in " << w << "x" << h;
        }
        EXPECT_EQ(hints, 1);
    }
}

TEST_F(ChatEntries, RoomLineShowsOverTheOwnAvatarAndStartsTheCooldown) {
    // Everything from the first "]" on is lost, so " you" never reaches the line.
    auto* e = openAndType<ChatInput>("hello [there] you");
    EXPECT_EQ(avatar->onlineState, "chat");
    EXPECT_EQ(e->line, "hello there");
    e->onKeyPress(gd::vk::Enter);
    t->run(1);
    EXPECT_FALSE(g().exists("ChatInput"));
    ASSERT_EQ(bubbles().size(), 1u);
    EXPECT_EQ(bubbles()[0]->text, "hello there");
    EXPECT_EQ(bubbles()[0]->playerid, static_cast<double>(svc_self_id(g())));
    EXPECT_EQ(avatar->cooldown, 1);
    EXPECT_EQ(avatar->onlineState, "normal");
    EXPECT_EQ(g().global("chatmenu").num(), 0);

    // Within the cooldown Enter does nothing and the line stays; after it, it goes.
    auto* again = openAndType<ChatInput>("second");
    again->onKeyPress(gd::vk::Enter);
    t->run(1);
    ASSERT_TRUE(g().exists("ChatInput"));
    EXPECT_EQ(again->line, "second");
    // Long enough for the cooldown to run out. The refused line is still in the entry and can be
    // sent without typing it again.
    t->run(130);
    EXPECT_EQ(avatar->cooldown, 0);
    again->onKeyPress(gd::vk::Enter);
    t->run(1);
    EXPECT_FALSE(g().exists("ChatInput"));
    ASSERT_EQ(bubbles().size(), 1u);  // the new line replaces the old bubble
    EXPECT_EQ(bubbles()[0]->text, "second");
}

TEST_F(ChatEntries, LongRoomLineIsCutToTwoWrappedLinesAndAnEmptyLineCloses) {
    std::string words;
    // Forty words are far more than two lines hold. "#" marks a line break, so one "#" in the
    // bubble means exactly two lines.
    for (int i = 0; i < 40; ++i) words += "word" + std::to_string(i) + " ";
    auto* e = openAndType<ChatInput>(words);
    e->onKeyPress(gd::vk::Enter);
    t->run(1);
    ASSERT_EQ(bubbles().size(), 1u);
    const std::string& sent = bubbles()[0]->text;
    EXPECT_EQ(std::count(sent.begin(), sent.end(), '#'), 1) << sent;
    EXPECT_EQ(sent.substr(0, 6), "word0 ");

    // Waits out the cooldown of the first line. Otherwise Enter would be refused, and a cooldown
    // of 0 at the end would say nothing about the empty line.
    t->run(131);
    auto* empty = openAndType<ChatInput>("");
    empty->onKeyPress(gd::vk::Enter);
    t->run(1);
    EXPECT_FALSE(g().exists("ChatInput"));
    EXPECT_EQ(avatar->cooldown, 0);  // nothing was sent
}

TEST_F(ChatEntries, ForbiddenWordBansTheOwnAccountForEightDaysAndSendsNothing) {
    auto* e = openAndType<ChatInput>("you badword");
    e->onKeyPress(gd::vk::Enter);
    t->run(1);
    EXPECT_FALSE(g().exists("ChatInput"));
    EXPECT_TRUE(bubbles().empty());
    EXPECT_EQ(avatar->cooldown, 0);
    // Opens the server's database a second time to read the ban that the server stores for alice.
    auto storage = gd::server::openSqlite(db);
    const auto acct = storage->accountByName("alice");
    ASSERT_TRUE(acct.has_value());
    std::optional<gd::server::Ban> ban;
    // The ban is written by the server in its own time, so this polls. The assignment inside the
    // condition keeps the ban found for the checks below.
    ASSERT_TRUE(until(*t, [&] { return (ban = storage->activeBan(acct->id, static_cast<double>(std::time(nullptr)))).has_value(); }));
    EXPECT_EQ(ban->reason, "using racial slurs \"you badword\"");
    // Seconds are turned into days. The tolerance of 0.01 days is about 14 minutes, enough for the
    // time the test itself takes.
    EXPECT_NEAR((ban->untilUnix - static_cast<double>(std::time(nullptr))) / 86400, 8, 0.01);
}

TEST_F(ChatEntries, GameChatLineGoesToTheServiceChatWithAShorterCooldown) {
    auto* e = openAndType<ZOVInput>("hi all]ignored");
    EXPECT_EQ(e->line, "hi all");
    EXPECT_EQ(g().global("chatmenu").num(), 1);
    e->onKeyPress(gd::vk::Enter);
    t->run(1);
    EXPECT_FALSE(g().exists("ZOVInput"));
    EXPECT_EQ(avatar->cooldown, 1);
    // The alarm was set to 80 and has counted down once in the frame just run.
    EXPECT_EQ(avatar->alarm[8], 80 - 1);
    EXPECT_EQ(g().global("_keyboard_string").str(), "");
}

TEST_F(ChatEntries, DuelTalkEndsTheTurnEvenWithAForbiddenWord) {
    int turns = 0;
    // Stands in for the duel's turn script and counts its calls in the local variable, which has
    // to outlive the game's use of it.
    g().addScript("advanceTurn", [&](gd::Game&, gd::Instance*, const std::vector<gd::Value>&) {
        ++turns;
        return gd::Value(0);
    });
    // An empty line keeps the entry open. Checked first: the forbidden word below bans
    // alice, and the server then closes her connection, which sends the game to the
    // disconnect screen whenever the close arrives.
    auto* empty = g().create<CombatInput>(30, 170);
    t->run(1);
    t->press("ENTER");
    t->run(3);
    EXPECT_TRUE(g().exists("CombatInput"));
    EXPECT_EQ(turns, 0);
    // Removes the entry that was kept open, so the loop's existence checks see only its own
    // entries.
    empty->close();
    t->run(1);
    for (const char* text : {"good luck", "badword"}) {
        g().create<CombatInput>(30, 170);
        t->run(1);
        // Enter comes one frame after the text, so the line has been read before it is sent.
        t->script(std::string("0 type ") + text + "\n1 press ENTER");
        t->run(4);
        EXPECT_FALSE(g().exists("CombatInput")) << text;
    }
    // One turn for each of the two lines: the forbidden one must not leave the duel waiting.
    EXPECT_EQ(turns, 2);
}

}  // namespace
}  // namespace title_test
