#pragma once
// The shop screen's status line: how full the backpack is and how much gold the
// player has, so a purchase that cannot happen shows why.
#include "platform/engine/game.h"

namespace gloam {

class shopData : public gd::Instance {
public:
    int itemCount = 0;  // the first empty inventory slot, 8 when all are taken

    void onStep() override;
    void onDraw() override;
    // "Backpack n/8#Gold gG".
    std::string line() const;
};

void register_shop_data(gd::Game& game);

}  // namespace gloam
