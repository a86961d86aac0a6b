/*
 * Counts the filled backpack slots in every step and draws them with the player's gold,
 * right-aligned on the instance's position.
 */
#include "world/shopData.h"

#include "player/items.h"

namespace gloam {

void shopData::onStep() {
    const Inventory& inv = inventory_of(game());
    itemCount = kInventorySlots;
    // The first slot whose field 3 is 0 ends the count: slots 0 to 2 filled and 3 empty give 3,
    // and later slots are not looked at.
    for (int s = 0; s < kInventorySlots; ++s)
        if (inv.item[static_cast<size_t>(s)][3].num() == 0) {
            itemCount = s;
            break;
        }
}

std::string shopData::line() const {
    return "Backpack " + std::to_string(itemCount) + "/8#Gold " + gd::Value(game().globalOr("G", 0)).str() + "G";
}

void shopData::onDraw() {
    gd::Game& g = game();
    g.setFont("bit_overworld");
    g.setHAlign(gd::HAlign::Right);
    g.setVAlign(gd::VAlign::Bottom);
    g.drawTextColour(x, y, line(), gd::kWhite, 1);
    // Alignment is put back to left and top for whatever draws next.
    g.setHAlign(gd::HAlign::Left);
    g.setVAlign(gd::VAlign::Top);
}

void register_shop_data(gd::Game& game) {
    auto b = game.addKind<shopData>("shopData");
    b.field("itemCount", &shopData::itemCount);
}

}  // namespace gloam
