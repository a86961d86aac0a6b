// The shop through its keys: buying with enough and too little gold, a full
// backpack, the stock and decorations by origin, and the way back.
#include "player/Shop.h"
#include "player/effects.h"
#include "tests/menus/menus_fixture.h"

namespace menus_test {
namespace {

class ShopVisit : public MenuGame {
protected:
    Shop* shop() { return g.first<Shop>(); }
    // Goes to the shop as a shop door does, from room `origin`.
    void enterShop(int origin) {
        g.global("shopRoom") = origin;
        g.global("shopX") = 120;
        g.global("shopY") = 140;
        player()->visible = false;
        g.gotoRoom(g.roomNumber("room_shop"));
        t.run(1);
        ASSERT_NE(shop(), nullptr);
    }
};

TEST_F(ShopVisit, BuysWithEnoughGoldOnlyAndNeverIntoAFullBackpack) {
    enterShop(g.roomNumber("room_intro"));
    ASSERT_EQ(shop()->rows.size(), 4u);
    EXPECT_EQ(shop()->rows[1].name, "Hot Chocolate");
    EXPECT_EQ(shop()->rows[1].price, "8");

    g.global("G") = 7;
    key("DOWN");
    ASSERT_EQ(shop()->pFocus, 1);
    int hurt = sounds("sndPlayerHurt");
    key("Z");
    EXPECT_EQ(sounds("sndPlayerHurt"), hurt + 1);
    EXPECT_EQ(g.global("G").num(), 7);
    EXPECT_EQ(inventory_of(g).item[0][3], gd::Value(0));

    g.global("G") = 8;
    int buys = sounds("sndShopBuy");
    key("Z");
    EXPECT_EQ(sounds("sndShopBuy"), buys + 1);
    EXPECT_EQ(g.global("G").num(), 0);
    EXPECT_EQ(inventory_of(g).item[0][0], gd::Value("Hot Chocolate"));

    // Every press buys one more until the slots run out; then gold stays.
    g.global("G") = 100;
    for (int k = 0; k < 8; ++k) key("Z");
    EXPECT_EQ(g.global("G").num(), 100 - 7 * 8);
    EXPECT_EQ(inventory_of(g).item[7][3], gd::Value(2));
}

TEST_F(ShopVisit, CursorStopsAtBothEndsWithSound) {
    enterShop(g.roomNumber("room_intro"));
    int moves = sounds("sndOptionMove");
    key("UP");
    EXPECT_EQ(shop()->pFocus, 0);
    for (int k = 0; k < 6; ++k) key("DOWN");
    EXPECT_EQ(shop()->pFocus, 4);
    EXPECT_EQ(sounds("sndOptionMove"), moves + 7);
}

TEST_F(ShopVisit, StockAndDecorationsFollowTheOrigin) {
    struct Case {
        const char* origin;
        double lastRowId;
        int decorations;
    };
    const Case cases[] = {
        {"room_intro", 4, 0},
        {"room_brisselm_town", 6, 1},
        {"room_waterfall_29", 7, 1},
        {"room_ruins_long_corridor", 4, 2},
        {"room_waterfall_32", 4, 2},
        {"room_caldrith_38", 4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.origin);
        enterShop(g.roomNumber(c.origin));
        EXPECT_EQ(shop()->rows.at(3).id, c.lastRowId);
        EXPECT_EQ(g.count("ShopDecoration"), c.decorations);
    }
}

TEST_F(ShopVisit, CancelFadesOnceAndLeadsBackByFrame) {
    enterShop(g.roomNumber("room_intro"));
    t.run(25);  // the room's fade-in is over
    for (int k = 0; k < 4; ++k) key("DOWN");
    t.press("Z");
    t.run(1);
    long long pressed = g.frame();
    t.run(1);  // the shop sees the press
    ASSERT_EQ(g.count("effFadeToScript"), 1);
    EXPECT_EQ(shop()->stuck, 1);
    long long created = pressed + 1;
    // More presses while fading: the cursor moves, nothing more starts.
    key("Z");
    key("UP");
    EXPECT_EQ(g.count("effFadeToScript"), 1);
    EXPECT_EQ(shop()->pFocus, 3);
    auto* fade = g.first<effFadeToScript>();
    while (g.frame() < created + 5) t.run(1);
    EXPECT_NEAR(fade->fadeAlpha, 1, 1e-9);
    EXPECT_EQ(fade->run, 0);
    while (g.frame() < created + 34) t.run(1);
    EXPECT_EQ(g.count("effFadeToScript"), 1);
    t.run(1);  // frame created + 35: back from the shop
    EXPECT_EQ(g.count("effFadeToScript"), 0);
    EXPECT_TRUE(player()->visible);
    EXPECT_EQ(g.global("playable").num(), 1);
    EXPECT_TRUE(t.runUntilRoom(g.roomNumber("room_intro"), 60));
}

}  // namespace
}  // namespace menus_test
