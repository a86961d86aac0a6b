/*
 * Walks a running game from room to room and checks what an entry changes: the music that plays
 * and the presence fields. MusicGame boots the game into a quiet starting room, and enter() asks
 * for a room and runs the frames the change needs. The checks then look into live game state, so
 * they depend on the rooms visited before. The logged-in test builds its own game, because it
 * needs a loopback server and a login before the first entry.
 */
#include "tests/core/core_fixture.h"
#include "world/MusicCont.h"
#include "world/area_names.h"
#include "world/music_table.h"

namespace {

struct MusicGame {
    gd::test::TestGame t{core_options()};
    MusicGame() { boot_to(t, room_no(t, "room_unused_255")); }
    void enter(const char* room) {
        t->gotoRoom(room_no(t, room));
        // gotoRoom alone does not change the room; the change happens while frames run, so a check
        // made before this would still see the old room.
        t.run(2);
    }
    // Looks the sound up by its number, not by its handle. Null means it is not playing, which
    // several tests expect.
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
    // A row whose sound is -1 is still a row. The next check shows the other case, a room with no
    // row, where the lookup gives null.
    EXPECT_EQ(music_row(g, "room_home_basement_5")->sound, -1);
    EXPECT_EQ(music_row(g, "room_waterfall_15"), nullptr);
}

TEST(coreMusic, TrackPlaysOnAcrossRoomsAndRestartsOnAnotherPitch) {
    MusicGame m;
    m.enter("room_ruins_puzzle1");
    const gd::PlayingSound* p = m.playing(15);
    ASSERT_NE(p, nullptr);
    // The number is copied because p points into the list of playing sounds, and the comparison
    // comes after another entry and 60 more frames.
    const int handle = p->handle;
    EXPECT_TRUE(p->loop);
    m.enter("room_ruins_puzzle2");
    m.t.run(60);
    ASSERT_NE(m.playing(15), nullptr);
    EXPECT_EQ(m.playing(15)->handle, handle);  // no restart

    // Level is set before the entry, so sound 37 has to start at pitch 0.2 straight away. Sound 15
    // has to stop, because the new room's track is a different one.
    m.t->global("Level") = 20;
    m.enter("room_newhome_15");
    ASSERT_NE(m.playing(37), nullptr);
    EXPECT_DOUBLE_EQ(m.playing(37)->pitch, 0.2);
    EXPECT_EQ(m.playing(15), nullptr);
    // The room stays the same here. The pitch must go from 0.2 to 1 within 30 frames from the
    // change of Level alone.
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
    // With the two frames of enter() this makes 33 frames, longer than the 30 allowed for a start
    // below, so a late start would show up here.
    m.t.run(31);
    EXPECT_EQ(m.playing(45), nullptr);
    // No room is entered after this, so the music has to start from a check repeated while the
    // room runs.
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
    // Entering the same room again leaves one controller of three. The unchanged handle shows that
    // the music was not restarted while the extra ones went away.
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
    // Both lines get a dummy text first, so the checks below prove that the entry overwrote them
    // and do not pass on untouched fields.
    presence_set_details(m.t.game(), "x");
    presence_set_state(m.t.game(), "x");
    // Only the difference is compared, so updates counted during boot or by the two calls above do
    // not matter.
    int before = presence_fields(m.t.game()).updates;
    m.enter("room_surface_kazzerins");  // no area-name row
    const PresenceFields& f = presence_fields(m.t.game());
    EXPECT_EQ(f.details, "(Not Logged In)");
    EXPECT_EQ(f.state, "");
    EXPECT_EQ(f.startTime, 0);
    EXPECT_EQ(f.updates - before, 2);

    before = f.updates;
    m.enter("room_ruins_puzzle1");  // a row: the area name follows the cleared state
    EXPECT_EQ(f.details, "(Not Logged In)");
    EXPECT_EQ(f.state, "Ruins - First Switches");
    EXPECT_EQ(f.updates - before, 3);
}

TEST(coreMusic, StateLineFollowsTheAreaNameTable) {
    MusicGame m;
    gd::Game& g = m.t.game();
    // A reference, not a copy: the fields read in the loop are those of the latest entry.
    const PresenceFields& f = presence_fields(g);
    // Which rooms share a text and which keep the one before: walked in order.
    const struct {
        const char* room;
        const char* state;
        // How many updates this one entry adds: 2 when the room has no row, 3 when it has one.
        int updates;
    } walk[] = {
        {"room_ruins_gosmera", "Ruins - Gosmera's Yard", 3},
        {"room_ruins_core", "Ruins - Gosmera's Yard", 3},
        {"room_ruins_candy", "Ruins - Candy Bowl", 3},
        {"room_home_1", "Gosmera's Home", 3},            // an area change
        {"room_home_basement_1", "", 2},                 // no row: nothing for the state
        {"room_waterfall_20", "Waterfall - Long Boardwalk", 3},
        {"room_waterfall_22", "Waterfall - Long Boardwalk", 3},
        {"room_waterfall_11", "Hushwater - Whispering Grass", 3},
        {"room_quorvane_bulvane_house_1", "Bulvane's House", 3},
        {"room_quorvane_bulvane_house_8", "Bulvane's House", 3},
        {"room_zov", "", 3},  // a row without text only sends again
    };
    // The order of the walk matters. room_zov comes after a room that shows a text, so its empty
    // state proves that the old text was cleared and not carried over.
    for (const auto& w : walk) {
        const int before = f.updates;
        m.enter(w.room);
        EXPECT_EQ(f.state, w.state) << w.room;
        EXPECT_EQ(f.updates - before, w.updates) << w.room;
    }
    // Every row's room exists and a row's text is set as written.
    ASSERT_NE(area_name_row(g, room_no(m.t, "room_brisselm_town")), nullptr);
    EXPECT_EQ(area_name_row(g, room_no(m.t, "room_brisselm_town_2"))->name,
              area_name_row(g, room_no(m.t, "room_brisselm_town"))->name);
    // A row may lack a name, which leaves the optional empty. A room without a row gives a null
    // pointer instead, so callers have to tell the two apart.
    EXPECT_FALSE(area_name_row(g, room_no(m.t, "room_mainmenu"))->name.has_value());
    EXPECT_EQ(area_name_row(g, room_no(m.t, "room_begin")), nullptr);
}

}  // namespace

