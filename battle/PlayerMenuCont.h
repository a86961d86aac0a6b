#pragma once
// The player's side of a battle: the battle stats, the four buttons and the pages
// under them, the heart as the cursor over a navigation grid, and the HUD.
#include <string>
#include <vector>

#include "platform/engine/game.h"

namespace gloam {

// MenuPage, the menu's `page`.
enum MenuPage : int { PageMain = 0, PageFight = 1, PageAct = 2, PageItem = 3, PageMercy = 4, PageActOptions = 5 };

class PlayerMenuCont : public gd::Instance {
public:
    static void describe(gd::KindBuilder<PlayerMenuCont>& b);
    double hp = 20, maxHP = 20, def = 0;
    std::string name;
    double level = 1;
    int page = PageMain;
    int x_index = 0, y_index = 0;
    std::vector<std::vector<int>> nav;  // rows x columns of 1 (selectable) and 0
    int page_ii = 0, page_length = 1;
    int lastMenuChoice = 0;
    gd::Value mainText = gd::Value(0);
    int target = -1;  // instance id of the monster chosen
    int active = 1;
    int fleeable = 0;
    int pointItem = 0;
    double fightX = 32, actX = 185, itemX = 345, mercyX = 500, button_height = 432;
    double menuAlpha = 0;  // the buttons' opacity

    void onCreate() override;
    void onStep() override;
    void onUser(int n) override;
    void onDraw() override {}
    void onDrawEnd() override;

    void page_init();
    void load_menu_nav(int forPage);
    void load_enemy_nav();
    void load_item_nav();
    void load_act_nav();
    void draw_hp(double x, double y, double length);
    void draw_name_level(double x, double y, double gap);
    // Runs the `flee` sequence on the menu; flee_step is its moment n.
    void start_flee();
    void flee_step(int n);

    int rows() const { return static_cast<int>(nav.size()); }
    int cols() const { return nav.empty() ? 0 : static_cast<int>(nav[0].size()); }
    int cell(int col, int row) const;

private:
    void confirm();
    void open_acts();
    void use_item();
    void mercy();
    void place_heart();
};

PlayerMenuCont* menu_cont(gd::Game& game);

}  // namespace gloam
