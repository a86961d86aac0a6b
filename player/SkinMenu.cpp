/*
 * Draws the skin picker over a dimmed screen and shows the highlighted skin beside the list.
 * Paging, keys and history come from TreeMenu; the code here writes table rows into slots, applies
 * a chosen skin and draws the page. The preview is a separate instance that finds the menu each
 * step, reads its highlighted entry and loads that look through scrSkins. Closing the layer
 * destroys the preview and hands control back to the avatar.
 */
#include "player/SkinMenu.h"

#include <algorithm>
#include <cmath>

#include "core/core_util.h"
#include "core/draw_helpers.h"
#include "player/Player.h"

namespace gloam {

namespace {

constexpr gd::Colour kTitleColour = 16776960;
constexpr double kLabelX = 30;
constexpr int kSoulSprite = 384;

double viewW(gd::Game& g) { return g.view(0).w; }
double viewH(gd::Game& g) { return g.view(0).h; }

}  // namespace

void SkinMenu::onCreate() {
    // Builds the root page, which must exist before the preview reads the highlighted entry.
    TreeMenu::onCreate();
    gd::Game& g = game();
    if (Player* pl = g.first<Player>()) pl->onlineState = "skin_menu";
    g.create("SkinPreview");
}

TreeMenuPage SkinMenu::emptyPage() const {
    TreeMenuPage e;
    for (TreeMenuEntry& s : e.entries) {
        s.menu_type = 0;
        s.menu_skin = 0;
        s.menu_credit = "";
        s.menu_team = "";
    }
    return e;
}

void SkinMenu::add_skin(double slot, const gd::Value& label, const gd::Value& key, double skinId,
                        const gd::Value& credit, const gd::Value& team) {
    // A slot outside the page lands on its nearest end, 7 on slot 5 and -2 on slot 0; NaN and
    // infinities go to slot 0, as clamping NaN would not make it fit for the cast.
    int k = std::isfinite(slot) ? static_cast<int>(std::clamp(slot, 0.0, 5.0)) : 0;
    TreeMenuEntry& e = page.entries[k];
    e.menu_text = label.str();
    if (skinId == -1) {
        e.menu_type = 0;
    } else {
        e.menu_type = 1;
        e.menu_skin = skinId;
    }
    e.menu_credit = credit;
    e.menu_team = team;
    // Written with each slot, so all the slots of one page must be filled with the same key;
    // TreeMenu uses it to find the next page.
    page.category = key.str();
}

void SkinMenu::fill(int slot, const TreeTableEntry& e, const std::string& key) {
    // Skin id -1 is what add_skin takes as a folder, so folder rows and hidden slots both pass it.
    add_skin(slot, e.label, key, e.leaf ? e.target.num() : -1, e.leaf ? e.extra1 : gd::Value(""),
             e.leaf ? e.extra2 : gd::Value(""));
}

void SkinMenu::leaf(const TreeMenuEntry& e) { scrPlayerApplySkin(game(), e.menu_skin.num()); }

void SkinMenu::onLayerClose() {
    gd::Game& g = game();
    g.global("playable") = 1;
    destroy_all_of(g, "SkinPreview");
    if (Player* pl = g.first<Player>()) pl->onlineState = "normal";
}

void SkinMenu::onDrawGui() {
    gd::Game& g = game();
    const double vw = viewW(g), vh = viewH(g);
    g.setAlpha(0.5);
    g.setColour(gd::kBlack);
    g.drawRect(0, 0, g.overlayWidth(), g.overlayHeight(), false);
    g.setAlpha(1);

    g.setFont("bit_overworld");
    g.setHAlign(gd::HAlign::Left);
    g.setVAlign(gd::VAlign::Top);
    std::array<double, 6> top{};
    top[0] = 35;
    // Each row depends only on the label just above it. With labels 16 high the tops are 35, 56,
    // 76, 96 and so on; a taller label lowers the next row but not those after it.
    for (int k = 1; k < 6; ++k) top[k] = 20 + 20 * k + g.textHeight(page.entries[k - 1].menu_text);

    if (Player* pl = g.first<Player>()) {
        // The avatar's own blend is borrowed to tint the soul with the name colour, then put back
        // so that the avatar itself keeps its colour.
        gd::Colour blend = pl->image_blend;
        pl->image_blend = static_cast<gd::Colour>(pl->NameColor);
        draw_sprite_outline(*pl, kSoulSprite, pl->skin_soul_type, kLabelX - 12, top[p] + 8);
        pl->image_blend = blend;
    }
    g.setColour(gd::kWhite);
    for (int k = 0; k < 6; ++k)
        if (!page.entries[k].menu_text.empty()) draw_text_outline(g, kLabelX, top[k], page.entries[k].menu_text);

    g.setColour(gd::kBlack);
    g.drawRect(vw / 2, 0, vw, 241, false);
    const TreeMenuEntry& h = highlighted();
    if (h.menu_type.num() == 1) {
        g.setHAlign(gd::HAlign::Center);
        g.setColour(gd::kWhite);
        // 40 below the preview's y, which follow sets to the same vh / 2 - 15; change both
        // together.
        const double below = vh / 2 - 15 + 40;
        g.setFont("bit_overworld");
        draw_text_outline(g, vw * 3 / 4, below, h.menu_text);
        g.setFont("mars_overworld");
        draw_text_outline(g, vw * 3 / 4, below + 16, string_wordwrap_width(g, h.menu_credit.str(), 140, "\n", false));
    }

    g.setHAlign(gd::HAlign::Left);
    g.setColour(gd::kBlack);
    g.drawRect(0, 0, vw, 25, false);
    g.setHAlign(gd::HAlign::Center);
    g.setColour(kTitleColour);
    g.setFont("mars_overworld");
    draw_text_outline(g, vw / 2, 5, "- Skin -");
    g.setHAlign(gd::HAlign::Left);
    g.setColour(gd::kWhite);
}

// ---- preview ------------------------------------------------------------------

void SkinPreview::onCreate() {
    persistent = false;
    follow();
}

void SkinPreview::onStep() { follow(); }

void SkinPreview::follow() {
    gd::Game& g = game();
    auto* menu = dynamic_cast<SkinMenu*>(first_of(g, "SkinMenu"));
    x = g.view(0).w * 3 / 4;
    y = g.view(0).h / 2 - 15;
    if (!menu) return;
    const TreeMenuEntry& h = menu->highlighted();
    visible = h.menu_type.num() == 1;
    // On a folder the last skin id is kept and the preview is merely hidden.
    if (visible) skinlist = h.menu_skin.num();
    outfitlist = 0;
    // False because browsing must not reset the player's global skin when an id has no row.
    scrSkins(g, *this, false);
    // A look without an emote shows its walking-down sprite.
    sprite_index = dance_sprite.empty() || dance_sprite[0] == 0 ? walk_down : dance_sprite[0];
    image_speed = dance_speed;
}

// Drawn in the end pass, so that the black panel from the menu's onDrawGui lies beneath it.
void SkinPreview::onDrawGuiEnd() {
    if (!visible) return;
    drawSelf();
}

}  // namespace gloam
