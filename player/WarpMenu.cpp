/*
 * Runs the warp list on top of TreeMenu: rows become slots holding a room and an arrival point,
 * and choosing one starts a fade to that place. The avatar cannot be played while the list is
 * open; both choosing a warp and closing the layer set playable back to 1. Since the shared slot
 * has no fields for coordinates, x travels in menu_credit and y in menu_team, from add_warp to
 * leaf.
 */
#include "player/WarpMenu.h"

#include <algorithm>
#include <cmath>

#include "core/Event.h"
#include "core/core_util.h"
#include "core/draw_helpers.h"
#include "player/Player.h"

namespace gloam {

namespace {

constexpr gd::Colour kTitleColour = 16776960;
constexpr double kLabelX = 130;
constexpr int kSoulSprite = 384;
constexpr double kWarpFadeSpeed = 0.2;

}  // namespace

void WarpMenu::onCreate() {
    gd::Game& g = game();
    g.global("playable") = 0;
    if (Player* pl = g.first<Player>()) pl->onlineState = "skin_menu";
    // The root page reads Quorvane now, once.
    TreeMenu::onCreate();
    x = g.view(0).w / 2;
    y = g.view(0).h / 2;
}

void WarpMenu::onStep() {
    // Tested before the keys are read, so in this room the menu closes without acting on input.
    if (in_room(game(), "room_team_basement")) {
        close();
        return;
    }
    treeInput();
}

TreeMenuPage WarpMenu::emptyPage() const {
    TreeMenuPage e;
    // An empty type counts as a folder here, because isFolder accepts anything other than "warp".
    for (TreeMenuEntry& s : e.entries) s.menu_type = s.menu_skin = s.menu_credit = s.menu_team = "";
    return e;
}

void WarpMenu::add_warp(double slot, const gd::Value& label, const gd::Value& key, const gd::Value& room,
                        const gd::Value& wx, const gd::Value& wy) {
    int k = std::isfinite(slot) ? static_cast<int>(std::clamp(slot, 0.0, 5.0)) : 0;
    TreeMenuEntry& e = page.entries[k];
    e.menu_text = label.str();
    // Only an empty text means folder. A numeric room is a leaf even when it is 0, so the test
    // looks at the value's kind first.
    if (room.isText() && room.text().empty()) {
        e.menu_type = "";
    } else {
        e.menu_type = "warp";
        e.menu_skin = room;
    }
    e.menu_credit = wx;
    e.menu_team = wy;
    page.category = key.str();
}

// Hidden slots from build also take the second branch, as an unset row is not a leaf.
void WarpMenu::fill(int slot, const TreeTableEntry& e, const std::string& key) {
    if (e.leaf) add_warp(slot, e.label, key, e.target, e.extra1, e.extra2);
    else add_warp(slot, e.label, key, "", "", "");
}

// The entry is the copy made in onUser, so its room and point do not depend on the page staying
// unchanged.
void WarpMenu::leaf(const TreeMenuEntry& e) {
    gd::Game& g = game();
    g.global("playable") = 1;
    FadeSwitchSequence(g, e.menu_skin.i(), e.menu_credit.num(), e.menu_team.num(), kWarpFadeSpeed);
    close();
    if (Player* pl = g.first<Player>()) {
        pl->primaryEnable = 0;
        pl->alarm[1] = 30;
    }
}

void WarpMenu::onLayerClose() {
    gd::Game& g = game();
    g.global("playable") = 1;
    if (Player* pl = g.first<Player>()) pl->onlineState = "normal";
}

void WarpMenu::onDrawGui() {
    gd::Game& g = game();
    const double vw = g.view(0).w, vh = g.view(0).h;
    // A negative sprite number skips the panel only; the list is still drawn.
    if (int panel = g.spriteNumber("sprSkinMenu"); panel >= 0) g.drawSprite(panel, 0, vw / 2, vh / 2);

    g.setFont("bit_overworld");
    g.setHAlign(gd::HAlign::Left);
    g.setVAlign(gd::VAlign::Top);
    std::array<double, 6> top{};
    top[0] = 55;
    // Heights add up down the list, so a two-line label lowers all the rows after it. With labels
    // 16 high the tops are 55, 71, 87 and so on.
    for (int k = 1; k < 6; ++k) top[k] = top[k - 1] + g.textHeight(page.entries[k - 1].menu_text);
    if (Player* pl = g.first<Player>()) {
        // Tints the soul through the avatar's blend, which must be restored before the avatar is
        // drawn again.
        gd::Colour blend = pl->image_blend;
        pl->image_blend = static_cast<gd::Colour>(pl->NameColor);
        draw_sprite_outline(*pl, kSoulSprite, pl->skin_soul_type, kLabelX - 10, top[p] + 8);
        pl->image_blend = blend;
    }
    g.setColour(gd::kWhite);
    for (int k = 0; k < 6; ++k)
        if (!page.entries[k].menu_text.empty()) draw_text_outline(g, kLabelX, top[k], page.entries[k].menu_text);

    g.setHAlign(gd::HAlign::Center);
    g.setColour(kTitleColour);
    g.setFont("mars_overworld");
    draw_text_outline(g, vw / 2, 35, "- Warp List -");
    // Alignment and colour belong to the game, not to this menu, so they are set back for whatever
    // draws next.
    g.setHAlign(gd::HAlign::Left);
    g.setColour(gd::kWhite);
}

}  // namespace gloam
