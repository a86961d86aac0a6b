#pragma once
// The page-based picker behind the skin and warp pickers: one page of six
// entries, folders that rebuild the page from a tree table, leaves that act,
// and a back history of whole page copies.
#include <array>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/Layer.h"

namespace gloam {

// One slot of a page. `menu_type`, `menu_skin` and the two extras mean what
// the picker says: 0 folder / 1 skin leaf with a skin id, or "" folder /
// "warp" with a room and its arrival point.
struct TreeMenuEntry {
    std::string menu_text;  // "" hides the slot
    gd::Value menu_type, menu_skin, menu_credit, menu_team;
};

struct TreeMenuPage {
    std::string category;  // the page key; the root page is "Main"
    std::array<TreeMenuEntry, 6> entries;
};

// Slot 0 is the newest copy; the oldest of the 1001 falls off on a push.
constexpr int kTreeMenuHistorySlots = 1001;
using TreeMenuHistory = std::deque<TreeMenuPage>;

// One row of a tree table: a leaf's action values, or a folder (leaf false).
struct TreeTableEntry {
    std::string label;
    bool leaf = false;
    gd::Value target, extra1, extra2;
    std::string needs;  // a global that must be 1 when the page is built, "" none
};

struct TreeTablePage {
    std::string key;
    std::vector<TreeTableEntry> entries;
};

// A picker's tree: the root page and, per (page key, folder slot), the next page.
struct TreeTable {
    TreeTablePage root;
    std::map<std::pair<std::string, int>, TreeTablePage> next;
    int pages = 0, leaves = 0;  // root included
    const TreeTablePage* find(const std::string& key, int slot) const;
};

// SkinMenuTree and WarpMenuTree from data/skin_menu_tree.json and
// data/warp_menu_tree.json, read once per game. A missing file, a wrong page
// or leaf count, a skin without a catalogue row or a room that is not the one
// named throws std::runtime_error naming the file.
const TreeTable& skin_menu_tree(gd::Game& game);
const TreeTable& warp_menu_tree(gd::Game& game);
TreeTable load_tree_table(gd::Game& game, const std::string& path, bool warp);

class TreeMenu : public Layer {
public:
    TreeMenuPage page;
    TreeMenuHistory history;
    int p = 0;

    void onCreate() override;
    void onStep() override;
    void onUser(int n) override;  // 0..5 the slot's entry, 14 push, 15 back

    // The per-frame keys: back, up, down, select.
    void treeInput();
    // The highlighted entry.
    const TreeMenuEntry& highlighted() const { return page.entries[static_cast<size_t>(p) % 6]; }

protected:
    virtual const TreeTable& table() = 0;
    virtual bool isFolder(const TreeMenuEntry& e) const = 0;
    // Writes one table row into a slot (add_skin / add_warp).
    virtual void fill(int slot, const TreeTableEntry& e, const std::string& key) = 0;
    virtual void leaf(const TreeMenuEntry& e) = 0;
    virtual TreeMenuPage emptyPage() const = 0;
    // Rebuilds the page from a table page: listed slots in order, the rest hidden.
    void build(const TreeTablePage& def);
    void push();
    void back();
};

}  // namespace gloam
