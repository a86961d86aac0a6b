// The save record on the real server: what an autosave writes, in which order,
// what it deletes, the reset, and the player load built on it.
#include <sqlite3.h>

#include "core/KeyCont.h"
#include "online/room_init.h"
#include "online/zov_save.h"
#include "server/storage.h"
#include "tests/online/online_fixture.h"

using namespace gloam;

namespace online_test {
namespace {

// The account's store rows in the order the server first stored them.
std::vector<std::string> storedKeys(const std::string& db, const std::string& name) {
    std::vector<std::string> out;
    sqlite3* h = nullptr;
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return out;
    sqlite3_stmt* st = nullptr;
    // Just the stored name is lowercased by the query, so `name` has to be passed in lower case.
    // For an unknown account the subquery yields NULL, no row matches, and the result is an empty
    // list.
    sqlite3_prepare_v2(h,
                       "SELECT section, key FROM player_store WHERE account = "
                       "(SELECT id FROM accounts WHERE lower(name) = ?) ORDER BY rowid",
                       -1, &st, nullptr);
    sqlite3_bind_text(st, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    // Section and key are joined with a slash, so "Pos" and "ID" become "Pos/ID", the form the
    // expected lists use. SQLite's text pointers are valid until the next step, so each row is
    // copied into a string at once.
    while (sqlite3_step(st) == SQLITE_ROW)
        out.push_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) + "/" +
                      reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
    // The statement has to be finalized first, because sqlite3_close refuses to close a connection
    // that still has one open.
    sqlite3_finalize(st);
    sqlite3_close(h);
    return out;
}

// Reads one value from the database file through a store opened for this call, so it sees what the
// server has written and not a client's copy. Tests therefore settle the game before calling it. A
// missing account or key comes back as a marker string, which makes a failed comparison readable
// and lets a test check for absence.
gd::server::Val stored(const std::string& db, const std::string& name, const std::string& sec,
                       const std::string& key) {
    auto store = gd::server::openSqlite(db);
    auto acct = store->accountByName(name);
    if (!acct) return std::string("<no account>");
    for (const auto& e : store->playerStore(acct->id))
        if (e.section == sec && e.key == key) return e.value;
    return std::string("<absent>");
}

// Returns -1 both for an unknown account and for a list without an entry, which keeps "no score"
// apart from a real score of 0.
double score(const std::string& db, const std::string& name, int list) {
    auto store = gd::server::openSqlite(db);
    auto acct = store->accountByName(name);
    auto s = acct ? store->score(list, acct->id) : std::nullopt;
    return s ? *s : -1;
}

class onlineSave : public OnlineTest {};

TEST_F(onlineSave, AutosaveWritesEveryKeyInOrderDeletesLegacyKeysAndAddsPlayTime) {
    Peer& a = open("alice");
    gd::Game& g = a.g();
    // An older record's item texts.
    svc_player_store_write(g, "Player", "ItemName3", "Stick");
    svc_player_store_write(g, "Player", "ItemFlavor0", "old");
    // The old rows must have reached the server before the save runs, or their absence afterwards
    // would prove nothing about deletion.
    ASSERT_TRUE(gd::test::svc_test_settle(*a.t));
    // Level and EXP carry fractions to show rounding on the way into the record: 7.6 is stored as
    // 8 and 12.4 as 12.
    for (auto [name, v] : std::initializer_list<std::pair<const char*, double>>{
             {"Level", 7.6}, {"EXP", 12.4}, {"G", 55}, {"skin", 3}, {"Outfit", 1}, {"pets", 1}, {"petxp", 5},
             {"petlevel", 2}, {"pvpWins", 4}, {"pvpLoses", 2}, {"dummyExists", 2}, {"kills", 9}, {"spares", 3},
             {"Quorvane", 1}, {"badge", 5}, {"saveID", 24}})
        g.global(name) = v;
    g.global(inventory_item_global(0, 3)) = 12;
    // The timer counts 100000000 units to the second, so this value is stored as a play time of
    // 65.
    play_timer_set(g, 65LL * 100000000);
    gd::Instance* point = g.create("obj_save_point", 10, 10);
    point->set("place", "Ruined Garden - Entrance");
    // With 1 as the last argument the save also records the position and the highscores; the later
    // save with 0 leaves both alone. The timer is back at zero afterwards, so the next save adds
    // just the time played since.
    zov_autosave(g, point, 1);
    EXPECT_EQ(play_timer(g), 0);
    ASSERT_TRUE(gd::test::svc_test_settle(*a.t));

    std::vector<std::string> want = {
        "Player/Playtime",     "Pos/ID",           "Pos/Place",          "Player/yOffset",
        "Settings/Badge",      "Basic Stat/Used SkinID", "Basic Stat/PvP Wins", "Basic Stat/PvP Loses",
        "Stat/Karvoth",        "Stat/EXPs",        "Stat/Gold",          "Basic Stat/Used Outfit",
        "Basic Stat/Pet",      "Basic Stat/Pet XP", "Basic Stat/Pet Level", "Enemy/Dummy",
        "Enemy/kills",         "Enemy/spares",     "Unlocked AUs/Quorvane"};
    // The eight inventory slots follow the 19 fixed keys in slot order, 27 rows in all. The vector
    // comparison fails on a wrong order as well as on a missing or extra row.
    for (int n = 0; n < 8; ++n) want.push_back("Inventory/ItemID" + std::to_string(n));
    EXPECT_EQ(storedKeys(server.db, "alice"), want);  // the legacy rows are gone
    EXPECT_EQ(stored(server.db, "alice", "Stat", "Karvoth"), gd::server::Val(8.0));
    EXPECT_EQ(stored(server.db, "alice", "Stat", "EXPs"), gd::server::Val(12.0));
    EXPECT_EQ(stored(server.db, "alice", "Pos", "Place"), gd::server::Val(std::string("Ruined Garden - Entrance")));
    EXPECT_EQ(stored(server.db, "alice", "Inventory", "ItemID0"), gd::server::Val(12.0));
    EXPECT_EQ(stored(server.db, "alice", "Player", "Playtime"), gd::server::Val(65.0));
    EXPECT_EQ(score(server.db, "alice", hs::level), 8);
    EXPECT_EQ(score(server.db, "alice", hs::gold), 55);
    EXPECT_EQ(score(server.db, "alice", hs::pvp_losses), 2);

    // A save elsewhere adds the new seconds and keeps the position and the highscores.
    g.global("saveID") = 3;
    // Level 9 goes into the record, as the read after the next login shows, while the level
    // highscore stays at 8.
    g.global("Level") = 9;
    play_timer_set(g, 10LL * 100000000);
    zov_autosave(g, point, 0);
    ASSERT_TRUE(gd::test::svc_test_settle(*a.t));
    // 65 seconds from the first save plus 10 from this one.
    EXPECT_EQ(stored(server.db, "alice", "Player", "Playtime"), gd::server::Val(75.0));
    EXPECT_EQ(stored(server.db, "alice", "Pos", "ID"), gd::server::Val(24.0));
    EXPECT_EQ(score(server.db, "alice", hs::level), 8);

    // Another login of the same account reads it all back.
    peers.clear();
    // Clearing the peers destroyed the first game, so `a`, `g` and `point` are dangling from here
    // on and the rest of the test must go through `again`.
    Peer& again = open("alice");
    EXPECT_EQ(zov_player_ini_read(again.g(), "Stat", "Karvoth", 1).num(), 9);
    EXPECT_EQ(zov_player_ini_read(again.g(), "Pos", "Place", "").str(), "Ruined Garden - Entrance");
    // The last argument is the fallback for a missing key. Getting "none" instead of "Stick" shows
    // that the deletion also holds for a new login.
    EXPECT_EQ(zov_player_ini_read(again.g(), "Player", "ItemName3", "none").str(), "none");

    // The reset keeps the settings and resets the highscores.
    zov_format(again.g());
    ASSERT_TRUE(gd::test::svc_test_settle(*again.t));
    EXPECT_EQ(storedKeys(server.db, "alice"), (std::vector<std::string>{"Settings/Badge"}));
    // The scores return to starting values, 1 and 0, and are not removed; a removed entry would
    // read as -1.
    EXPECT_EQ(score(server.db, "alice", hs::level), 1);
    EXPECT_EQ(score(server.db, "alice", hs::gold), 0);
}

TEST_F(onlineSave, HighscoresWaitForAllSixLists) {
    // This server is built with false where the fixture passes true. `open` connects to the
    // fixture's server, so the test repeats its boot steps by hand: define the room, start, enter
    // the room, run one frame, log in.
    gd::test::LoopbackServer bare({{"alice"}}, false);
    gd::test::Options o;
    o.start = false;
    o.serverUrl = bare.url;
    gd::test::TestGame t(o);
    t->defineRoom(kRoomA);
    t->start();
    t->gotoRoom(kRoomA);
    t.run(1);
    ASSERT_TRUE(gd::test::svc_test_login(t, "alice"));
    t->create("Player", 100, 100);
    t->global("Level") = 4;
    t->global("saveID") = 2;
    zov_autosave(t.game(), nullptr, 1);
    ASSERT_TRUE(gd::test::svc_test_settle(t));
    EXPECT_EQ(stored(bare.db, "alice", "Stat", "Karvoth"), gd::server::Val(4.0));
    // The save itself went through, as the stored level shows, but no highscore was posted even
    // though the last argument was 1.
    EXPECT_EQ(score(bare.db, "alice", hs::level), -1);
}

TEST_F(onlineSave, NewAccountLoadsIntoTheHubAndSavesItsDefaults) {
    Peer& a = open("alice", kRoomA, 100, 100);
    gd::Game& g = a.g();
    const int init = g.roomNumber("room_init"), intro = g.roomNumber("room_intro");
    // A value no new player has, so reading 1 after the load proves that the load set it.
    g.global("Level") = 0;
    g.gotoRoom(init);
    ASSERT_TRUE(until([&] { return g.roomIndex() == intro; }));
    Player* p = a.player();
    ASSERT_NE(p, nullptr);
    EXPECT_DOUBLE_EQ(p->x, 188);
    EXPECT_DOUBLE_EQ(p->y, 273);
    EXPECT_EQ(g.global("initReset").num(), 2);
    for (auto [name, v] : std::initializer_list<std::pair<const char*, double>>{
             {"Level", 1}, {"G", 0}, {"skin", 0}, {"petlevel", 1}, {"badge", -1}, {"encounterMode", 0},
             {"lastID", 0}, {"idPVP", 0}})
        EXPECT_EQ(g.global(name).num(), v) << name;
    EXPECT_EQ(g.global(inventory_item_global(3, 3)).num(), 0);
    ASSERT_TRUE(gd::test::svc_test_settle(*a.t));
    // Loading an empty record also writes the defaults back to the server. The position is the
    // exception: Pos/ID stays absent until a save that records it.
    EXPECT_EQ(stored(server.db, "alice", "Stat", "Karvoth"), gd::server::Val(1.0));
    EXPECT_EQ(stored(server.db, "alice", "Basic Stat", "Pet Level"), gd::server::Val(1.0));
    EXPECT_EQ(stored(server.db, "alice", "Inventory", "ItemID7"), gd::server::Val(0.0));
    EXPECT_EQ(stored(server.db, "alice", "Pos", "ID"), gd::server::Val(std::string("<absent>")));
    // It joined (here: created) the shared overworld session.
    ASSERT_TRUE(until([&] { return svc_session_current(g) >= 0; }));
    EXPECT_EQ(svc_session_type(g, svc_session_current(g)), 1);
    EXPECT_EQ(svc_other_get_real(g, a.id(), "Level"), 1);
    // The loaded controllers, the camera among them, go on into every later room.
    EXPECT_EQ(g.count("Camera"), 1);
    g.gotoRoom(g.roomNumber("room_ruins_save1"));
    ASSERT_TRUE(until([&] { return g.roomIndex() == g.roomNumber("room_ruins_save1"); }));
    // Exactly one camera means the room change neither dropped it nor created a second.
    EXPECT_EQ(g.count("Camera"), 1);
}

TEST_F(onlineSave, LaterLoadUsesTheSavedPointAfterAHubStart) {
    Peer& a = open("alice");
    gd::Game& g = a.g();
    const int init = g.roomNumber("room_init");
    g.gotoRoom(init);
    ASSERT_TRUE(until([&] { return g.roomIndex() == g.roomNumber("room_intro"); }));
    // The hub start leaves initReset at 2, and the next load depends on that to go to the saved
    // point.
    ASSERT_EQ(g.global("initReset").num(), 2);
    // A save at a save point since then, id stored with a fraction.
    svc_player_store_write(g, "Pos", "ID", 24.9);
    g.gotoRoom(init);
    // The saved id now decides both room and position: 24.9 leads to room 344 at 216, 200 instead
    // of the hub at 188, 273.
    ASSERT_TRUE(until([&] { return g.roomIndex() == 344; }));
    EXPECT_DOUBLE_EQ(a.player()->x, 216);
    EXPECT_DOUBLE_EQ(a.player()->y, 200);
    // The reset path goes to the reset room whatever the record holds.
    g.global("initReset") = 1;
    // Pos/ID still holds 24.9, which led to room 344 a moment ago, so arriving in the reset room
    // shows that initReset 1 outweighs it.
    g.gotoRoom(init);
    ASSERT_TRUE(until([&] { return g.roomIndex() == g.roomNumber("room_reset"); }));
    EXPECT_DOUBLE_EQ(a.player()->x, 160);
    EXPECT_DOUBLE_EQ(a.player()->y, 940);
}

}  // namespace
}  // namespace online_test
