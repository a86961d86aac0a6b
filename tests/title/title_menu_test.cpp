// The title room from start-up: its set-up, the three entries and their routes,
// the touch-control screen, and the two screen fades.
#include <fstream>

#include "core/game_lists.h"
#include "online/title_menu.h"
#include "platform/presence/presence.h"
#include "tests/title/title_fixture.h"

using namespace gloam;

namespace title_test {
namespace {

// Drives the title menu, the touch-control screen and the screen fades frame by frame. Games are
// built unstarted so that a test can still set the system name or first room before start. Most
// title tests then go through toTitle, press keys, run a few frames for the press to take effect,
// and read the menu's state, the room, the sounds or the toasts. The last test never starts its
// games and only asks for the registration page.
gd::test::Options offline() {
    gd::test::Options o;
    o.start = false;
    return o;
}

// Looks the menu up on every call, so no pointer is kept across a room change that replaces it.
MainMenu* menu(gd::Game& g) { return g.first<MainMenu>(); }

// Starts at the start-up room and runs until the title is up.
void toTitle(gd::test::TestGame& t) {
    gd::Game& g = t.game();
    g.start();
    // A fatal assertion leaves only this helper, not the test that called it, which carries on
    // with its next line.
    ASSERT_TRUE(t.runUntilRoom(room(g, "room_mainmenu"), 30));
    t.run(1);
    ASSERT_NE(menu(g), nullptr);
}

// Reaches the title once, leaves behind what a session would, then enters the room again and
// checks what its set-up cleared.
TEST(TitleRoom, StartUpReachesTheTitleWhoseSetUpCleansTheSession) {
    gd::test::TestGame t(offline());
    gd::Game& g = t.game();
    EXPECT_EQ(g.roomName(g.roomIndex()), "");  // not started yet
    toTitle(t);
    // A cancelled login came back here: its host, admin toggles and overlay go.
    struct StaleHost : gd::Instance {
        void onCreate() override { persistent = true; }
    };
    if (!g.kind("ZOV")) g.addKind<StaleHost>("ZOV", "", kHostObject);
    // Persistent, so the room change alone would not remove it: its absence afterwards is the work
    // of the title's set-up.
    g.create("ZOV")->persistent = true;
    // This host has no server to reach. Should its failed connection come in before the room
    // change, as it can on a loaded machine, the game would go to the disconnect screen instead.
    svc_on_connection_lost(g, 0);
    for (const char* name : {"ghost", "anticlip", "debug", "Level"}) g.global(name) = 1;
    g.global("FakeName") = "someone";
    // Counted before the three lists are made, so an equal count afterwards shows that all three
    // were freed.
    const int listsBefore = list_count(g);
    for (const char* name : {"enemyList", "drops", "inventory"}) g.global(name) = list_create(g);
    g.gotoRoom(room(g, "room_mainmenu"));
    t.run(2);
    EXPECT_FALSE(g.exists("ZOV"));
    for (const char* name : {"ghost", "anticlip", "debug", "Level", "step", "dummyExists"})
        EXPECT_EQ(g.global(name).num(), 0) << name;
    EXPECT_EQ(g.global("FakeName").str(), "");
    EXPECT_EQ(list_count(g), listsBefore);  // the session's lists are freed, not just dropped
    EXPECT_EQ(g.global("inventory").num(), 0);
    EXPECT_FALSE(g.input().cursorVisible);
    const PresenceFields& p = presence_fields(g);
    // At least two, since the title room was entered twice: at start-up and again by gotoRoom.
    EXPECT_GE(p.inits, 2);
    EXPECT_EQ(p.appId, installation(g).presenceAppId);
    EXPECT_EQ(p.largeImage, "korvanel");
    EXPECT_EQ(p.largeText, "KORVANEL ALPHA");
    // The music controller's room entry follows with no host: not logged in.
    EXPECT_EQ(p.details, g.kind("MusicCont") ? "(Not Logged In)" : "Main Menu");
}

TEST(TitleRoom, UpAndDownWrapAroundTheThreeEntries) {
    gd::test::TestGame t(offline());
    gd::Game& g = t.game();
    toTitle(t);
    // Starts from entry 0, so the first UP must wrap to 2 and the last DOWN must wrap from 2 back
    // to 0.
    const struct {
        const char* key;
        int p;
    } steps[] = {{"UP", 2}, {"UP", 1}, {"UP", 0}, {"DOWN", 1}, {"DOWN", 2}, {"DOWN", 0}};
    for (const auto& s : steps) {
        // Taken anew for each press, so every single move has to add a sound of its own.
        const size_t sounds = g.soundLog().size();
        t.press(s.key);
        t.run(3);
        EXPECT_EQ(menu(g)->p, s.p) << s.key;
        EXPECT_GT(g.soundLog().size(), sounds);
    }
}

TEST(TitleRoom, AccederWaitsSixtyFramesThenGoesToTheConnectRoomAndTakesNoMoreKeys) {
    gd::test::TestGame t(offline());
    gd::Game& g = t.game();
    toTitle(t);
    t.press("ENTER");
    t.run(2);
    ASSERT_EQ(menu(g)->zovload, 1);
    // 3 lies outside the entries 0 to 2. The later DOWN must leave it there, which shows that keys
    // are ignored once a choice is made.
    EXPECT_EQ(menu(g)->p, 3);
    // Read two frames after the press has run, hence the tolerance of 2 around the 60-frame wait
    // below.
    const long long chosen = g.frame();
    t.press("DOWN");
    t.run(2);
    EXPECT_EQ(menu(g)->p, 3);
    ASSERT_TRUE(t.runUntilRoom(room(g, "room_zov_connect"), 80));
    EXPECT_NEAR(static_cast<double>(g.frame() - chosen), 60, 2);
}

TEST(TitleRoom, RegistrarseOpensThePageEachTimeAndOnWindowsCopiesIt) {
    for (const char* os : {"linux", "windows"}) {
        gd::test::Options o = offline();
        o.serverUrl = "ws://127.0.0.1:7199";  // the service in use; nothing need answer there
        gd::test::TestGame t(o);
        gd::Game& g = t.game();
        g.setOsName(os);
        toTitle(t);
        t.press("DOWN");
        t.run(3);
        // Twice, because this entry does not lock the menu: the second ENTER must open the page
        // again, which on Windows gives a second toast.
        for (int i = 0; i < 2; ++i) {
            t.press("ENTER");
            t.run(3);
        }
        const std::string page = registration_page(g);
        // Derived from the service address: ws becomes http, the host and port stay, and /register
        // is added.
        EXPECT_EQ(page, "http://127.0.0.1:7199/register");  // the page of the service in use
        EXPECT_EQ(page.substr(page.size() - 9), "/register");
        EXPECT_EQ(t.backend().lastUrl(), page);
        EXPECT_EQ(menu(g)->p, 1);  // the menu stays
        const bool windows = std::string(os) == "windows";
        EXPECT_EQ(toasts(g).size(), windows ? 2u : 0u) << os;
        if (windows) {
            EXPECT_EQ(toasts(g)[0], "El link de la pagina#ha sido copiado al portapapeles.");
            EXPECT_EQ(g.clipboard(), page);
        }
    }
}

TEST(TitleRoom, SalirFadesToTheCrashRoomOnDesktopAndToTheTouchScreenOnAndroid) {
    for (bool android : {false, true}) {
        gd::test::Options o = offline();
        o.android = android;
        gd::test::TestGame t(o);
        gd::Game& g = t.game();
        toTitle(t);
        // From entry 0 this wraps straight to entry 2, the one under test.
        t.press("UP");
        t.run(3);
        t.press("ENTER");
        t.run(2);
        EXPECT_EQ(menu(g)->stuck, 1);
        // Pressed after the choice: the selection must stay at 3 while the fade runs.
        t.press("UP");
        t.run(2);
        EXPECT_EQ(menu(g)->p, 3);
        const int target = room(g, android ? "room_android_menu" : "room_crash");
        ASSERT_TRUE(t.runUntilRoom(target, 40)) << android;
    }
}

TEST(TitleRoom, TouchScreenWritesItsChoiceAtOnceAndBacksOutToTheTitle) {
    gd::test::Options o = offline();
    o.android = true;
    gd::test::TestGame t(o);
    gd::Game& g = t.game();
    g.setFirstRoom(room(g, "room_android_menu"));
    g.start();
    t.run(2);
    g.create("KeyCont");
    t.run(1);
    t.press("DOWN");
    t.run(3);
    t.press("ENTER");
    t.run(3);
    // The default of -1 differs from the expected 1, so a setting that was never written cannot
    // pass.
    EXPECT_EQ(g.settings().readReal("Controls", "control_type", -1), 1);
    EXPECT_EQ(toasts(g), std::vector<std::string>{"Reinicia el juego para aplicar los cambios."});
    EXPECT_EQ(g.roomIndex(), room(g, "room_android_menu"));
    t.press("ESCAPE");
    ASSERT_TRUE(t.runUntilRoom(room(g, "room_mainmenu"), 45));
}

TEST(ScreenFades, FadeToBlackChangesRoomOnceThirtyFiveFramesAfterCreation) {
    gd::test::TestGame t(offline());
    gd::Game& g = t.game();
    g.setFirstRoom(room(g, "room_menu"));
    g.start();
    t.run(1);
    fade_to_room(g, room(g, "room_banned"));
    // The reference for both the alpha sample at frame 5 and the room change at frame 35.
    const long long made = g.frame();
    int changes = 0, last = g.roomIndex();
    // Stays at -1 if the fade is already gone at frame 5, which then fails the check for 1 below.
    double alphaAt5 = -1;
    // Goes on for 25 frames past the expected change, so that a second room change would be
    // counted too.
    for (int i = 0; i < 60; ++i) {
        t.run(1);
        if (g.frame() - made == 5 && g.exists("effFadeToBlack")) alphaAt5 = g.first("effFadeToBlack")->get("fadeAlpha").num();
        if (g.roomIndex() != last) {
            ++changes;
            // Moves on to the new room, so that one change is counted once and not on every later
            // frame.
            last = g.roomIndex();
            EXPECT_EQ(g.frame() - made, 35);
        }
    }
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(last, room(g, "room_banned"));
    EXPECT_NEAR(alphaAt5, 1, 1e-9);
    EXPECT_FALSE(g.exists("effFadeToBlack"));
}

TEST(ScreenFades, BlackToFadeMadeBeforeARoomChangePlaysInTheNewRoom) {
    gd::test::TestGame t(offline());
    gd::Game& g = t.game();
    g.setFirstRoom(room(g, "room_menu"));
    g.start();
    t.run(1);
    // Made while room_menu is still current. It has to outlive the room change to be found in
    // room_banned.
    g.create<effBlackToFade>()->color = gd::makeColour(10, 13, 22);
    g.gotoRoom(room(g, "room_banned"));
    t.run(1);
    ASSERT_EQ(g.roomIndex(), room(g, "room_banned"));
    ASSERT_TRUE(g.exists("effBlackToFade"));
    // With the frame already run this makes 50, when the alpha has reached 0 but the effect must
    // still exist to be read.
    t.run(49);
    EXPECT_NEAR(g.first("effBlackToFade")->get("fadeAlpha").num(), 0, 1e-9);
    // Allows 30 more frames for the effect to remove itself. The exact frame is not checked.
    t.run(30);
    EXPECT_FALSE(g.exists("effBlackToFade"));
}

}  // namespace
}  // namespace title_test

