/*
 * Plays the doors and the save dialog through a booted game and, where a record is needed, a
 * loopback service. DoorGame puts the avatar inside a stretched door, so the door acts without any
 * walking; SaveGame logs in and enters a room with one save point. Doors work by queueing steps
 * that run over several frames, so tests wait for a room or a frame count. Saved values are read
 * back with zov_player_ini_read, whose last argument is the default that shows nothing was
 * written.
 */
#include "core/RoomDoor.h"
#include "online/obj_save_point.h"
#include "online/zov_save.h"
#include "tests/core/core_fixture.h"
#include "tests/support/service_fixture.h"

using namespace gloam;

namespace {

// The save record lives on the service: tests that read it back log in first.
inline gd::test::Options online_options(const std::string& url) {
    gd::test::Options o = core_options();
    o.serverUrl = url;
    return o;
}

struct DoorGame {
    // Declared before t: the game's options need the server's url, and members are destroyed in
    // reverse order, so the game goes before the server it talks to.
    std::unique_ptr<gd::test::LoopbackServer> server;
    gd::test::TestGame t;
    int entries = 0;  // entries into the target room

    DoorGame(const char* doorKind, std::vector<std::pair<std::string, gd::Value>> settings, bool online = false)
        : server(online ? std::make_unique<gd::test::LoopbackServer>(std::vector<gd::test::LoopbackAccount>{{"alice"}})
                        : nullptr),
          t(online_options(server ? server->url : "")) {
        // The stretch makes the door cover the avatar at (100, 100), so it is touched from the
        // first frame in the room.
        settings.push_back({"image_xscale", 10});
        settings.push_back({"image_yscale", 10});
        t->defineRoom("room_ruins_puzzle1").place(doorKind, 50, 50, settings);
        // The lambda keeps the address of this object, so a DoorGame has to stay where it was
        // built.
        t->defineRoom("room_ruins_puzzle2").setup = [this](gd::Game&) { ++entries; };
        boot_to(t, room_no(t, "room_unused_255"));
        // The login must come before the door room is entered, since a Saveway writes the record
        // as soon as it is touched.
        if (server) {
            EXPECT_TRUE(gd::test::svc_test_login(t, "alice"));
        }
        // Created in the neutral room and carried along by the room change. Tests fetch it again
        // through player(), because a door may remove it.
        gd::Instance* p = t->create("Player", 100, 100);
        EXPECT_NE(p, nullptr);
        t->gotoRoom(room_no(t, "room_ruins_puzzle1"));
        t.run(1);
    }
    gd::Instance* player() { return t->first("Player"); }
};

TEST(coreDoors, PathwayTouchedForManyFramesChangesRoomOnce) {
    DoorGame d("Pathway", {{"path_dest", 30}, {"dest_x", "player"}, {"dest_y", 230}});
    d.t->global("playable") = 1;
    // This pathway leads to room 30 instead of the fixture's target, so the entry counter is
    // attached there too.
    d.t->defineRoom(30).setup = [&](gd::Game&) { ++d.entries; };
    // The avatar keeps touching the door in these frames. A second trigger would append three more
    // steps and leave five waiting instead of two.
    d.t.run(3);
    EXPECT_EQ(d.t->global("playable").num(), 0);
    EXPECT_EQ(event_queue_size(d.t.game()), 2);  // one sequence: its fade out is running
    EXPECT_TRUE(d.t.runUntilRoom(30, 20));
    // Leaves time for a repeated sequence to enter the room again before the entries are counted.
    d.t.run(15);
    EXPECT_EQ(d.entries, 1);
    ASSERT_NE(d.player(), nullptr);
    EXPECT_DOUBLE_EQ(d.player()->x, 100);  // "player" keeps the avatar's x
    EXPECT_DOUBLE_EQ(d.player()->y, 230);
}

TEST(coreDoors, DefaultPathwayLeadsToTheLobby) {
    DoorGame d("Pathway", {});
    EXPECT_TRUE(d.t.runUntilRoom(room_no(d.t, "room_intro"), 15));
    EXPECT_DOUBLE_EQ(d.player()->x, 20);
    EXPECT_DOUBLE_EQ(d.player()->y, 20);
}

TEST(coreDoors, ShopwayStoresTheWayBack) {
    DoorGame d("Shopway", {{"path_dest", 20}, {"dest_x", 0}, {"dest_y", 0}});
    gd::Game& g = d.t.game();
    EXPECT_TRUE(d.t.runUntilRoom(room_no(d.t, "room_shop"), 15));
    EXPECT_EQ(g.global("shopRoom").num(), room_no(d.t, "room_ruins_puzzle1"));
    EXPECT_DOUBLE_EQ(g.global("shopY").num(), 110);
    // The middle of the door: 20 wide, stretched 10 times, from x 50, which gives 50 + 100 = 150.
    EXPECT_DOUBLE_EQ(g.global("shopX").num(), 50 + 20 * 10 / 2);
    EXPECT_FALSE(d.player()->visible);
}

TEST(coreDoors, SavewayStoresTheBasementForPlayersOnly) {
    DoorGame d("Saveway", {}, true);
    d.t.run(3);
    // Neither value equals the default passed here, so both must come from the stored record.
    EXPECT_EQ(zov_player_ini_read(d.t.game(), "Pos", "ID", 0).num(), -10);
    EXPECT_EQ(zov_player_ini_read(d.t.game(), "Pos", "Place", "").str(), "Basement");
}

TEST(coreDoors, ResetwayWipesAndReloads) {
    DoorGame d("Resetway", {});
    d.t->defineRoom("room_init").setup = nullptr;  // the door alone, not the player load after it
    d.t.run(2);
    // With the set-up of room_init removed nothing creates a new avatar, so a null here shows that
    // the door itself removed the old one.
    EXPECT_EQ(d.player(), nullptr);
    EXPECT_EQ(d.t->roomIndex(), room_no(d.t, "room_init"));
}

// ---- save point and dialog -------------------------------------------------------

struct SaveGame {
    // Built before t for the same reason as in DoorGame: its url goes into the game's options.
    gd::test::LoopbackServer server{{{"alice"}}};
    gd::test::TestGame t{online_options(server.url)};
    SaveGame() {
        t->defineRoom("room_brisselm_spawnpoint")
            .place("obj_save_point", 100, 100, {{"save_id", 6}, {"place", "BRISSELM - Spawnpoint"}});
        boot_to(t, room_no(t, "room_unused_255"));
        EXPECT_TRUE(gd::test::svc_test_login(t, "alice"));
        t->gotoRoom(room_no(t, "room_brisselm_spawnpoint"));
        t.run(1);
    }
    obj_save_dialog* open() {
        // Fires the save point's event directly, so no avatar, facing or key press is involved and
        // no confirm is left over to reach the dialog. The result is null if no dialog appeared.
        t->first("obj_save_point")->perform(0);
        return t->first<obj_save_dialog>();
    }
    std::vector<std::string> texts() {
        std::vector<std::string> out;
        for (const gd::DrawCmd& c : t->drawList())
            if (c.op == gd::DrawOp::Text && c.view == -1) out.push_back(c.text);
        // Texts from the last drawn frame, so a test has to run a frame after a change before it
        // calls this.
        return out;
    }
};

bool has(const std::vector<std::string>& v, const std::string& s) {
    // Compares whole strings: "LV 8" does not match a drawn "LV 80".
    return std::find(v.begin(), v.end(), s) != v.end();
}

TEST(coreSaveDialog, TheConfirmThatOpensItDoesNotSave) {
    SaveGame s;
    gd::Game& g = s.t.game();
    gd::Instance* point = g.first("obj_save_point");
    ASSERT_NE(point, nullptr);
    // The avatar stands just left of the save point, facing it.
    gd::Instance* p = g.create("Player", point->x - 6, point->y + 10);
    ASSERT_NE(p, nullptr);
    p->set("dir", 0);
    g.global("playable") = 1;
    s.t.run(15);  // past the interaction lock of a fresh avatar
    s.t.press("Z");
    // The press may take a few frames to open the dialog. The loop stops at the first frame that
    // has one, so the frames run next show whether that same press is also taken as a choice.
    for (int f = 0; f < 10 && !g.exists("obj_save_dialog"); ++f) s.t.run(1);
    ASSERT_EQ(g.count<obj_save_dialog>(), 1);
    s.t.run(5);
    obj_save_dialog* d = g.first<obj_save_dialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->select, 0);  // Save still chosen, nothing saved
    // 0 is the default; a save at this point would have stored its save_id, 6.
    EXPECT_EQ(zov_player_ini_read(g, "Pos", "ID", 0).num(), 0);
    s.t.press("RIGHT");
    s.t.run(2);
    EXPECT_EQ(d->select, 1);  // Return can be chosen
    s.t.press("Z");
    s.t.run(2);
    EXPECT_EQ(g.count<obj_save_dialog>(), 0);
    EXPECT_EQ(zov_player_ini_read(g, "Pos", "ID", 0).num(), 0);
}

