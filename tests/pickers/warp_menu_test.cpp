// The warp picker through the real keys: the Lobby and Hometown warps with
// their fades, the alternate-world branch behind Quorvane, the basement rule.
#include <gtest/gtest.h>

#include <set>

#include "core/Event.h"
#include "player/WarpMenu.h"
#include "tests/pickers/pickers_fixture.h"

namespace pickers_test {
namespace {

class warpMenu : public pickers {
protected:
    void SetUp() override {
        // Destinations big enough for their arrival points.  // until room files load
        for (int room : {23, 315, 78}) {
            gd::RoomDef& r = g.defineRoom(room);
            r.width = 1280;
            r.height = 960;
            r.views[0].enabled = true;
            r.views[0].w = 640;
            r.views[0].h = 480;
        }
        pickers::SetUp();
        if (!g.exists("Event")) g.create("Event")->persistent = true;
    }
    // Opened as the player's menu does: by kind name, with no arguments.
    WarpMenu* openPicker() {
        auto* m = dynamic_cast<WarpMenu*>(g.create("WarpMenu"));
        t.run(1);
        return m;
    }
    WarpMenu* menu() { return g.first<WarpMenu>(); }
    std::string pageKey() { return menu() ? menu()->page.category : "(closed)"; }

    // Runs until the fade-in is over in `room`; returns the frames it took from now.
    int warpsTo(int room) {
        for (int n = 1; n <= 120; ++n) {
            t.run(1);
            for (double sp : fadeSpeeds()) seenSpeeds.insert(sp);
            if (g.roomIndex() == room && !g.exists("Fade") && g.global("playable").num() == 1) return n;
        }
        return -1;
    }
    std::set<double> seenSpeeds;  // of every fade during the warp
    std::vector<double> fadeSpeeds() {
        std::vector<double> s;
        for (Fade* f : g.all<Fade>()) s.push_back(f->fadeSpeed);
        return s;
    }
};

TEST_F(warpMenu, LobbyFadesOutAndInAtAFifthAndLocksInteraction) {
    WarpMenu* m = openPicker();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(g.global("playable").num(), 0);
    EXPECT_EQ(pl().onlineState, "skin_menu");
    tap("Z");  // Gloamdeep
    tap("Z");  // Page 1
    ASSERT_EQ(pageKey(), "Gloamdeep-Page1");
    EXPECT_EQ(menu()->page.entries[0].menu_text, "Lobby");
    markSounds();
    t.press("Z");
    t.run(2);
    EXPECT_EQ(menu(), nullptr);
    EXPECT_EQ(pl().onlineState, "normal");
    EXPECT_EQ(pl().primaryEnable, 0);
    EXPECT_EQ(sounds("sndOptionSelect"), 1);
    ASSERT_EQ(fadeSpeeds(), std::vector<double>{0.2});
    EXPECT_EQ(event_queue_size(g), 2);  // switchRoom, then the fade-in

    int frames = warpsTo(23);
    ASSERT_GT(frames, 0);
    EXPECT_LE(frames, 14);  // five frames out, the change, five frames in
    EXPECT_DOUBLE_EQ(pl().x, 188);
    EXPECT_DOUBLE_EQ(pl().y, 273);
    EXPECT_EQ(seenSpeeds, std::set<double>{0.2});
    t.run(30);
    EXPECT_EQ(pl().primaryEnable, 1);
}

TEST_F(warpMenu, HometownIsTheLastWarpOfPageTwo) {
    openPicker();
    tap("Z");     // Gloamdeep
    tap("DOWN");
    tap("Z");     // Page 2
    for (int k = 0; k < 5; ++k) tap("DOWN");
    EXPECT_EQ(menu()->highlighted().menu_text, "Hometown");
    EXPECT_EQ(menu()->highlighted().menu_skin.num(), 315);
    tap("Z");
    ASSERT_GT(warpsTo(315), 0);
    EXPECT_DOUBLE_EQ(pl().x, 900);
    EXPECT_DOUBLE_EQ(pl().y, 130);
}

TEST_F(warpMenu, TheAlternateWorldsNeedQuorvaneAtOpening) {
    g.global("Quorvane") = 0;
    openPicker();
    EXPECT_EQ(menu()->page.entries[1].menu_text, "");
    markSounds();
    tap("UP");
    EXPECT_EQ(menu()->p, 0);
    tap("DOWN");
    EXPECT_EQ(menu()->p, 0);
    EXPECT_EQ(sounds("sndOptionMove"), 2);
    g.global("Quorvane") = 1;  // too late for this opening
    t.run(2);
    EXPECT_EQ(menu()->page.entries[1].menu_text, "");
    tap("ESCAPE");
    ASSERT_EQ(menu(), nullptr);

    openPicker();
    EXPECT_EQ(menu()->page.entries[1].menu_text, "AUs");
    tap("DOWN");
    tap("Z");     // AUs
    tap("Z");     // Page 1
    ASSERT_EQ(pageKey(), "AU-Page1");
    tap("DOWN");
    tap("Z");     // Quorvane
    ASSERT_EQ(pageKey(), "Quorvane-Page1");
    EXPECT_EQ(menu()->page.entries[0].menu_text, "Ruined Garden");
    tap("X");
    EXPECT_EQ(pageKey(), "AU-Page1");
    EXPECT_EQ(menu()->p, 0);
    EXPECT_EQ(menu()->highlighted().menu_text, "Penvarra");
    EXPECT_EQ(menu()->highlighted().menu_skin.num(), 337);
    tap("UP");
    EXPECT_EQ(menu()->highlighted().menu_text, "Quorvane");
}

TEST_F(warpMenu, ClosesAtOnceInTheStaffBasement) {
    g.gotoRoom(78);
    t.run(2);
    ASSERT_EQ(g.roomIndex(), 78);
    g.create("WarpMenu");
    EXPECT_EQ(g.global("playable").num(), 0);
    t.run(1);
    EXPECT_EQ(menu(), nullptr);
    EXPECT_EQ(g.global("playable").num(), 1);
    EXPECT_EQ(pl().onlineState, "normal");
}

TEST_F(warpMenu, TheWarpTableNamesItsRooms) {
    const TreeTable& tree = warp_menu_tree(g);
    EXPECT_EQ(tree.pages, 7);
    EXPECT_EQ(tree.leaves, 15);
    const TreeTablePage* p1 = tree.find("Gloamdeep", 0);
    ASSERT_NE(p1, nullptr);
    EXPECT_EQ(p1->entries[0].target.num(), g.roomNumber("room_intro"));
    EXPECT_EQ(p1->entries[0].extra1.num(), 188);
    EXPECT_EQ(p1->entries[0].extra2.num(), 273);
}

}  // namespace
}  // namespace pickers_test
