#pragma once
// The skin picker and the preview of its highlighted skin.
#include "player/SkinCatalogue.h"
#include "player/TreeMenu.h"

namespace gloam {

class SkinMenu : public TreeMenu {
public:
    void onCreate() override;
    void onDrawGui() override;

    // Fills one slot of the page: a skin id of -1 makes a folder and keeps the target.
    void add_skin(double slot, const gd::Value& label, const gd::Value& key, double skinId, const gd::Value& credit,
                  const gd::Value& team);

protected:
    const TreeTable& table() override { return skin_menu_tree(game()); }
    bool isFolder(const TreeMenuEntry& e) const override { return e.menu_type.num() == 0; }
    void fill(int slot, const TreeTableEntry& e, const std::string& key) override;
    void leaf(const TreeMenuEntry& e) override;
    TreeMenuPage emptyPage() const override;
    void onLayerClose() override;
};

// Shows the picker's highlighted skin: its first emote at its emote speed.
class SkinPreview : public gd::Instance, public SkinLook {
public:
    int preview = 1;
    void onCreate() override;
    void onStep() override;
    void onDraw() override {}
    void onDrawGuiEnd() override;

private:
    void follow();
};

}  // namespace gloam
