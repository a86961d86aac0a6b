#pragma once
// The player's menu: the main list, stats, items with use/info/drop, the pet
// page with feeding, the function grid and the options page. A layer (core/Layer.h):
// it takes keys from the frame after it opened, and the manual and the
// encounter menu open over it and hold it suspended until they close.
#include <string>

#include "core/Layer.h"

namespace gloam {

// CMenuState: the page shown (also the background frame).
enum CMenuState : int {
    CMenuMain = 0,
    CMenuStats = 1,
    CMenuItems = 2,
    CMenuItemAction = 4,
    CMenuGrid = 6,
    CMenuPet = 7,
    CMenuPetFeed = 8,
    CMenuOptions = 9,
};

class CMenu : public Layer {
public:
    int state = CMenuMain;
    int point = 0;
    int pointItem = 0, pointItemData = 0;
    int pointState = 0;
    int pointCellV = 1, pointCellH = 1, pointCellTotal = 0;
    int pointOptions = 0;
    int pointPet = 0;
    double emotion = 0;
    int sound = 53;  // the typing voice of the boxes it opens

    void onCreate() override;
    void onBeginStep() override;
    void onAlarm(int n) override;
    void onStep() override;
    void onDraw() override {}
    void onDrawGui() override;
    static void describe(gd::KindBuilder<CMenu>& b);

    // The function grid's cell for a row and column (1..3 each).
    static int cellOf(int row, int column);
    // Attack shown on the stats page.
    static double attackOf(double level, double petlevel);

protected:
    void onLayerClose() override;

private:
    void back();
    void moves();
    void primary();
    void gridCell();
    void options();
    void useItem();
    void infoItem();
    // Closes the menu and opens `kind` in its place; false (menu stays) without that kind.
    bool handOver(std::string_view kind);
    int lastOptionsRow() const;
};

void register_cmenu(gd::Game& game);

}  // namespace gloam