TEST(coreSaveDialog, FreshRecordShowsDashes) {
    SaveGame s;
    obj_save_dialog* d = s.open();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->AU, "--");
    EXPECT_EQ(d->placedisplay, "--");
    EXPECT_EQ(d->level, "--");
    EXPECT_EQ(d->timeText(), "--:--");
    // The dialog was opened between frames, so its text is in the draw list only after one has
    // run.
    s.t.run(1);
    auto texts = s.texts();
    EXPECT_TRUE(has(texts, "--:--"));
    EXPECT_TRUE(has(texts, "LV --"));
}

TEST(coreSaveDialog, SavedRecordAndSaving) {
    SaveGame s;
    gd::Game& g = s.t.game();
    // A save made at the town's save point after 3725 seconds at level 7.
    g.global("Level") = 7;
    g.global("saveID") = 9;
    // The timer counts 100000000 units a second, and 3725 seconds are 62 * 60 + 5, shown as 62:05.
    // Minutes are not carried into hours.
    play_timer_set(g, 3725LL * 100000000);
    gd::Instance* town = g.create("obj_save_point");
    town->set("place", "BRISSELM - Town");
    zov_autosave(g, town, 1);
    // Leaves the room's own point, with save_id 6, as the one that open() finds.
    town->destroy();

    obj_save_dialog* d = s.open();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->AU, "QUILLMARSH??");
    EXPECT_EQ(d->placedisplay, "BRISSELM - Town");
    EXPECT_EQ(d->level, "7");
    EXPECT_EQ(d->timeText(), "62:05");
    EXPECT_EQ(g.global("playable").num(), 0);

    // Changed while the dialog is open: the new level must show after saving, and the low hp must
    // be refilled.
    g.global("Level") = 8;
    global_cont(g)->hp = 3;
    s.t.run(1);
    s.t.press("RIGHT");
    s.t.run(2);
    EXPECT_EQ(d->select, 1);
    s.t.press("LEFT");
    s.t.run(2);
    EXPECT_EQ(d->select, 0);
    s.t.press("Z");
    s.t.run(2);
    // 3 is the state after a save. The dialog stays open with the new record, ignores left and
    // right, and closes on the next confirm.
    EXPECT_EQ(d->select, 3);
    EXPECT_EQ(d->c_select, gd::kYellow);
    EXPECT_EQ(d->AU, "GLOAMDEEP");
    EXPECT_EQ(d->placedisplay, "BRISSELM - Spawnpoint");
    EXPECT_EQ(d->level, "8");
    EXPECT_EQ(d->timeText(), "62:05");  // the play time read at opening
    EXPECT_EQ(global_cont(g)->hp, global_cont(g)->maxHP);
    EXPECT_EQ(zov_player_ini_read(g, "Pos", "ID", 0).num(), 6);
    auto texts = s.texts();
    EXPECT_TRUE(has(texts, "LV 8"));
    EXPECT_TRUE(has(texts, "GLOAMDEEP"));
    s.t.press("RIGHT");
    s.t.run(2);
    EXPECT_EQ(d->select, 3);
    s.t.press("Z");
    s.t.run(2);
    EXPECT_EQ(g.count<obj_save_dialog>(), 0);
    EXPECT_EQ(g.global("playable").num(), 1);
}

