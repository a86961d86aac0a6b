// After a real login: New Game or Continue with the saved level and place, Reset,
// the 80-frame wait, and the reset room's door.
#include "online/post_login_menu.h"
#include "online/zov_save.h"
#include "platform/service/client.h"
#include "platform/wire/protocol.h"
#include "player/Player.h"
#include "tests/title/title_fixture.h"

using namespace gloam;

namespace title_test {
namespace {

class PostLoginMenu : public TitleServer {
protected:
    // Logs in through the login screen and waits in the menu room.
    gd::test::TestGame& loginToMenu(const char* user) {
        auto& t = open("room_zov");
        EXPECT_TRUE(typeLogin(t, user, kPassword));
        EXPECT_TRUE(until(t, [&] { return t->roomIndex() == room(t.game(), "room_menu"); }, 15));
        t.run(2);
        return t;
    }
    MenuGame* menu(gd::Game& g) { return g.first<MenuGame>(); }

    // Texts drawn in the last frame with their colour and opacity.
    static std::vector<gd::DrawCmd> texts(gd::Game& g) {
        std::vector<gd::DrawCmd> out;
        for (const gd::DrawCmd& c : g.drawList())
            if (c.op == gd::DrawOp::Text) out.push_back(c);
        return out;
    }
    static const gd::DrawCmd* drawn(gd::Game& g, const std::string& text, gd::Colour colour) {
        static gd::DrawCmd found;
        for (const gd::DrawCmd& c : texts(g))
            if (c.text == text && c.colour == colour) return &(found = c);
        return nullptr;
    }
    // What the server holds in this player's store, as "section/key=value" lines.
    std::vector<std::string> serverStore(const std::string& user) {
        auto storage = gd::server::openSqlite(db);
        std::vector<std::string> out;
        for (const auto& e : storage->playerStore(storage->accountByName(user)->id))
            out.push_back(e.section + "/" + e.key + "=" + gd::service::toJson(e.value).dump());
        return out;
    }
    static bool holds(const std::vector<std::string>& store, const std::string& prefix) {
        for (const auto& l : store)
            if (l.rfind(prefix, 0) == 0) return true;
        return false;
    }
    // A saved record: level 7 at a save point (through the save record's own call).
    static void save(gd::Game& g, double level, const std::string& place) {
        g.global("Level") = level;
        g.global("saveID") = 3;
        gd::Instance* at = g.create("obj_save_point");
        at->set("place", place);
        zov_autosave(g, at, 1);
        at->destroy();
    }
};

TEST_F(PostLoginMenu, FreshAccountSeesNewGameAndGoesOnThroughTheKeyboardRooms) {
    auto& t = loginToMenu("alice");
    gd::Game& g = t.game();
    ASSERT_NE(menu(g), nullptr);
    EXPECT_EQ(menu(g)->newGame, 0);
    EXPECT_EQ(menu(g)->place, "--");
    t.run(1);
    EXPECT_NE(drawn(g, "> New Game <", gd::kWhite), nullptr);
    EXPECT_NE(drawn(g, "Reset", 8421504), nullptr);
    const gd::DrawCmd* place = drawn(g, "--", gd::kWhite);
    ASSERT_NE(place, nullptr);
    EXPECT_NEAR(place->alpha, 0.4, 1e-9);
    for (const gd::DrawCmd& c : texts(g)) EXPECT_EQ(c.text.find(" - LV "), std::string::npos);  // no level box

    g.input().keyboardString = "left over";
    t.press("ENTER");
    t.run(2);
    EXPECT_EQ(menu(g)->p, 3);
    const long long chosen = g.frame();
    t.press("DOWN");  // ignored from now on
    t.run(3);
    EXPECT_EQ(menu(g)->p, 3);
    ASSERT_TRUE(t.runUntilRoomSeen(room(g, "room_keys3"), 90));
    EXPECT_NEAR(static_cast<double>(g.frame() - chosen), 80, 2);
    EXPECT_TRUE(g.exists("effBlackToFade"));  // played over the keyboard room
    EXPECT_EQ(g.input().keyboardString, "");
}

TEST_F(PostLoginMenu, SavedAccountSeesContinueWithLevelAndPlaceAndResetChangesNothingYet) {
    auto& t = loginToMenu("bobby");
    gd::Game& g = t.game();
    save(g, 7, "Ruins - Long Hall");
    g.gotoRoom(room(g, "room_menu"));  // the menu reads the record when it is made
    t.run(2);
    ASSERT_NE(menu(g), nullptr);
    EXPECT_EQ(menu(g)->newGame, 7);
    EXPECT_EQ(menu(g)->lv, 7);
    t.run(1);
    EXPECT_NE(drawn(g, "> Continue <", gd::kWhite), nullptr);
    EXPECT_NE(drawn(g, "\"bobby\" - LV 7", gd::kWhite), nullptr);
    const gd::DrawCmd* place = drawn(g, "Ruins - Long Hall", gd::kWhite);
    ASSERT_NE(place, nullptr);
    EXPECT_NEAR(place->alpha, 1, 1e-9);

    // The server commits a save over a tick or two; wait until all of it is confirmed.
    auto value = [](const std::vector<std::string>& store, const std::string& key) {
        for (const std::string& e : store)
            if (e.rfind(key + "=", 0) == 0) return nlohmann::json::parse(e.substr(key.size() + 1));
        return nlohmann::json();
    };
    auto stored = [&] {
        auto waiting = [&] {
            return gd::service::client(g).unsavedWrites() > 0 || value(serverStore("bobby"), "Pos/Place").is_null();
        };
        for (int i = 0; i < 300 && waiting(); ++i) {
            t.run(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return serverStore("bobby");
    };
    const auto storeBefore = stored();
    t.press("UP");
    t.run(3);
    EXPECT_EQ(menu(g)->p, 1);
    t.press("ENTER");
    ASSERT_TRUE(t.runUntilRoomSeen(room(g, "room_keys2"), 90));
    EXPECT_EQ(zov_player_ini_read(g, "Stat", "Karvoth", 0).num(), 7);
    t.run(30);
    // Choosing Reset wipes nothing: only the reset door does. (The load that follows saves.)
    const auto after = stored();
    for (const auto* store : {&storeBefore, &after}) {
        EXPECT_EQ(value(*store, "Stat/Karvoth"), 7);
        EXPECT_EQ(value(*store, "Pos/ID"), 3);
        EXPECT_EQ(value(*store, "Pos/Place"), "Ruins - Long Hall");
    }
}

TEST_F(PostLoginMenu, ResetDoorWipesTheRecordAndLoadsThePlayerAgain) {
    auto& t = loginToMenu("carol");
    gd::Game& g = t.game();
    save(g, 4, "Ruins - Long Hall");
    g.global("initReset") = 2;
    g.gotoRoom(room(g, "room_reset"));
    t.run(1);
    ASSERT_EQ(g.roomIndex(), room(g, "room_reset"));
    ASSERT_GT(g.backgrounds().size(), 1u);
    EXPECT_NEAR(g.backgrounds()[1].alpha, 0.4, 1e-9);
    // The player load puts the avatar at (160, 940); it walks up into the door.
    Player* p = g.create<Player>(160, 940);
    p->persistent = false;
    g.view(0).follow = p->id();  // the load makes the avatar before the view picks whom to follow
    g.global("playable") = 1;
    t.down("UP");
    // The load that follows starts a new record: level 1 in the hub, nothing of the old place.
    ASSERT_TRUE(t.runUntilRoomSeen(room(g, "room_init"), 300));
    ASSERT_TRUE(t.runUntilRoomSeen(room(g, "room_intro"), 30));
    EXPECT_EQ(zov_player_ini_read(g, "Stat", "Karvoth", 0).num(), 1);
    EXPECT_EQ(zov_player_ini_read(g, "Pos", "Place", "--").str(), "--");
    EXPECT_EQ(g.global("initReset").num(), 2);  // a hub start, for this load only
    // The server stores writes in batches of its own: wait until the wipe has landed.
    auto store = serverStore("carol");
    for (int i = 0; i < 300 && (holds(store, "Stat/Karvoth=4") || holds(store, "Pos/")); ++i) {
        t.run(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        store = serverStore("carol");
    }
    EXPECT_FALSE(holds(store, "Stat/Karvoth=4")) << "the wiped level must not stay on the server";
    EXPECT_FALSE(holds(store, "Pos/"));
}

}  // namespace
}  // namespace title_test