namespace title_test {
namespace {

TEST(TitleRoom, RegistrationPageComesFromTheInstallationWhenSet) {
    const std::filesystem::path dir = gd::test::makeTempDir("gd-title-install");
    {
        // The unnamed stream closes at the end of this statement, so the file is complete on disk
        // before the game below is built.
        std::ofstream(dir / "installation.ini") << "[service]\nregister_page = https://accounts.example.org/join\n";
        gd::test::Options o;
        o.start = false;
        o.configDir = dir.string();
        o.serverUrl = "wss://play.example.org:7160/";
        gd::test::TestGame t(o);
        EXPECT_EQ(registration_page(t.game()), "https://accounts.example.org/join");
    }
    {
        // Opening the file again empties it, so the page set above is gone. The block has also
        // destroyed the first game by now.
        std::ofstream(dir / "installation.ini") << "[service]\nregister_page =\n";
        gd::test::Options o;
        o.start = false;
        o.configDir = dir.string();
        o.serverUrl = "wss://play.example.org:7160/";
        gd::test::TestGame t(o);
        // An empty setting falls back to the service address: wss becomes https, port 7160 stays,
        // and the trailing slash is not doubled.
        EXPECT_EQ(registration_page(t.game()), "https://play.example.org:7160/register");
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace title_test
