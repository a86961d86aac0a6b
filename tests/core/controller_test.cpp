/*
 * Exercises the per-frame upkeep of the global controller, its reload, the quit overlay, the debug
 * key and the end of a lost duel. A test boots its own headless game through boot_to, which
 * already runs one frame, then writes globals or feeds keys and steps a counted number of frames
 * before it looks. A written global takes effect when a frame runs, so the order is write, run,
 * check. Some frame counts are themselves the thing under test.
 */
#include "core/game_lists.h"
#include "tests/core/core_fixture.h"

using namespace gloam;

namespace {

TEST(coreGlobalController, MaxHpFollowsTheLevelEveryFrame) {
    // Up to level 19 the values fit 16 + 4 * level, so 19 gives 92. From 20 on the maximum is 99,
    // where that sum would give 96.
    const std::pair<double, double> cases[] = {{0, 16}, {1, 20}, {19, 92}, {20, 99}, {21, 99}, {40, 99}};
    gd::test::TestGame t(core_options());
    boot_to(t, room_no(t, "room_unused_255"));
    GlobalCont* gc = global_cont(t.game());
    ASSERT_NE(gc, nullptr);
    for (auto [level, maxHP] : cases) {
        t->global("Level") = level;
        gc->maxHP = 500;  // whatever a battle wrote
        gc->hp = 150;
        t.run(1);
        EXPECT_EQ(gc->maxHP, maxHP) << level;
        EXPECT_EQ(gc->hp, 99);  // clamped, not capped at maxHP
    }
}

TEST(coreGlobalController, PlayerLoadStartsFullAndKeepsOneInventoryList) {
    gd::test::TestGame t(core_options());
    boot_to(t, room_no(t, "room_unused_255"));
    gd::Game& g = t.game();
    g.global("Level") = 20;
    g.defineRoom("room_init").setup = nullptr;  // GlobalCont alone, without the player load
    g.gotoRoom(room_no(t, "room_init"));
    t.run(1);
    auto reload = [&] {
        g.destroyAll("GlobalCont");
        return g.create<GlobalCont>();
    };
    GlobalCont* gc = reload();
    // 16 + 4 * 20 = 96. No frame has run since the creation, so the per-frame rule that gives 99
    // at level 20 has not been applied yet.
    EXPECT_EQ(gc->hp, 96);
    // Counted after the first reload, so the inventory list is already included and the next three
    // loads must not add another.
    const int lists = list_count(g);
    ASSERT_NE(list_of(g, "inventory"), nullptr);
    for (int i = 0; i < 3; ++i) reload();
    EXPECT_EQ(list_count(g), lists);
    EXPECT_EQ(g.count<KeyCont>(), 1);
}

TEST(coreGlobalController, MusicOffSilencesTheMusicGroup) {
    gd::test::TestGame t(core_options());
    boot_to(t, room_no(t, "room_unused_255"));
    gd::Game& g = t.game();
    g.playSound(0, 1, true);
    g.playSound("sndHeal");
    g.global("music") = 0;
    t.run(1);
    EXPECT_FALSE(g.soundIsPlaying(0));
    EXPECT_TRUE(g.soundIsPlaying(g.soundNumber("sndHeal")));
}

TEST(coreGlobalController, HoldingEscapeQuitsAndReleasingCancels) {
    gd::test::TestGame t(core_options());
    boot_to(t, room_no(t, "room_unused_255"));
    gd::Game& g = t.game();
    t.script("0 down ESCAPE\n20 up ESCAPE");
    t.run(3);
    EXPECT_EQ(g.count<Escape>(), 1);
    // This reaches frame 25, past the release at frame 20.
    t.run(22);
    EXPECT_EQ(g.count<Escape>(), 0);
    EXPECT_FALSE(g.ended());
    t.down("ESCAPE");
    // The hold must still be pending after 60 frames and must have ended the game by frame 80.
    t.run(60);
    Escape* e = g.first<Escape>();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->num, 2);
    t.run(20);
    EXPECT_TRUE(g.ended());
}

TEST(coreGlobalController, F3TogglesDebugOnlyWhenFree) {
    gd::test::TestGame t(core_options());
    boot_to(t, room_no(t, "room_unused_255"));
    gd::Game& g = t.game();
    g.global("playable") = 1;
    t.press("F3");
    t.run(2);
    EXPECT_EQ(g.global("debug").num(), 1);
    // With chatmenu set the key is ignored; a second toggle would have put debug back to 0.
    g.global("chatmenu") = 1;
    t.press("F3");
    t.run(2);
    EXPECT_EQ(g.global("debug").num(), 1);
}

}  // namespace

namespace {

TEST(coreGlobalController, LostDuelCountsALossAndReloadsThePlayer) {
    gd::test::TestGame t(core_options());
    boot_to(t, room_no(t, "room_pvp"));
    gd::Game& g = t.game();
    g.global("pvpLoses") = 2;
    g.defineRoom("room_init").setup = nullptr;  // the reload's target, not the load itself
    g.create<GameOver>();
    EXPECT_EQ(g.global("pvpLoses").num(), 3);
    // The loss is counted at creation, before a frame runs, but the room change waits until frame
    // 60 or 61.
    t.run(59);
    EXPECT_EQ(g.roomIndex(), room_no(t, "room_pvp"));
    EXPECT_TRUE(t.runUntilRoom(room_no(t, "room_init"), 2));
}

TEST(coreGlobalController, AndroidNeverOpensTheQuitOverlay) {
    gd::test::Options o = core_options();
    o.android = true;
    gd::test::TestGame t(o);
    boot_to(t, room_no(t, "room_unused_255"));
    EXPECT_EQ(t->global("Android").num(), 1);
    t.down("ESCAPE");
    // Three frames are enough for the overlay to appear in the Escape test above, so five would
    // show it here.
    t.run(5);
    EXPECT_EQ(t->count<Escape>(), 0);
}

}  // namespace
