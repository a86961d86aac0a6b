#include "tests/core/core_fixture.h"
#include "world/MusicCont.h"
#include "world/music_table.h"

namespace {

struct MusicGame {
    gd::test::TestGame t{core_options()};
    MusicGame() { boot_to(t, room_no(t, "room_unused_255")); }
    void enter(const char* room) {
        t->gotoRoom(room_no(t, room));
        t.run(2);
    }
    const gd::PlayingSound* playing(int sound) {
        for (const gd::PlayingSound& p : t->playing())
            if (p.sound == sound) return &p;
        return nullptr;
    }
};

TEST(coreMusic, TableHasEveryRowInTheRoomTable) {
    MusicGame m;
    gd::Game& g = m.t.game();
    ASSERT_EQ(music_rows(g).size(), 276u);
    for (const RoomMusicRow& r : music_rows(g)) EXPECT_GE(m.t->roomNumber(r.room), 0) << r.room;
    EXPECT_EQ(music_row(g, "room_intro")->sound, 45);
    EXPECT_EQ(music_row(g, "room_home_basement_5")->sound, -1);
    EXPECT_EQ(music_row(g, "room_waterfall_15"), nullptr);
}

TEST(coreMusic, TrackPlaysOnAcrossRoomsAndRestartsOnAnotherPitch) {
    MusicGame m;
    m.enter("room_ruins_puzzle1");
    const gd::PlayingSound* p = m.playing(15);
    ASSERT_NE(p, nullptr);
    const int handle = p->handle;
    EXPECT_TRUE(p->loop);
    m.enter("room_ruins_puzzle2");
    m.t.run(60);
    ASSERT_NE(m.playing(15), nullptr);
    EXPECT_EQ(m.playing(15)->handle, handle);  // no restart

    m.t->global("Level") = 20;
    m.enter("room_newhome_15");
    ASSERT_NE(m.playing(37), nullptr);
    EXPECT_DOUBLE_EQ(m.playing(37)->pitch, 0.2);
    EXPECT_EQ(m.playing(15), nullptr);
    m.t->global("Level") = 21;
    m.t.run(30);
    ASSERT_NE(m.playing(37), nullptr);
    EXPECT_DOUBLE_EQ(m.playing(37)->pitch, 1);

    m.enter("room_waterfall_15");  // no row: silence in the first frame
    EXPECT_EQ(m.playing(37), nullptr);
}

TEST(coreMusic, OptionOffStartsNothingAndOnRestartsWithinATick) {
    MusicGame m;
    m.t->global("music") = 0;
    m.enter("room_intro");
    m.t.run(31);
    EXPECT_EQ(m.playing(45), nullptr);
    m.t->global("music") = 1;
    m.t.run(30);
    EXPECT_NE(m.playing(45), nullptr);
}

TEST(coreMusic, OneControllerRemainsOnDesktop) {
    MusicGame m;
    m.enter("room_intro");
    const int handle = m.playing(45)->handle;
    m.t->create("MusicCont");
    m.t->create("MusicCont");
    m.enter("room_intro");
    EXPECT_EQ(m.t->count("MusicCont"), 1);
    EXPECT_EQ(m.playing(45)->handle, handle);
}

}  // namespace

#include "platform/presence/presence.h"

using namespace gloam;

namespace {

TEST(coreMusic, RoomEntryWithoutServiceShowsNotLoggedIn) {
    MusicGame m;
    presence_set_details(m.t.game(), "x");
    const int before = presence_fields(m.t.game()).updates;
    m.enter("room_ruins_puzzle1");
    const PresenceFields& f = presence_fields(m.t.game());
    EXPECT_EQ(f.details, "(Not Logged In)");
    EXPECT_EQ(f.state, "");
    EXPECT_EQ(f.startTime, 0);
    EXPECT_EQ(f.updates - before, 2);
}

}  // namespace
