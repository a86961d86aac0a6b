/*
 * Reads the item table once per game, on the first lookup, and keeps an inventory that menus and
 * scripts reach through the functions registered at the end. Adding and dropping change only
 * `item`; load_item_list then copies it into the wider `items` view and lists the filled slot
 * numbers. The getters read that view, so they return old rows until load_item_list runs again.
 */
#include "player/items.h"

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>

#include "core/game_lists.h"

namespace gloam {

using nlohmann::json;

namespace {

struct ItemCatalogueSlot {
    ItemCatalogue cat;
    bool tried = false;
};

// Whole ids 1..9 as an index 0..8, else -1.
int itemIndex(double id) {
    // The range is checked before the cast, which is undefined for a double too large for int. 2.5
    // fails the floor test, 9 gives 8 and 10 gives -1.
    if (!std::isfinite(id) || id != std::floor(id) || id < 1 || id > kItemIds) return -1;
    return static_cast<int>(id) - 1;
}

// slot_filled tests column 0 and item_add tests column 3, so both must be the number 0 for a slot
// to count as free in both places.
InventorySlot emptySlot() { return {gd::Value(0), gd::Value(0), gd::Value(0), gd::Value(0)}; }

// The pointer goes stale once load_item_list replaces the vector, so the getters copy out of it at
// once.
const InventorySlot* viewSlot(gd::Game& g, int slot) {
    const auto& v = inventory_of(g).items;
    if (slot < 0 || slot >= static_cast<int>(v.size())) return nullptr;
    return &v[slot];
}

}  // namespace

void ItemCatalogue::load(const std::string& dataDir) {
    rows_ = {};
    loaded_ = false;
    error_.clear();
    std::string path = dataDir + "/items.json";
    std::ifstream in(path);
    if (!in) {
        error_ = path + ": missing";
        return;
    }
    try {
        json j = json::parse(in);
        std::array<bool, kItemIds> seen{};
        for (const json& r : j.at("items")) {
            // Read as a double so that itemIndex can refuse an id such as 1.5; reading it as an
            // int would cut it to 1.
            int k = itemIndex(r.at("id").get<double>());
            if (k < 0) throw std::runtime_error("item id out of 1..9");
            if (seen[k]) throw std::runtime_error("duplicate item id " + std::to_string(k + 1));
            seen[k] = true;
            rows_[k] = ItemRecord{r.at("name").get<std::string>(), r.at("shortname").get<std::string>(),
                                  r.at("flavor").get<std::string>(), r.at("heal").get<double>()};
        }
        for (int k = 0; k < kItemIds; ++k)
            if (!seen[k]) throw std::runtime_error("item " + std::to_string(k + 1) + " missing");
        // Set only after the last check, so find gives out rows from a complete table or none at
        // all.
        loaded_ = true;
    } catch (const std::exception& e) {
        // Drops the rows stored before the fault.
        rows_ = {};
        error_ = path + ": " + e.what();
    }
}

const ItemRecord* ItemCatalogue::find(double id) const {
    int k = itemIndex(id);
    return (k < 0 || !loaded_) ? nullptr : &rows_[k];
}

const ItemCatalogue& item_catalogue(gd::Game& game) {
    auto& slot = game.ext<ItemCatalogueSlot>();
    if (!slot.tried) {
        // Set before the load, so a failed read is reported once and not repeated at every lookup.
        slot.tried = true;
        slot.cat.load(game.assets().dataDir().empty() ? gd::defaultDataDir() : game.assets().dataDir());
        if (!slot.cat.loaded()) game.debug("items: " + slot.cat.error());
    }
    return slot.cat;
}

Inventory& inventory_of(gd::Game& game) {
    Inventory& inv = game.ext<Inventory>();
    // An empty view marks the first use, since this function and load_item_list both leave it with
    // 20 rows. Code that empties `items` would make the next call wipe the inventory as well.
    if (inv.items.empty()) {
        inv.item.fill(emptySlot());
        inv.items.assign(kItemsViewSlots, emptySlot());
    }
    return inv;
}

// The type matters: text in column 0, even an empty string, counts as filled.
bool slot_filled(const InventorySlot& s) { return !(s[0].isNumber() && s[0].num() == 0); }

// An id that find does not know gives an empty text for the three text keys and 0 for "heal"; an
// unknown key gives 0.
gd::Value item_get(gd::Game& game, const gd::Value& id, std::string_view key) {
    const ItemRecord* r = item_catalogue(game).find(id.num());
    if (key == "name") return r ? gd::Value(r->name) : gd::Value("");
    if (key == "shortname") return r ? gd::Value(r->shortname) : gd::Value("");
    if (key == "flavor") return r ? gd::Value(r->flavor) : gd::Value("");
    if (key == "heal") return r ? gd::Value(r->heal) : gd::Value(0);
    return gd::Value(0);
}

int item_add(gd::Game& game, double id) {
    Inventory& inv = inventory_of(game);
    for (InventorySlot& s : inv.item) {
        if (s[3].num() != 0) continue;
        s = {item_get(game, id, "name"), item_get(game, id, "shortname"), item_get(game, id, "flavor"), gd::Value(id)};
        game.playSound("sndShopBuy");
        return 1;
    }
    game.playSound("sndPlayerHurt");
    return 0;
}

void drop_item(gd::Game& game, int pointItem) {
    if (pointItem < 0 || pointItem >= kInventorySlots) return;
    auto& item = inventory_of(game).item;
    for (int c = 0; c < 3; ++c) item[pointItem][c] = 0;
    // Keeps the order of the remaining rows. For pointItem 5, row 6 moves to 5 and row 7 to 6,
    // then the last row is emptied; for pointItem 7 the loop does not run.
    for (int j = pointItem; j < kInventorySlots - 1; ++j) item[j] = item[j + 1];
    item[kInventorySlots - 1] = emptySlot();
}

void load_item_list(gd::Game& game) {
    Inventory& inv = inventory_of(game);
    std::vector<InventorySlot> view(kItemsViewSlots, emptySlot());
    // Fills view rows 0 to 7; rows 8 to 19 stay empty.
    for (int s = 0; s < kInventorySlots; ++s) view[s] = inv.item[s];
    inv.items = std::move(view);
    if (!list_of(game, "inventory")) game.global("inventory") = list_create(game);
    if (auto* list = list_of(game, "inventory")) {
        list->clear();
        // The list holds slot numbers, not item ids: with only slots 0 and 2 filled it becomes 0,
        // 2.
        for (int s = 0; s < kInventorySlots; ++s)
            if (slot_filled(inv.item[s])) list->push_back(gd::Value(s));
    }
}

// Returns the stored value itself, so a caller can tell the number 0 of an empty slot from a name.
// The three getters below return text, "0" for a slot outside the view.
gd::Value getItemDisplay(gd::Game& game, int slot) {
    const InventorySlot* s = viewSlot(game, slot);
    return s ? (*s)[0] : gd::Value(0);
}
std::string getItemName(gd::Game& game, int slot) {
    const InventorySlot* s = viewSlot(game, slot);
    return s ? (*s)[1].str() : "0";
}
std::string getItemFlavor(gd::Game& game, int slot) {
    const InventorySlot* s = viewSlot(game, slot);
    return s ? (*s)[2].str() : "0";
}
std::string getItemID(gd::Game& game, int slot) {
    const InventorySlot* s = viewSlot(game, slot);
    return s ? (*s)[3].str() : "0";
}

void register_items(gd::Game& game) {
    // A script called with too few arguments reads the number 0 for the absent ones.
    auto arg = [](const std::vector<gd::Value>& a, size_t n) { return n < a.size() ? a[n] : gd::Value(0); };
    game.addScript("item_get", [arg](gd::Game& g, gd::Instance*, const std::vector<gd::Value>& a) {
        return item_get(g, arg(a, 0), arg(a, 1).str());
    });
    game.addScript("item_add", [arg](gd::Game& g, gd::Instance*, const std::vector<gd::Value>& a) {
        return gd::Value(item_add(g, arg(a, 0).num()));
    });
    // The caller's own `pointItem` names the slot.
    game.addScript("drop_item", [](gd::Game& g, gd::Instance* self, const std::vector<gd::Value>&) {
        if (self) drop_item(g, self->get("pointItem").i());
        return gd::Value(0);
    });
    game.addScript("load_item_list", [](gd::Game& g, gd::Instance*, const std::vector<gd::Value>&) {
        load_item_list(g);
        return gd::Value(0);
    });
    game.addScript("getItemDisplay", [arg](gd::Game& g, gd::Instance*, const std::vector<gd::Value>& a) {
        return getItemDisplay(g, arg(a, 0).i());
    });
    game.addScript("getItemName", [arg](gd::Game& g, gd::Instance*, const std::vector<gd::Value>& a) {
        return gd::Value(getItemName(g, arg(a, 0).i()));
    });
    game.addScript("getItemFlavor", [arg](gd::Game& g, gd::Instance*, const std::vector<gd::Value>& a) {
        return gd::Value(getItemFlavor(g, arg(a, 0).i()));
    });
    game.addScript("getItemID", [arg](gd::Game& g, gd::Instance*, const std::vector<gd::Value>& a) {
        return gd::Value(getItemID(g, arg(a, 0).i()));
    });
}

}  // namespace gloam
