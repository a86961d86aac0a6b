/*
 * Loads the page trees of the skin and warp pickers and runs the paging they share. Loading checks
 * each row against the catalogue or the room names and the whole tree against fixed counts, then
 * keeps the result per game. At run time a select first pushes a copy of the page into the history
 * and then either builds the folder's page or calls the picker's leaf. Going back restores the
 * newest copy, and on the root page it closes the menu.
 */
#include "player/TreeMenu.h"

#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "player/SkinCatalogue.h"

namespace gloam {

namespace {

using nlohmann::json;

// The counts the trees must have; a table that differs is refused at start.
struct TreeCounts {
    int pages, leaves;
};
// Pages include the root. Adding or removing a page or leaf in the data file needs the matching
// change here, or loading throws.
constexpr TreeCounts kSkinTree{15, 33};
constexpr TreeCounts kWarpTree{7, 15};

// An entry with neither "room" in the warp tree nor "skin" in the skin tree stays a folder, with
// its target and extras unset.
TreeTableEntry readEntry(gd::Game& game, const json& e, bool warp) {
    TreeTableEntry t;
    t.label = e.at("label").get<std::string>();
    t.needs = e.value("needs", "");
    if (warp && e.contains("room")) {
        t.leaf = true;
        int room = e.at("room").get<int>();
        // The number and the name must agree, so a renumbered room is caught at load instead of
        // sending the avatar elsewhere.
        if (game.roomName(room) != e.at("room_name").get<std::string>())
            throw std::runtime_error("warp \"" + t.label + "\": room " + std::to_string(room) + " is not " +
                                     e.at("room_name").get<std::string>());
        t.target = room;
        t.extra1 = e.at("x").get<double>();
        t.extra2 = e.at("y").get<double>();
    } else if (!warp && e.contains("skin")) {
        t.leaf = true;
        int skin = e.at("skin").get<int>();
        if (!skin_catalogue(game).hasSkin(skin))
            throw std::runtime_error("skin " + std::to_string(skin) + " has no catalogue row");
        t.target = skin;
        t.extra1 = e.value("credit", "");
        t.extra2 = e.value("team", "");
    }
    return t;
}

// leaves is a running total over the whole tree: the caller passes the same counter for the root
// and for the other pages.
TreeTablePage readPage(gd::Game& game, const json& p, bool warp, int& leaves) {
    TreeTablePage page;
    page.key = p.at("key").get<std::string>();
    for (const json& e : p.at("entries")) {
        page.entries.push_back(readEntry(game, e, warp));
        if (page.entries.back().leaf) ++leaves;
    }
    if (page.entries.empty() || page.entries.size() > 6)
        throw std::runtime_error("page \"" + page.key + "\" needs 1 to 6 entries");
    return page;
}

// The pointers stay null until first use. Each table then lives on the heap, so references handed
// out remain valid.
struct TreeTables {
    std::unique_ptr<TreeTable> skin, warp;
};

}  // namespace

// Gives nullptr for a folder that has no page; onUser then leaves the page as it is.
const TreeTablePage* TreeTable::find(const std::string& key, int slot) const {
    auto it = next.find({key, slot});
    return it == next.end() ? nullptr : &it->second;
}

TreeTable load_tree_table(gd::Game& game, const std::string& path, bool warp) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error(path + ": missing");
    try {
        json j = json::parse(in);
        TreeTable t;
        t.root = readPage(game, j.at("root"), warp, t.leaves);
        t.pages = 1;
        for (const json& p : j.at("pages")) {
            std::string from = p.at("from").get<std::string>();
            int slot = p.at("slot").get<int>();
            if (slot < 0 || slot > 5) throw std::runtime_error("slot out of range");
            // emplace does not replace an existing key, so its false result reveals a second page
            // for the same folder slot.
            if (!t.next.emplace(std::make_pair(from, slot), readPage(game, p, warp, t.leaves)).second)
                throw std::runtime_error("two pages for \"" + from + "\" slot " + std::to_string(slot));
            ++t.pages;
        }
        TreeCounts want = warp ? kWarpTree : kSkinTree;
        if (t.pages != want.pages || t.leaves != want.leaves)
            throw std::runtime_error(std::to_string(t.pages) + " pages and " + std::to_string(t.leaves) +
                                     " leaves, expected " + std::to_string(want.pages) + " and " +
                                     std::to_string(want.leaves));
        return t;
    } catch (const json::exception& e) {
        // The JSON library's exceptions do not derive from std::runtime_error, so they need a
        // handler of their own to get the path in front.
        throw std::runtime_error(path + ": " + e.what());
    } catch (const std::runtime_error& e) {
        std::string what = e.what();
        // A message that already begins with this path is passed on unchanged, so the path is not
        // added twice.
        if (what.rfind(path, 0) == 0) throw;
        throw std::runtime_error(path + ": " + what);
    }
}