TEST(coreSaveDialog, LobbySaveShowsNoWorldAndNeverSavedShowsZeroAfterSaving) {
    SaveGame s;
    gd::Game& g = s.t.game();
    g.global("saveID") = 0;
    // The login before it runs as many frames as the machine needs; start this save from no play time.
    play_timer_set(g, 0);
    gd::Instance* lobby = g.create("obj_save_point");
    lobby->set("place", "Lobby");
    zov_autosave(g, lobby, 1);
    lobby->destroy();
    obj_save_dialog* d = s.open();
    EXPECT_EQ(d->AU, "--");
    EXPECT_EQ(d->placedisplay, "Lobby");
    // A stored play time of zero shows the same dashes as a record that was never saved.
    EXPECT_EQ(d->timeText(), "--:--");
    s.t.run(1);
    // Secondary and primary together with Save chosen: saves and closes.
    s.t.script("0 down Z\n0 down X\n1 up Z\n1 up X");
    s.t.run(2);
    EXPECT_EQ(g.count<obj_save_dialog>(), 0);
    EXPECT_EQ(zov_player_ini_read(g, "Pos", "ID", 0).num(), 6);
}

TEST(coreSaveDialog, SavePointTable) {
    SaveGame s;
    gd::Game& g = s.t.game();
    // For id 24 the room number comes back even though the key is neither "room" nor "place".
    EXPECT_EQ(zov_loadroom(g, 24, "x"), 216);
    EXPECT_EQ(zov_loadroom(g, 0, "room"), 0);
    EXPECT_EQ(zov_loadroom(g, 5, "place"), 0);
    EXPECT_EQ(zov_loadroom(g, 9, "room"), 73);
    // The ID that the Saveway door stores.
    EXPECT_EQ(zov_loadroom(g, -10, "room"), 78);
    EXPECT_EQ(zov_loadroom(g, 1, "room"), 44);
    EXPECT_EQ(zov_loadroom(g, 25, "room"), 352);
}

}  // namespace
