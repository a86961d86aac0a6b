/*
 * Runs the item shop, from its stock file to the purchase. The file is loaded once into a table
 * kept with the game, and shop_stock() picks the rows for the place the player came from. A Shop
 * first takes the default stock, and the room's set-up then replaces it according to the shopRoom
 * global. Focus runs over the rows plus a final Cancel entry, which starts the fade out.
 */
#include "player/Shop.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>

#include "core/keyboard/OnScreenKeyboard.h"
#include "core/Event.h"
#include "core/KeyCont.h"
#include "core/draw_helpers.h"
#include "player/items.h"

namespace gloam {

using nlohmann::json;

namespace {

struct StockRow {
    double id = 0;
    int price = 0;
};
struct Stock {
    std::vector<double> origins;  // empty: every other origin
    std::vector<StockRow> rows;
};
// The flag tried is set before reading, so a failed load is not repeated by later calls; loaded
// becomes true only when the whole file passes the checks.
struct StockTable {
    std::vector<Stock> stocks;
    bool tried = false, loaded = false;
};

// Strict: exactly one default stock, four rows each, ids of the item table.
const StockTable& stockTable(gd::Game& g) {
    StockTable& t = g.ext<StockTable>();
    if (t.tried) return t;
    t.tried = true;
    std::string dir = g.assets().dataDir().empty() ? gd::defaultDataDir() : g.assets().dataDir();
    std::string path = dir + "/shop_stocks.json";
    // All or nothing: a missing file, a JSON error or one bad row throws, and the handler empties
    // the table, so no half-read stock is ever offered.
    try {
        std::ifstream in(path);
        if (!in) throw std::runtime_error("missing");
        json j = json::parse(in);
        int defaults = 0;
        for (const json& s : j.at("stocks")) {
            Stock st;
            for (const json& o : s.at("origins")) st.origins.push_back(o.get<double>());
            for (const json& r : s.at("rows")) {
                StockRow row{r.at("id").get<double>(), r.at("price").get<int>()};
                if (!item_catalogue(g).find(row.id)) throw std::runtime_error("unknown item id");
                if (row.price < 0) throw std::runtime_error("negative price");
                st.rows.push_back(row);
            }
            // Four is also built into the drawing, where Cancel stands at a fixed 80, just below
            // four rows of 20.
            if (st.rows.size() != 4) throw std::runtime_error("a stock needs four rows");
            defaults += st.origins.empty() ? 1 : 0;
            t.stocks.push_back(std::move(st));
        }
        if (defaults != 1) throw std::runtime_error("exactly one default stock");
        t.loaded = true;
    } catch (const std::exception& e) {
        t.stocks.clear();
        g.debug("shop stocks: " + path + ": " + e.what());
    }
    return t;
}

}  // namespace

// A stock that lists the origin wins wherever it stands in the file; the default is only
// remembered in passing and used when the loop finds no match. The result is empty if the table
// failed to load.
std::vector<ShopItemRow> shop_stock(gd::Game& game, double origin) {
    const StockTable& t = stockTable(game);
    const Stock* pick = nullptr;
    for (const Stock& s : t.stocks) {
        if (s.origins.empty() && !pick) pick = &s;
        if (std::find(s.origins.begin(), s.origins.end(), origin) != s.origins.end()) {
            pick = &s;
            break;
        }
    }
    std::vector<ShopItemRow> out;
    if (!pick) return out;
    for (const StockRow& r : pick->rows)
        out.push_back({item_get(game, r.id, "name").str(), item_get(game, r.id, "heal").str(), std::to_string(r.price),
                       r.id});
    return out;
}

void Shop::onCreate() {
    game().global("playable") = 0;
    stock(0);  // the default stock; the room's set-up gives the origin's
    pFocus = 0;
    stuck = 0;
}

bool Shop::stock(double origin) {
    rows = shop_stock(game(), origin);
    // Holds the index of the last row, so Cancel is always numItem + 1: 4 for four rows, and 0 for
    // an empty stock, where numItem is -1.
    numItem = rows.empty() ? -1 : static_cast<int>(rows.size()) - 1;
    return !rows.empty();
}

void Shop::onStep() {
    gd::Game& g = game();
    const int last = numItem + 1;  // "Cancel"
    if (key_pressed(g, InputAction::up)) {
        g.playSound("sndOptionMove");
        // Focus stops at both ends and does not wrap around.
        pFocus = std::clamp(pFocus - 1, 0, last);
    }
    if (key_pressed(g, InputAction::down)) {
        g.playSound("sndOptionMove");
        pFocus = std::clamp(pFocus + 1, 0, last);
    }
    if (key_pressed(g, InputAction::primary) && stuck == 0) {
        if (pFocus == last) {
            g.create("effFadeToScript");
            // Blocks the primary key from here on, so the fade is created once and nothing more
            // can be bought while it runs.
            stuck = 1;
        } else if (pFocus >= 0 && pFocus < static_cast<int>(rows.size())) {
            const ShopItemRow& r = rows[pFocus];
            // The rows keep prices as text for drawing, so the number is parsed back here; G equal
            // to the price is enough to buy.
            double price = gd::toNumber(r.price);
            if (g.global("G").num() >= price) {
                // A full backpack costs nothing: item_add answers with the hurt sound.
                if (item_add(g, r.id) == 1) g.global("G") = g.global("G").num() - price;
            } else {
                g.playSound("sndPlayerHurt");
            }
        }
    }
}

// stock() can change the number of rows after focus was set; with no rows left, a focus of 4 drops
// to 0, which is Cancel.
void Shop::onEndStep() { pFocus = std::clamp(pFocus, 0, numItem + 1); }

void Shop::onDraw() {
    gd::Game& g = game();
    for (int k = 0; k < static_cast<int>(rows.size()); ++k)
        draw_item(g, x, y + 20 * k, rows[k].name, gd::Value(rows[k].price), gd::Value(rows[k].heal), pFocus == k);
    draw_item(g, x, y + 80, "Cancel", gd::Value("0"), gd::Value("0"), pFocus == numItem + 1);
}

void Shop::describe(gd::KindBuilder<Shop>& b) {
    b.field("numItem", &Shop::numItem).field("pFocus", &Shop::pFocus).field("stuck", &Shop::stuck);
}

void ShopDecoration::describe(gd::KindBuilder<ShopDecoration>& b) {
    b.field("origin", &ShopDecoration::origin).field("origin2", &ShopDecoration::origin2);
}

// Expects the room's instances to exist already, since it removes decorations and restocks the
// shops it finds.
void room_shop_setup(gd::Game& game) {
    keyboard_hide(game);
    event_append(game, step::fadeController, {FadeIn, 0.05});
    nextEvent(game);
    double origin = game.global("shopRoom").num();
    // An origin of 0 means unused and never matches. A decoration with origins 0 and 5 stays only
    // when shopRoom is 5; one with two zeros is always removed.
    for (ShopDecoration* d : game.all<ShopDecoration>())
        if (!(d->origin != 0 && d->origin == origin) && !(d->origin2 != 0 && d->origin2 == origin)) d->destroy();
    for (Shop* s : game.all<Shop>()) s->stock(origin);
}

void register_shop(gd::Game& game) {
    game.addDescribed<Shop>("Shop");
    game.addDescribed<ShopDecoration>("ShopDecoration");

    // The placement is data/rooms/room_shop.json; the stocks follow the origin here.
    game.defineRoom("room_shop").setup = room_shop_setup;
}

}  // namespace gloam
