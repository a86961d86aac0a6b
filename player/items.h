#pragma once
// The item table (data/items.json), the eight-slot inventory `item` and the
// views the menus read (`items`, and GlobalCont's list `inventory`).
// Empty slots hold the number 0 in every column, as the menus expect.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/game.h"

namespace gloam {

constexpr int kItemIds = 9;      // ids 1..9
constexpr int kInventorySlots = 8;
constexpr int kItemsViewSlots = 20;

struct ItemRecord {
    std::string name, shortname, flavor;
    double heal = 0;
};

class ItemCatalogue {
public:
    // Strict: a missing file, a malformed row, a duplicate or missing id is an error.
    void load(const std::string& dataDir);
    bool loaded() const { return loaded_; }
    const std::string& error() const { return error_; }
    const ItemRecord* find(double id) const;  // ids 1..9, else nullptr

private:
    std::array<ItemRecord, kItemIds> rows_{};
    bool loaded_ = false;
    std::string error_;
};

const ItemCatalogue& item_catalogue(gd::Game& game);

// One inventory row: 0 long name, 1 short name, 2 description, 3 item id.
using InventorySlot = std::array<gd::Value, 4>;

struct Inventory {
    std::array<InventorySlot, kInventorySlots> item{};  // the inventory itself
    std::vector<InventorySlot> items;                   // the view of the last load_item_list
};

Inventory& inventory_of(gd::Game& game);

// id may be a number or its text; key "name", "shortname", "flavor" or "heal".
gd::Value item_get(gd::Game& game, const gd::Value& id, std::string_view key);
// 1 stored in the first free slot (sndShopBuy), 0 when all eight are taken (sndPlayerHurt).
int item_add(gd::Game& game, double id);
// Removes slot pointItem (0..7) and closes the gap; the views are not rebuilt.
void drop_item(gd::Game& game, int pointItem);
// Rebuilds the `items` table and GlobalCont's `inventory` list of filled slots.
void load_item_list(gd::Game& game);

// Getters on the `items` view.
gd::Value getItemDisplay(gd::Game& game, int slot);  // the number 0 for an empty slot
std::string getItemName(gd::Game& game, int slot);
std::string getItemFlavor(gd::Game& game, int slot);
std::string getItemID(gd::Game& game, int slot);

// Whether a slot of the inventory counts as filled (its long name is not 0).
bool slot_filled(const InventorySlot& s);

void register_items(gd::Game& game);

}  // namespace gloam
