// The skin picker through the real keys: browsing the tree, picking a skin,
// going back, the preview and the page history.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "player/SkinMenu.h"
#include "tests/pickers/pickers_fixture.h"

namespace pickers_test {
namespace {

// Both lookups search the game afresh, so after a close they give null instead of a stale pointer,
// and pageKey() can still be compared because it then answers "(closed)".
class skinMenu : public pickers {
protected:
    SkinMenu* openPicker() {
        tap("S");
        return menu();
    }
    SkinMenu* menu() { return g.first<SkinMenu>(); }
    SkinPreview* preview() { return g.first<SkinPreview>(); }
    std::string pageKey() { return menu() ? menu()->page.category : "(closed)"; }
};

TEST_F(skinMenu, OpensFromTheSkinKeyFrozenWithAPreview) {
    SkinMenu* m = openPicker();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->page.category, "Main");
    EXPECT_EQ(m->page.entries[0].menu_text, "Gloamdeep");
    EXPECT_EQ(m->page.entries[4].menu_text, "Sketchbook");
    EXPECT_EQ(m->page.entries[5].menu_text, "");
    EXPECT_EQ(g.global("playable").num(), 0);
    EXPECT_EQ(pl().onlineState, "skin_menu");
    ASSERT_NE(preview(), nullptr);
    EXPECT_FALSE(preview()->visible);  // a folder is highlighted
    // The picker and its preview keep running and showing wherever the view stands.
    pl().x = 1200;
    pl().y = 900;
    // The view scrolls after the frame that moves the avatar and culling reacts in the next, so
    // three frames are enough for a suspended layer to show.
    t.run(3);
    EXPECT_TRUE(menu()->active());
    EXPECT_TRUE(preview()->active());
}

TEST_F(skinMenu, PickingASkinAppliesItClosesAndLocksInteraction) {
    // Skin 3 is worn from the start with outfit 1, so picking it again must leave the skin alone
    // and put Outfit back to 0.
    g.global("skin") = 3;
    g.global("Outfit") = 1;
    openPicker();
    tap("Z");  // Gloamdeep
    tap("Z");  // Velgrums
    ASSERT_EQ(pageKey(), "Gloamdeep-Velgrums");
    tap("DOWN");
    tap("DOWN");
    tap("DOWN");
    EXPECT_EQ(menu()->page.entries[3].menu_text, "Gosmera");
    // The preview follows the highlighted skin: its first emote at its emote speed.
    ASSERT_TRUE(preview()->visible);
    EXPECT_EQ(preview()->skinlist, 3);
    const SkinRecord* rec = skin_catalogue(g).find(3, 0);
    EXPECT_EQ(preview()->sprite_index, rec->dance_sprite[0]);
    EXPECT_DOUBLE_EQ(preview()->image_speed, rec->dance_speed);

    // Leaves the two folder selects above out of the count: the one select sound must come from
    // the final Z.
    markSounds();
    t.press("Z");  // the skin already worn: still resets the outfit and locks
    t.run(2);
    EXPECT_EQ(menu(), nullptr);
    EXPECT_EQ(preview(), nullptr);
    EXPECT_EQ(g.global("skin").num(), 3);
    EXPECT_EQ(g.global("Outfit").num(), 0);
    EXPECT_EQ(g.global("playable").num(), 1);
    EXPECT_EQ(pl().onlineState, "normal");
    EXPECT_EQ(pl().primaryEnable, 0);
    EXPECT_EQ(sounds("sndOptionSelect"), 1);
    t.run(5);
    EXPECT_EQ(pl().walk_down, rec->walk_down);
    // The lock is on right after the close and must be off 5 + 30 = 35 frames later; the exact
    // frame is not pinned.
    t.run(30);
    EXPECT_EQ(pl().primaryEnable, 1);
}

TEST_F(skinMenu, FourBacksRetraceThePathAndTheLastCloses) {
    openPicker();
    tap("Z");     // Gloamdeep
    markSounds();
    // This page shows three entries, so UP from 0 lands on 2 and DOWN from 2 returns to 0, both
    // with a move sound.
    tap("UP");    // slot 0 up: the last visible slot
    EXPECT_EQ(menu()->p, 2);
    tap("DOWN");  // past the last visible: back to 0
    EXPECT_EQ(menu()->p, 0);
    EXPECT_EQ(sounds("sndOptionMove"), 2);
    tap("UP");
    tap("Z");     // Main Casts
    tap("DOWN");
    tap("Z");     // Page 2
    ASSERT_EQ(pageKey(), "Gloamdeep-MainCast-2");
    EXPECT_EQ(menu()->page.entries[1].menu_text, "Lurovell");

    const char* expected[] = {"Gloamdeep-MainCast", "Gloamdeep", "Main"};
    const char* keys[] = {"X", "ESCAPE", "SHIFT"};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(expected[k]);
        tap(keys[k]);
        EXPECT_EQ(pageKey(), expected[k]);
        ASSERT_NE(menu(), nullptr);
        // The cursor restarts at 0 instead of on the folder that was opened, which was slot 1 on
        // the Main Casts page and slot 2 on the Gloamdeep page.
        EXPECT_EQ(menu()->p, 0);
    }
    tap("ESCAPE");
    EXPECT_EQ(menu(), nullptr);
    EXPECT_EQ(preview(), nullptr);
    EXPECT_EQ(g.global("playable").num(), 1);
    EXPECT_EQ(pl().onlineState, "normal");
}

