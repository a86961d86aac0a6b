// The player's menu through the real keys: who takes which press, the options
// written to settings.ini, items, the pet page, the grid and the stats.
#include "core/toasts.h"
#include "tests/menus/menus_fixture.h"

namespace menus_test {
namespace {

// The manual and the encounter menu, as layers opened over the player's menu.
class OverlayStub : public Layer {
public:
    void onStep() override {
        if (pressed(InputAction::secondary)) close();
    }
};

class PlayerMenu : public MenuGame {
protected:
    // The stubs are registered before the base fixture's setup runs, and a name that already has a
    // kind keeps it.
    void SetUp() override {
        for (const char* k : {"ManualMenu", "EnemyMenu"})
            if (!g.kind(k)) g.addKind<OverlayStub>(k);
        MenuGame::SetUp();
    }
    // Leaves the menu on its main list with the cursor on row 0. A failed ASSERT returns from this
    // helper only, not from the test that called it, and it needs the void return type.
    void open() {
        key("C");
        ASSERT_NE(menu(), nullptr);
    }
    // Row 3 column 1 is cell 7 by CMenu::cellOf, the cell that opens the options.
    void toOptions() {
        open();
        keys({"DOWN", "DOWN", "Z", "DOWN", "DOWN", "Z"});  // functions, row 3 column 1
        ASSERT_EQ(menu()->state, CMenuOptions);
    }
};

// Pins the frame on which a press passes between avatar and menu. Rows three and four use the same
// presses and look one frame apart: the C at frame 3 still finds the menu open at 3, and it is
// gone at 4. A C at 5 then opens it again at once.
TEST_F(PlayerMenu, HandOversTakeEachPressOnce) {
    // Presses by frame (1 = the frame after the setup); who acted, seen at frame `at`.
    struct Row {
        const char* what;
        std::vector<std::pair<int, const char*>> presses;
        int at;
        bool menuOpen;
        int point;  // -1: no check
    };
    const Row rows[] = {
        {"C opens the menu in its own frame", {{1, "C"}}, 1, true, 0},
        {"the opening C held on is not taken by the menu", {{1, "C"}}, 6, true, 0},
        {"the next C (released in between) is taken by the menu a frame later", {{1, "C"}, {3, "C"}}, 3, true, 0},
        {"... and closes it", {{1, "C"}, {3, "C"}}, 4, false, -1},
        {"the closing C is not taken by the avatar again", {{1, "C"}, {3, "C"}}, 9, false, -1},
        {"a C after the closing frame reopens", {{1, "C"}, {3, "C"}, {5, "C"}}, 5, true, 0},
        {"down right after opening moves the cursor", {{1, "C"}, {2, "DOWN"}}, 3, true, 1},
        {"down in the opening frame does not", {{1, "C"}, {1, "DOWN"}}, 4, true, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // All rows share one game, so their frame numbers are counted from wherever the previous
        // row left off.
        long long base = g.frame();
        for (auto [at, k] : r.presses) t.backend().addCommand(base + at, std::string("press ") + k);
        while (g.frame() < base + r.at) t.run(1);
        EXPECT_EQ(menu() != nullptr, r.menuOpen);
        if (r.point >= 0 && menu()) {
            EXPECT_EQ(menu()->point, r.point);
        }
        // Back to a closed menu and a free avatar.
        t.run(3);
        // A row may end with the menu still open, so X closes it here. The ASSERTs that follow
        // stop the test if the next row would not start from a closed menu and a free avatar.
        if (menu()) {
            key("X");
            t.run(1);
        }
        ASSERT_EQ(menu(), nullptr);
        ASSERT_EQ(g.global("playable").num(), 1);
        ASSERT_EQ(player()->onlineState, "normal");
    }
}

TEST_F(PlayerMenu, OptionsAreWrittenToSettingsOneKeyAtATime) {
    toOptions();
    ASSERT_EQ(g.global("music").num(), 1);
    // From the badge on row 0 down to the music on row 1. The change has to show in the global and
    // in the file after the same press.
    keys({"DOWN", "Z"});
    EXPECT_EQ(g.global("music").num(), 0);
    EXPECT_NE(settingsFile().find("Music=0"), std::string::npos) << settingsFile();
    EXPECT_EQ(settingsFile().find("Sound="), std::string::npos);  // untouched keys stay unwritten
    key("Z");
    EXPECT_NE(settingsFile().find("Music=1"), std::string::npos);

    // NOMBRE steps 0 -> 1 -> 2 -> 0, each step written.
    keys({"DOWN", "DOWN", "DOWN"});
    ASSERT_EQ(menu()->pointOptions, 4);
    for (int want : {1, 2, 0}) {
        key("Z");
        EXPECT_EQ(g.global("name_style").num(), want);
        EXPECT_NE(settingsFile().find("NAME_STYLE=" + std::to_string(want)), std::string::npos);
    }
    key("DOWN");
    key("Z");
    EXPECT_NE(settingsFile().find("AUTORUN_ENABLE=1"), std::string::npos);
    // Six rows on a desktop: down from the last wraps to the badge row.
    key("DOWN");
    EXPECT_EQ(menu()->pointOptions, 0);
    key("UP");
    EXPECT_EQ(menu()->pointOptions, 5);
    key("DOWN");

    // The badge wraps over -1 (none) and the pictures, and is not written.
    g.global("badge") = -1;
    // The values run from -1 to 7: left from -1 lands on 7, and right from 7 lands back on -1.
    key("LEFT");
    EXPECT_EQ(g.global("badge").num(), 7);
    key("RIGHT");
    EXPECT_EQ(g.global("badge").num(), -1);
    EXPECT_EQ(settingsFile().find("badge"), std::string::npos);

    // Back goes to the grid, then to the main list.
    key("X");
    EXPECT_EQ(menu()->state, CMenuGrid);
}

// Builds its own game because it needs the Android options. The room, view, player and playable
// flag are set up by hand here.
TEST(PlayerMenuAndroid, OpacityStaysInRangeAndIsWrittenAtEveryPress) {
    gd::test::TestGame t{options(true)};
    gd::Game& g = t.game();
    g.defineRoom(kRoom).views[0].enabled = true;
    g.start();
    g.gotoRoom(kRoom);
    t.run(1);
    g.create("Player", 100, 100);
    g.global("playable") = 1;
    t.run(3);
    auto key = [&](const char* k) {
        t.press(k);
        t.run(2);
    };
    // The menu is created directly and put on the options page, skipping the C key and the grid.
    auto* m = dynamic_cast<CMenu*>(g.create("CMenu"));
    t.run(2);
    m->state = CMenuOptions;
    key("UP");
    ASSERT_EQ(m->pointOptions, 6);  // seven rows on Android
    g.global("opacity_android") = 10;
    // The first press takes 10 down to 0, the second must hold it there instead of going negative.
    for (double want : {0.0, 0.0}) {
        key("LEFT");
        EXPECT_EQ(g.global("opacity_android").num(), want);
    }
    // Read before any press to the right, so the 0 can only come from the presses to the left.
    std::ifstream in(t.configDir() / "settings.ini");
    std::string all((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(all.find("opacity=0"), std::string::npos) << all;
    // Twelve presses have to end on exactly 100. A step of ten would get there in ten, leaving two
    // to be held at the limit.
    for (int k = 0; k < 12; ++k) key("RIGHT");
    EXPECT_EQ(g.global("opacity_android").num(), 100);
}

// Dropping slot 1 of two leaves item 2 in slot 0, and the freed slot reads "0", the id of an empty
// slot. Dropping the last item as well leads back to the main list, with the cursor still on the
// items row.
TEST_F(PlayerMenu, DropReturnsToTheListOrToTheMainListWhenNothingIsLeft) {
    give({2, 3});
    open();
    keys({"DOWN", "Z", "DOWN", "Z", "RIGHT", "RIGHT", "Z"});  // items, slot 1, drop
    t.run(1);  // the one-frame back step
    EXPECT_EQ(menu()->state, CMenuItems);
    EXPECT_EQ(menu()->pointItem, 0);
    EXPECT_EQ(getItemID(g, 0), "2");
    EXPECT_EQ(getItemID(g, 1), "0");
    // A flag left set by the back step would read as one more press of back.
    EXPECT_EQ(key_flag(g, InputAction::secondary), 0);

    keys({"Z", "RIGHT", "RIGHT", "Z"});
    t.run(1);
    EXPECT_EQ(menu()->state, CMenuMain);
    EXPECT_EQ(menu()->point, 1);
    EXPECT_EQ(getItemID(g, 0), "0");
    // Primary on an empty slot does nothing.
    keys({"Z", "Z"});
    // The first Z enters the list even though it is empty; the second lands on an empty slot and
    // must leave the page as it is.
    EXPECT_EQ(menu()->state, CMenuItems);
}

TEST_F(PlayerMenu, UsingAnItemHealsAndSaysSoUnlessTheHpIsFull) {
    struct Case {
        double hp;
        const char* text;
    };
    const Case cases[] = {
        {5, "* You used Hot Chocolate#(HP healed by 10)."},
        {15, "* You used Hot Chocolate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hp);
        give({2});
        // Set again for each case, since using the item in the previous one may have changed the
        // hp.
        global_cont(g)->hp = c.hp;
        open();
        keys({"DOWN", "Z", "Z"});
        t.press("Z");
        t.run(2);
        EXPECT_EQ(menu(), nullptr);
        ASSERT_EQ(g.count("TextBox"), 1);
        EXPECT_EQ(g.first("TextBox")->get("text", 0).str(), c.text);
        EXPECT_EQ(getItemID(g, 0), "0");
        // The avatar stays locked although the menu is gone, because the text box is still open.
        // The test then removes the box and frees the avatar itself, ready for the next case.
        EXPECT_EQ(g.global("playable").num(), 0);
        EXPECT_EQ(player()->onlineState, "normal");
        g.destroyAll("TextBox");
        g.global("playable") = 1;
        t.run(2);
    }
}

TEST_F(PlayerMenu, PetPageFeedsAndBackReturnsToIt) {
    open();
    // UP from row 0 wraps to the last row, the pet. Without a pet the page does not open and a
    // notice appears instead.
    keys({"UP", "Z"});  // pet, without a pet
    EXPECT_EQ(menu()->state, CMenuMain);
    auto* toast = g.first<PopUp>();
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->music, "No existen jjajj");
    EXPECT_EQ(toast->color, 255u);
    int frames = 0;
    // Waits for the notice to go away by itself. The cap turns one that never leaves into a
    // failure instead of an endless loop.
    while (g.exists("PopUp") && frames < 600) {
        t.run(1);
        ++frames;
    }
    EXPECT_LT(frames, 600);

    g.global("pets") = 1;
    g.global("petlevel") = 1;
    g.global("petxp") = 0;
    give({1});
    // The cursor is still on the pet row, so the first Z opens the page and the second the feeding
    // list. X goes back a single level, to the pet page and not to the main list.
    keys({"Z", "Z"});  // pet page, feeding list
    EXPECT_EQ(menu()->state, CMenuPetFeed);
    key("X");
    EXPECT_EQ(menu()->state, CMenuPet);
    // Opens the list again and feeds the only item: petxp goes from 0 to 2, the slot is emptied
    // and the menu is back on the pet page.
    keys({"Z", "Z"});  // feed the yibbet flakes
    EXPECT_EQ(menu()->state, CMenuPet);
    EXPECT_EQ(g.global("petxp").num(), 2);
    EXPECT_EQ(getItemID(g, 0), "0");
    EXPECT_EQ(g.global("petMenu").num(), 0);
}

TEST_F(PlayerMenu, ManualOpensOverTheMenuWhichResumesOnItsPage) {
    open();
    keys({"DOWN", "DOWN", "Z", "RIGHT"});  // grid, row 1 column 2
    ASSERT_EQ(menu()->pointCellTotal, 1);
    key("Z");
    ASSERT_TRUE(g.exists("ManualMenu"));
    EXPECT_FALSE(g.exists("CMenu"));  // held: absent for queries
    ASSERT_NE(g.kind("CMenu"), nullptr);
    // Long enough to show that the held menu does not come back on its own while the manual is
    // open.
    t.run(20);
    EXPECT_FALSE(g.exists("CMenu"));
    key("X");  // the manual closes; the same press does not reach the menu
    t.run(1);
    ASSERT_NE(menu(), nullptr);
    // Had the X that closed the manual also reached the menu, the state would already be the main
    // list, which takes the second X below.
    EXPECT_EQ(menu()->state, CMenuGrid);
    EXPECT_EQ(g.global("playable").num(), 0);
    key("X");
    EXPECT_EQ(menu()->state, CMenuMain);
}

TEST_F(PlayerMenu, GridCellsByRowAndColumn) {
    // Rows and columns count from 1. The last two columns of row 3 share cell 6, so a position
    // cannot be worked out from a cell number alone.
    const int want[3][3] = {{0, 1, 2}, {3, 4, 5}, {7, 6, 6}};
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c) EXPECT_EQ(CMenu::cellOf(r, c), want[r - 1][c - 1]);
    open();
    keys({"DOWN", "DOWN", "Z", "UP", "LEFT"});  // both wrap
    EXPECT_EQ(menu()->pointCellV, 3);
    EXPECT_EQ(menu()->pointCellH, 3);
    EXPECT_EQ(menu()->pointCellTotal, 6);

    // A skin without a duel pattern gets the red notice; duels off do nothing.
    g.global("pvp_enable") = 1;
    // Both moves wrap from 3 to 1, which leads to cell 0, the duel.
    keys({"DOWN", "RIGHT"});
    ASSERT_EQ(menu()->pointCellTotal, 0);
    g.global("skin") = 9999;
    key("Z");
    ASSERT_NE(g.first<PopUp>(), nullptr);
    EXPECT_EQ(g.first<PopUp>()->music, "This skin isn't compatible for PVP");
    EXPECT_NE(menu(), nullptr);
}

TEST_F(PlayerMenu, StatsPage) {
    // Raising the second argument from 1 to 3 adds 2 to the attack, while going from 3 to 5 adds
    // nothing.
    EXPECT_EQ(CMenu::attackOf(1, 1), 20);
    EXPECT_EQ(CMenu::attackOf(1, 3), 22);
    EXPECT_EQ(CMenu::attackOf(1, 5), 22);
    // Collects the texts of the current draw list whose view is -1, leaving out those drawn in a
    // numbered view. It reads the list anew on each call, so the result follows the last frame
    // run.
    auto texts = [&] {
        std::vector<std::string> out;
        for (const auto& d : g.drawList())
            if (d.op == gd::DrawOp::Text && d.view == -1) out.push_back(d.text);
        return out;
    };
    auto has = [&](const std::string& s) {
        auto v = texts();
        return std::find(v.begin(), v.end(), s) != v.end();
    };
    g.global("Level") = 1;
    g.global("EXP") = 4;
    open();
    key("Z");
    ASSERT_EQ(menu()->state, CMenuStats);
    // With 4 EXP at level 1, the 6 still missing puts the next level at 10.
    EXPECT_TRUE(has("6"));  // NEXT
    // The line may be drawn on its own or with something before it, such as a count. The lambda
    // runs only if the exact text is not found.
    EXPECT_TRUE(has("JUGADORES ESTAN EN LINEA") || [&] {
        for (const auto& s : texts())
            if (s.find(" JUGADORES ESTAN EN LINEA") != std::string::npos) return true;
        return false;
    }());
    g.global("Level") = 99;
    // The new level shows only once another frame has been drawn. At 99 exactly two of the page's
    // texts must turn into N/A.
    t.run(1);
    int na = 0;
    for (const auto& s : texts()) na += s == "N/A";
    EXPECT_EQ(na, 2);
}

}  // namespace
}  // namespace menus_test