#include "tests/support/service_fixture.h"

namespace {

TEST(coreMusic, LoggedInEntriesShowWorldRoleLevelAndKeepTheStateWhereNoRow) {
    // Declared before the game, so it is destroyed after it and the connection has its server for
    // the game's whole life.
    gd::test::LoopbackServer server{{{"alice"}}};
    gd::test::Options o = core_options();
    o.serverUrl = server.url;
    gd::test::TestGame t(o);
    boot_to(t, room_no(t, "room_unused_255"));
    ASSERT_TRUE(gd::test::svc_test_login(t, "alice"));
    gd::Instance* p = t->create("Player", 100, 100);
    ASSERT_NE(p, nullptr);
    t->global("Level") = 12;
    t->global("visiblename") = 0;  // the name drawing would set Role2 from the role list
    const PresenceFields& f = presence_fields(t.game());
    const struct {
        const char* room;
        const char* role;
        const char* details;
        const char* state;
        // Co-Owner gives soul_coowner, while Moderator and an empty role give soul_player, the
        // same icon as Player.
        const char* icon;
    } walk[] = {
        {"room_brisselm_spawnpoint", "Co-Owner", "GLOAMDEEP", "Brisselm - Pine Forest", "soul_coowner"},
        {"room_brisselm_town", "VIP", "QUILLMARSH??", "Brisselm Town", "soul_vip"},
        {"room_surface_kazzerins", "Admin", "GLOAMDEEP", "Brisselm Town", "soul_admin"},  // no row: kept
        {"room_town_beach", "Owner", "QUILLMARSH??", "Hometown - Beach", "soul_owner"},
        {"room_UBI_1", "Developer", "GLOAMDEEP", "UBI Tower - Front Desk", "soul_developer"},
        {"room_UBI_2", "Artist", "GLOAMDEEP", "UBI Tower - Open Offices", "soul_artist"},
        {"room_UBI_3", "Player", "GLOAMDEEP", "UBI Tower - Server Room", "soul_player"},
        {"room_UBI_4", "", "GLOAMDEEP", "UBI Tower - Rooftop", "soul_player"},
        {"room_intro", "Moderator", "GLOAMDEEP", "Lobby", "soul_player"},
    };
    for (const auto& w : walk) {
        // Looked up again in each round, because a pointer taken before a room change need not be
        // the Player of the present room.
        p = t->first("Player");
        ASSERT_NE(p, nullptr) << w.room;
        // The role must be in place before the entry, since the icon checked below is the one sent
        // on entering.
        p->set("Role2", std::string(w.role));
        t->gotoRoom(room_no(t, w.room));
        t.run(2);
        EXPECT_EQ(f.details, w.details) << w.room;
        EXPECT_EQ(f.state, w.state) << w.room;
        EXPECT_EQ(f.smallImage, w.icon) << w.room;
        EXPECT_EQ(f.smallText, "alice - LV 12") << w.room;
    }
}

}  // namespace