// Cursor rules: (path of selects from the root, keys, cursor after, move sounds).
TEST_F(skinMenu, CursorRules) {
    struct Row {
        const char* what;
        std::vector<int> path;  // slots selected from the root
        std::vector<const char*> keys;
        int cursor;
        int moves;
    };
    // In the second row, path {1, 0} opens a six-entry page; UP goes from 0 to 5 with a sound and
    // DOWN from 5 to 0 without one, hence cursor 0 and one move.
    const Row rows[] = {
        {"root: down from slot 4 wraps past the hidden slot 5", {}, {"DOWN", "DOWN", "DOWN", "DOWN", "DOWN"}, 0, 5},
        {"six entries: down from slot 5 wraps silently", {1, 0}, {"UP", "DOWN"}, 0, 1},
        {"a single entry: up stays on 0 and still sounds", {3}, {"UP"}, 0, 1},
        {"a single entry: down wraps to 0 with the sound", {3}, {"DOWN"}, 0, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        openPicker();
        ASSERT_NE(menu(), nullptr);
        for (int slot : r.path) {
            for (int k = 0; k < slot; ++k) tap("DOWN");
            tap("Z");
        }
        markSounds();
        for (const char* k : r.keys) tap(k);
        EXPECT_EQ(menu()->p, r.cursor);
        EXPECT_EQ(sounds("sndOptionMove"), r.moves);
        // The rows share one game and end at different depths, so the picker is closed directly;
        // it must be gone before the next row opens it at the root.
        menu()->close();
        t.run(2);
    }
}

TEST_F(skinMenu, FolderWithoutADefinitionKeepsThePage) {
    openPicker();
    tap("DOWN");
    tap("DOWN");  // "AU"
    markSounds();
    // The cursor stood on slot 2; the select still sounds and puts it back to 0, although no page
    // opens.
    tap("Z");
    EXPECT_EQ(pageKey(), "Main");
    EXPECT_EQ(menu()->p, 0);
    EXPECT_EQ(sounds("sndOptionSelect"), 1);
    tap("X");  // root page: closes
    EXPECT_EQ(menu(), nullptr);
}

TEST_F(skinMenu, HistoryKeepsTheNewest1001Pages) {
    SkinMenu* m = openPicker();
    ASSERT_EQ(m->history.size(), 1001u);
    EXPECT_EQ(m->history.front().category, "");
    for (int k = 0; k < 1001; ++k) {
        m->page.category = "page " + std::to_string(k);
        // Event 14 pushes the current page to the front, so after pages 0 to 1000 the blank ones
        // are gone and page 0 is the oldest.
        g.perform(m, 14);
    }
    EXPECT_EQ(m->history.back().category, "page 0");
    m->page.category = "page 1001";
    g.perform(m, 14);  // the oldest falls off
    EXPECT_EQ(m->history.size(), 1001u);
    EXPECT_EQ(m->history.back().category, "page 1");
    m->page.category = "elsewhere";
    // Event 15 takes the front page back and moves the others one slot forward. Nothing refills
    // the last slot, so page 1 now stands in the last two, and "elsewhere" is lost because it was
    // never pushed.
    g.perform(m, 15);
    EXPECT_EQ(m->page.category, "page 1001");
    EXPECT_EQ(m->history.front().category, "page 1000");
    EXPECT_EQ(m->history.back().category, "page 1");  // the last slot keeps its page
}

TEST_F(skinMenu, TheTreeTableIsRefusedWhenItsCountsAreWrong) {
    const TreeTable& tree = skin_menu_tree(g);
    EXPECT_EQ(tree.pages, 15);
    EXPECT_EQ(tree.leaves, 33);
    for (const auto& [from, page] : tree.next)
        for (const TreeTableEntry& e : page.entries)
            if (e.leaf) {
                // A leaf's target is a skin number, which the catalogue must know.
                EXPECT_TRUE(skin_catalogue(g).hasSkin(e.target.num())) << e.label;
            }

    auto dir = gd::test::makeTempDir("gd-pickers-tree");
    std::ifstream in(g.assets().dataDir() + "/skin_menu_tree.json");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    auto cut = text.find(", {\"label\": \"Lurovell\", \"skin\": 12}");
    ASSERT_NE(cut, std::string::npos);
    // Drops the text from the comma before Lurovell up to the closing bracket, so the list stays
    // valid JSON with one leaf fewer, 33 - 1 = 32. The temporary stream closes at the end of this
    // statement, before the file is loaded.
    std::ofstream(dir / "skin_menu_tree.json") << text.substr(0, cut) + text.substr(text.find(']', cut));
    // Caught by hand because the message must also name the wrong count.
    try {
        load_tree_table(g, (dir / "skin_menu_tree.json").string(), false);
        ADD_FAILURE() << "a tree with a leaf missing was taken";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("32 leaves"), std::string::npos) << e.what();
    }
    EXPECT_THROW(load_tree_table(g, (dir / "missing.json").string(), false), std::runtime_error);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace pickers_test
