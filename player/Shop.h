#pragma once
// The shop screen in room_shop: four rows on sale and "Cancel". The stock
// follows the room the player came from (data/shop_stocks.json).
#include <string>
#include <vector>

#include "platform/engine/game.h"

namespace gloam {

struct ShopItemRow {
    std::string name;
    std::string heal;   // shown as text
    std::string price;  // in gold, as text
    double id = 0;      // passed to item_add
};

class Shop : public gd::Instance {
public:
    std::vector<ShopItemRow> rows;
    int numItem = 3;
    int pFocus = 0;
    int stuck = 0;

    void onCreate() override;
    void onStep() override;
    void onEndStep() override;
    void onDraw() override;

    // The stock for the origin room; false when data/shop_stocks.json cannot be read.
    bool stock(double origin);
    static void describe(gd::KindBuilder<Shop>& b);
};

// A decoration of room_shop, kept only for the origins it names (0: unused).
class ShopDecoration : public gd::Instance {
public:
    double origin = 0, origin2 = 0;
    static void describe(gd::KindBuilder<ShopDecoration>& b);
};

// The rows on sale for an origin room; empty when the table cannot be read.
std::vector<ShopItemRow> shop_stock(gd::Game& game, double origin);
// room_shop's own set-up: hides the keyboard keys, queues the fade-in, keeps the
// decorations of the origin and stocks the shop.
void room_shop_setup(gd::Game& game);
void register_shop(gd::Game& game);

}  // namespace gloam
