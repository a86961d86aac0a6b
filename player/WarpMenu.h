#pragma once
// The warp picker: the tree menu over the warp table; a leaf fades the avatar
// to its place through the event queue.
#include "player/TreeMenu.h"

namespace gloam {

class WarpMenu : public TreeMenu {
public:
    void onCreate() override;
    void onStep() override;
    void onDrawGui() override;

    // Fills one slot: a room given as "" makes a folder and keeps the target.
    void add_warp(double slot, const gd::Value& label, const gd::Value& key, const gd::Value& room,
                  const gd::Value& wx, const gd::Value& wy);

protected:
    const TreeTable& table() override { return warp_menu_tree(game()); }
    bool isFolder(const TreeMenuEntry& e) const override { return e.menu_type.str() != "warp"; }
    void fill(int slot, const TreeTableEntry& e, const std::string& key) override;
    void leaf(const TreeMenuEntry& e) override;
    TreeMenuPage emptyPage() const override;
    void onLayerClose() override;
};

}  // namespace gloam