const TreeTable& skin_menu_tree(gd::Game& game) {
    auto& t = game.ext<TreeTables>();
    if (!t.skin) t.skin = std::make_unique<TreeTable>(load_tree_table(game, game.assets().dataDir() + "/skin_menu_tree.json", false));
    return *t.skin;
}

const TreeTable& warp_menu_tree(gd::Game& game) {
    auto& t = game.ext<TreeTables>();
    if (!t.warp) t.warp = std::make_unique<TreeTable>(load_tree_table(game, game.assets().dataDir() + "/warp_menu_tree.json", true));
    return *t.warp;
}

// ---- the picker ---------------------------------------------------------------

void TreeMenu::onCreate() {
    Layer::onCreate();
    page = emptyPage();
    // Filled to its full length from the start, so push and back can take from either end without
    // testing for an empty history.
    history.assign(kTreeMenuHistorySlots, emptyPage());
    build(table().root);
    p = 0;
}

void TreeMenu::build(const TreeTablePage& def) {
    gd::Game& g = game();
    int slot = 0;
    for (const TreeTableEntry& e : def.entries) {
        // A row whose global is not 1 takes no slot and the later rows move up: if the second of
        // three is left out, the third sits in slot 1. Folder lookups use this shown slot.
        if (!e.needs.empty() && g.global(e.needs).num() != 1) continue;
        fill(slot++, e, def.key);
    }
    // An unset row has an empty label, which hides the slot and stops the cursor from moving onto
    // it.
    TreeTableEntry hidden;
    for (; slot < 6; ++slot) fill(slot, hidden, def.key);
}

void TreeMenu::onStep() { treeInput(); }

void TreeMenu::treeInput() {
    gd::Game& g = game();
    if (pressed(InputAction::pause) || pressed(InputAction::secondary)) g.perform(this, 15);
    if (pressed(InputAction::up)) {
        if (p == 0) {
            int top = 0;
            // Moving up from the first slot wraps to the last filled one: with four labels the
            // search passes 5 and 4 and stops at 3.
            for (int k = 5; k > 0; --k)
                if (!page.entries[k].menu_text.empty()) {
                    top = k;
                    break;
                }
            p = top;
            g.playSound("sndOptionMove");
        } else if (!page.entries[p - 1].menu_text.empty()) {
            --p;
            g.playSound("sndOptionMove");
        }
    }
    if (pressed(InputAction::down)) {
        if (p == 5) {
            p = 0;
        } else if (page.entries[p + 1].menu_text.empty()) {
            p = 0;
            g.playSound("sndOptionMove");
        } else {
            ++p;
            g.playSound("sndOptionMove");
        }
    }
    if (pressed(InputAction::primary)) {
        // The push must come before the entry acts, since a folder overwrites the page that the
        // history has to keep.
        g.perform(this, 14);
        g.perform(this, p);
        p = 0;
    }
}

void TreeMenu::onUser(int n) {
    gd::Game& g = game();
    if (n == 14) return push();
    if (n == 15) return back();
    if (n < 0 || n > 5) return;
    // Taken by value because build rewrites the slots of the page this entry comes from.
    const TreeMenuEntry e = page.entries[n];
    if (isFolder(e)) {
        if (const TreeTablePage* def = table().find(page.category, n)) build(*def);
    } else {
        leaf(e);
    }
    g.playSound("sndOptionSelect");
}

void TreeMenu::push() {
    // One copy leaves at the old end for the one that enters at the front, so the length stays
    // constant.
    history.pop_back();
    history.push_front(page);
}

void TreeMenu::back() {
    // The root page in the data must carry this key, as it is the only place where back closes the
    // menu.
    if (page.category == "Main") {
        close();
        return;
    }
    p = 0;
    page = history.front();
    history.pop_front();
    // Repeats the oldest copy to restore the length: A, B, C becomes B, C, C once A is back on
    // screen.
    history.push_back(history.back());
}

}  // namespace gloam
