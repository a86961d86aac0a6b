/*
 * Starts games in a temporary settings directory and checks the globals and controllers that exist
 * afterwards. Settings are covered by a table of ini texts, each with a game of its own, and the
 * controllers by following the start room into the title room. The touch layout rule is a plain
 * function of layout and screen size and needs no game.
 */
#include <filesystem>
#include <fstream>

#include "core/room_begin.h"
#include "tests/core/core_fixture.h"

using namespace gloam;

namespace {

struct SettingsCase {
    const char* ini;  // settings.ini content, nullptr: no file
    double music, sound, pvp, autorun, nameStyle, control, opacity;
};

TEST(coreStartup, SettingsAreReadWithDefaultsAndClamps) {
    const SettingsCase cases[] = {
        {nullptr, 1, 1, 1, 0, 0, 0, 70},
        {"[OPTIONS]\nMusic=5\nSound=0.5\nNAME_STYLE=7\n[Controls]\nopacity=150\n", 1, 0, 1, 0, 2, 0, 100},
        {"[OPTIONS]\nPVP_ENABLE=0\nAUTORUN_ENABLE=1\nNAME_STYLE=-1\n[Controls]\nopacity=-3\ncontrol_type=4\n", 1,
         1, 0, 1, 0, 1, 0},
        {"[OPTIONS]\nMusic=abc\n", 0, 1, 1, 0, 0, 0, 70},
    };
    // A value outside its range moves to the nearest end: opacity 150 gives 100 and -3 gives 0.
    // Text that is not a number is not treated as missing: Music=abc gives 0, not the default 1.
    for (const SettingsCase& c : cases) {
        auto dir = gd::test::makeTempDir("core-settings");
        if (c.ini) std::ofstream(dir / "settings.ini") << c.ini;
        {
            // The game lives in an inner block so that it is gone before its settings directory is
            // removed.
            gd::test::TestGame t(core_options(dir.string()));
            t->start();
            gd::Game& g = t.game();
            SCOPED_TRACE(c.ini ? c.ini : "(no file)");
            EXPECT_EQ(g.global("music").num(), c.music);
            EXPECT_EQ(g.global("sound").num(), c.sound);
            EXPECT_EQ(g.global("pvp_enable").num(), c.pvp);
            EXPECT_EQ(g.global("autorun_enable").num(), c.autorun);
            EXPECT_EQ(g.global("name_style").num(), c.nameStyle);
            EXPECT_EQ(g.global("Android_Control").num(), c.control);
            EXPECT_EQ(g.global("opacity_android").num(), c.opacity);
        }
        std::filesystem::remove_all(dir);
    }
}

TEST(coreStartup, StartRoomCreatesControllersAndMovesOn) {
    gd::test::TestGame t(core_options());
    t->start();
    gd::Game& g = t.game();
    EXPECT_EQ(g.count<GlobalCont>(), 1);
    EXPECT_EQ(g.count<KeyCont>(), 1);
    EXPECT_EQ(g.count<Event>(), 1);
    EXPECT_EQ(g.count("MusicCont"), 1);
    EXPECT_EQ(g.global("Android").num(), 0);
    EXPECT_EQ(g.global("gamepadID").num(), -1);
    EXPECT_EQ(g.global("playable").num(), 0);
    EXPECT_EQ(g.global("__gui_width").num(), g.overlayWidth());
    // On a desktop system the keyboard rooms pass straight through to the title room.
    EXPECT_TRUE(t.runUntilRoom(room_no(t, "room_mainmenu"), 5));
    // The controllers persist into the next room; a second one removes itself.
    EXPECT_EQ(g.count<GlobalCont>(), 1);
    // No frame runs between these calls and the counts, so a second controller must already be out
    // of the count when create returns.
    g.create<GlobalCont>();
    g.create<Event>();
    g.create<KeyCont>();
    EXPECT_EQ(g.count<GlobalCont>(), 1);
    EXPECT_EQ(g.count<Event>(), 1);
    EXPECT_EQ(g.count<KeyCont>(), 1);
}

// Layout 0 is kept on narrow screens and 1 on wide ones. 1920 by 1080 is about 1.78 and 2160 by
// 1080 is 2, so the limit lies between them.
TEST(coreStartup, TouchLayoutKeepsTheLayoutOfTheScreenShape) {
    EXPECT_TRUE(touch_layout_keeps(0, 1920, 1080));   // 16:9 is narrow
    EXPECT_FALSE(touch_layout_keeps(1, 1920, 1080));
    EXPECT_TRUE(touch_layout_keeps(1, 2160, 1080));   // 18:9 is wide
    EXPECT_FALSE(touch_layout_keeps(0, 2160, 1080));
    EXPECT_TRUE(touch_layout_keeps(0, 1080, 1920));   // portrait
}

}  // namespace
