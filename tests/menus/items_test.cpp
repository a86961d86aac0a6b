// The item table, the inventory and its views.
#include "tests/menus/menus_fixture.h"

namespace menus_test {
namespace {

TEST_F(MenuGame, ItemLookupsByNumberOrTextAndKey) {
    struct Case {
        gd::Value id;
        const char* key;
        gd::Value want;
    };
    // The first id is text and the others are numbers, and both forms must reach the same table.
    // Asking for heal of 10 or price of 1 is no error: each expects the number 0.
    const Case cases[] = {
        {gd::Value("5"), "heal", gd::Value(22)},
        {gd::Value(7), "flavor", gd::Value("  Just a crab stick")},
        {gd::Value(9), "shortname", gd::Value("L.Dream")},
        {gd::Value(0), "name", gd::Value("")},
        {gd::Value(10), "heal", gd::Value(0)},
        {gd::Value(1), "price", gd::Value(0)},
        {gd::Value(2.5), "name", gd::Value("")},
    };
    for (const Case& c : cases) EXPECT_EQ(item_get(g, c.id, c.key), c.want) << c.id.str() << " " << c.key;
    // Prints the catalogue's own error, so a table that did not load explains the mismatches
    // above.
    EXPECT_TRUE(item_catalogue(g).loaded()) << item_catalogue(g).error();
}

TEST_F(MenuGame, AddFillsTheFirstFreeSlotAndAFullBackpackRefuses) {
    give({1, 2, 3});
    // Unlike give, item_add leaves the views alone; it returns 1 when the item went in and 0 when
    // refused.
    EXPECT_EQ(item_add(g, 4), 1);
    // The views still show the old inventory until they are rebuilt.
    EXPECT_EQ(getItemDisplay(g, 3), gd::Value(0));
    EXPECT_EQ(getItemID(g, 3), "0");
    load_item_list(g);
    EXPECT_EQ(getItemDisplay(g, 3), gd::Value("Conk"));
    EXPECT_EQ(getItemName(g, 3), "Conk");

    // Removing slot 0 closes the gap.
    drop_item(g, 0);
    load_item_list(g);
    // Items 1, 2, 3, 4 became 2, 3, 4, so 4 moves from slot 3 to slot 2.
    EXPECT_EQ(getItemID(g, 0), "2");
    EXPECT_EQ(getItemID(g, 2), "4");
    EXPECT_EQ(getItemID(g, 3), "0");
    EXPECT_EQ(*list_of(g, "inventory"), (std::vector<gd::Value>{0, 1, 2}));

    // Three held plus these five fill slots 0 to 7, so the next add has nowhere to go.
    give({5, 6, 7, 8, 9});
    const auto before = inventory_of(g).item;
    int hurt = sounds("sndPlayerHurt");
    EXPECT_EQ(item_add(g, 1), 0);
    EXPECT_EQ(sounds("sndPlayerHurt"), hurt + 1);
    EXPECT_EQ(inventory_of(g).item, before);

    // The last slot only empties.
    drop_item(g, 7);
    load_item_list(g);
    EXPECT_EQ(getItemDisplay(g, 7), gd::Value(0));
    EXPECT_EQ(getItemID(g, 6), "8");
}

TEST(itemCatalogue, RefusesAMissingOrIncompleteTable) {
    auto dir = gd::test::makeTempDir("gloam-items");
    ItemCatalogue c;
    c.load(dir.string());
    EXPECT_FALSE(c.loaded());
    // The unnamed stream closes at the end of this statement, so the text is on disk before load
    // reads it.
    std::ofstream(dir / "items.json") << R"({"items":[{"id":1,"name":"A","shortname":"A","flavor":" a","heal":1}]})";
    c.load(dir.string());
    EXPECT_FALSE(c.loaded());
    EXPECT_NE(c.error().find("item 2 missing"), std::string::npos) << c.error();
    // One gap refuses the whole table: item 1 was complete, yet it cannot be found either.
    EXPECT_EQ(c.find(1), nullptr);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace menus_test
