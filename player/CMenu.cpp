/*
 * Drives the player's menu as a set of pages, with `state` saying which one is open. In a step the
 * back keys are handled first, then the cursor moves, then confirm, and onDrawGui() paints the
 * page from the same cursor fields. Items live in the shared inventory, which is reloaded at each
 * step and again after a drop, so the cursor and the names follow its current contents. Options
 * are kept in globals, and most are also written to the settings when changed. While the menu is
 * up the avatar stays held by the global `playable`; backing out of the main list sets it to 1,
 * while a text box or a menu opened in its place takes over that duty.
 */
#include "player/CMenu.h"

#include <algorithm>
#include <cfenv>
#include <cmath>

#include "core/GlobalCont.h"
#include "core/core_util.h"
#include "core/draw_helpers.h"
#include "core/peer_messages.h"
#include "core/room_begin.h"
#include "core/text/TextBox.h"
#include "core/toasts.h"
#include "platform/service/svc.h"
#include "player/Player.h"
#include "player/items.h"
#include "player/skin_tables.h"

namespace gloam {

namespace {


// A global that has not been set reads as 0, so callers need no check of their own.
double num(gd::Game& g, std::string_view name) { return g.globalOr(name, 0).num(); }

// A toggle turns a value that counts as set into 0 and anything else into 1.
double toggled(double v) { return v > 0.5 ? 0 : 1; }

// Writes one local option to settings.ini at once, under the key the start-up reads.
void writeSetting(gd::Game& g, std::string_view global, double v) {
    // A global without a row in kSettings is skipped silently, so a new option needs a row there
    // to survive a restart.
    for (const SettingRow& r : kSettings)
        if (global == r.global) g.settings().write(r.section, r.key, gd::Value(v));
}

// Removes every zero, not just leading ones: "10" becomes "1". Use it on display text only.
std::string withoutZeros(std::string s) {
    std::erase(s, '0');
    return s;
}

// The number of badge pictures.
int badgeCount(gd::Game& g) {
    // Never less than 1, even without the sprite, so the upper bound badgeCount - 1 used in
    // moves() cannot fall below 0.
    const gd::SpriteInfo* s = g.sprite(g.spriteNumber("sprBadge"));
    return s ? std::max(1, s->frames) : 1;
}

}  // namespace

// The bottom row is irregular: column 1 gives 7, while columns 2 and 3 both give 6, one wide cell.
// Out-of-range input is clamped, so cellOf(0, 5) equals cellOf(1, 3), which is 2. The result is
// both the case number in gridCell() and the frame of sprCMenuCell.
int CMenu::cellOf(int row, int column) {
    static const int cells[3][3] = {{0, 1, 2}, {3, 4, 5}, {7, 6, 6}};
    return cells[std::clamp(row, 1, 3) - 1][std::clamp(column, 1, 3) - 1];
}

// Level 5 with pet level 3 gives 18 + 10 + 2 = 30, as 1.5 rounds to 2. Pet level 5 also gives 30,
// as 2.5 rounds down to the even 2.
double CMenu::attackOf(double level, double petlevel) {
    // Halves go to the even neighbour (the default rounding mode).
    const int old = std::fegetround();
    // nearbyint follows the current rounding mode, which is shared by all floating-point code on
    // the thread, so the mode is forced for one call and then put back.
    std::fesetround(FE_TONEAREST);
    double half = std::nearbyint(petlevel / 2);
    std::fesetround(old);
    return 18 + 2 * level + half;
}

void CMenu::onCreate() {
    Layer::onCreate();
    gd::Game& g = game();
    // Marks the avatar as being in the menu; onLayerClose() sets it back to "normal".
    if (Player* p = g.first<Player>()) p->onlineState = "cmenu";
    g.playSound("sndOptionMove");
    state = CMenuMain;
    point = pointItem = pointItemData = pointState = pointOptions = pointPet = 0;
    pointCellV = pointCellH = 1;
    pointCellTotal = 0;
    emotion = 0;
    // Starts the pet's animation counter: the first tick comes after 4 steps, and later ones
    // follow every 10 because onAlarm() re-arms it.
    alarm[1] = 4;
    load_item_list(g);
}

void CMenu::onLayerClose() {
    if (Player* p = game().first<Player>()) p->onlineState = "normal";
}

// Clears the feeding flag ahead of each step; primary() raises it only around its heal_player
// call.
void CMenu::onBeginStep() { game().global("petMenu") = 0; }

void CMenu::onAlarm(int n) {
    if (n == 1) {
        emotion += 1;
        alarm[1] = 10;
    } else if (n == 0) {
        // Ends the simulated secondary press that primary() starts after dropping an item. Left
        // set, it would keep acting as a back key.
        key_set_flag(game(), InputAction::secondary, 0);
    }
}

// Row 6, the opacity, exists on Android only. Both the cursor range and the drawn rows use this
// limit, so they stay in step.
int CMenu::lastOptionsRow() const { return game().isAndroid() ? 6 : 5; }

// The kind is looked up before close(), so a failed call leaves the menu open and untouched.
// Callers that change globals for the new menu must do so only on true, as gridCell() does for the
// chat.
bool CMenu::handOver(std::string_view kind) {
    gd::Game& g = game();
    if (!g.kind(kind)) return false;
    close();
    g.create(kind);
    return true;
}

// ---- the frame ------------------------------------------------------------------

void CMenu::onStep() {
    gd::Game& g = game();
    back();
    // back() may have closed the menu, and a closed one must not go on to handle moves or a
    // confirm in the same step.
    if (!alive()) return;
    load_item_list(g);
    moves();
    // moves() can push the cursor one past either end, and primary() uses it as an array index, so
    // the clamp has to stand between them.
    pointItem = std::clamp(pointItem, 0, kInventorySlots - 1);
    // Derived after the moves, so a confirm in the same step acts on the cell just reached.
    pointCellTotal = cellOf(pointCellV, pointCellH);
    primary();
}

void CMenu::back() {
    gd::Game& g = game();
    if (!(pressed(InputAction::secondary) || pressed(InputAction::pause) || pressed(InputAction::c))) return;
    // One press goes up one level. The stats, items, grid and pet pages all fall to the default
    // and return to the main list.
    switch (state) {
    case CMenuMain:
        // Frees the avatar. This is the one way out that goes straight back to walking.
        g.global("playable") = 1;
        close();
        break;
    case CMenuItemAction: {
        // With nothing left to show (after dropping the last item) the item list
        // gives way to the main list, the items entry highlighted.
        const bool empty = !slot_filled(inventory_of(g).item[0]);
        state = empty ? CMenuMain : CMenuItems;
        pointState = 0;
        break;
    }
    case CMenuPetFeed:
        state = CMenuPet;
        break;
    case CMenuOptions:
        state = CMenuGrid;
        break;
    default:
        state = CMenuMain;
        break;
    }
}

void CMenu::moves() {
    gd::Game& g = game();
    const bool up = pressed(InputAction::up), down = pressed(InputAction::down);
    const bool left = pressed(InputAction::left), right = pressed(InputAction::right);
    auto move = [&] { g.playSound("sndOptionMove"); };
    // Steps past one end land on the other: wrap(-1, 0, 3) is 3 and wrap(4, 0, 3) is 0. It is
    // meant for single steps, since any overshoot lands exactly on the bound.
    auto wrap = [](int v, int lo, int hi) { return v < lo ? hi : v > hi ? lo : v; };
    switch (state) {
    case CMenuMain:
        if (up) { move(); point = wrap(point - 1, 0, 3); }
        if (down) { move(); point = wrap(point + 1, 0, 3); }
        break;
    case CMenuItems:
    case CMenuPetFeed:
        // Stops at 0 and 7 (forced after the moves); the sound plays there too.
        if (up) { move(); pointItem -= 1; }
        if (down) { move(); pointItem += 1; }
        break;
    case CMenuItemAction:
        if (left) { move(); pointState = std::max(0, pointState - 1); }
        if (right) pointState = std::min(2, pointState + 1);
        break;
    case CMenuGrid:
        if (up) { move(); pointCellV = wrap(pointCellV - 1, 1, 3); }
        if (down) { move(); pointCellV = wrap(pointCellV + 1, 1, 3); }
        if (left) { move(); pointCellH = wrap(pointCellH - 1, 1, 3); }
        if (right) { move(); pointCellH = wrap(pointCellH + 1, 1, 3); }
        break;
    case CMenuPet:
        if (left) move();
        if (right) move();
        break;
    case CMenuOptions: {
        const int last = lastOptionsRow();
        if (up) { move(); pointOptions = wrap(pointOptions - 1, 0, last); }
        if (down) { move(); pointOptions = wrap(pointOptions + 1, 0, last); }
        // Left is applied before right when both are pressed in the same frame.
        for (int dirn : {left ? -1 : 0, right ? 1 : 0}) {
            if (dirn == 0) continue;
            if (pointOptions == 0) {
                move();
                // -1 stands for no badge and is part of the cycle. With 5 pictures the range is -1
                // to 4, so right from 4 gives -1 and left from -1 gives 4.
                g.global("badge") = wrap(static_cast<int>(num(g, "badge")) + dirn, -1, badgeCount(g) - 1);
            } else if (pointOptions == 6 && g.isAndroid()) {
                move();
                // Moves in tens and stops at the ends instead of wrapping: right at 100 stays 100.
                double o = std::clamp(num(g, "opacity_android") + 10 * dirn, 0.0, 100.0);
                g.global("opacity_android") = o;
                writeSetting(g, "opacity_android", o);
            }
        }
        break;
    }
    default:
        break;
    }
}

void CMenu::primary() {
    gd::Game& g = game();
    if (!pressed(InputAction::primary)) return;
    // Plays for any confirm, including one on an empty slot or on a page without a confirm action.
    g.playSound("sndOptionSelect");
    auto& slots = inventory_of(g).item;
    switch (state) {
    case CMenuMain:
        if (point == 0) {
            state = CMenuStats;
        } else if (point == 1) {
            state = CMenuItems;
            pointItem = 0;
        } else if (point == 2) {
            state = CMenuGrid;
            pointCellV = pointCellH = 1;
        } else if (point == 3) {
            if (num(g, "pets") == 1) state = CMenuPet;
            else zov_popup(g, "No existen jjajj", gd::kRed);
        }
        break;
    case CMenuItems:
        // An empty slot has no actions, so the page stays as it is.
        if (slot_filled(slots[pointItem])) {
            state = CMenuItemAction;
            pointState = 0;
            pointItemData = pointItem;
        }
        break;
    case CMenuItemAction:
        if (pointState == 0) {
            useItem();
        } else if (pointState == 1) {
            infoItem();
        } else {
            drop_item(g, pointItem);
            load_item_list(g);
            // Prepared for back(): if the dropped item was the last one, the main list opens with
            // its items entry highlighted.
            point = 1;
            pointItem = 0;
            // One back step on the next frame: a secondary press for one frame.
            key_set_flag(g, InputAction::secondary, 1);
            // Clears the simulated press after one step, so that back() takes a single step up and
            // not several.
            alarm[0] = 1;
        }
        break;
    case CMenuGrid:
        gridCell();
        break;
    case CMenuPet:
        state = CMenuPetFeed;
        pointItem = 0;
        break;
    case CMenuPetFeed:
        if (slot_filled(slots[pointItem])) {
            // Read before drop_item(), which takes the item out of this slot.
            double heal = item_get(g, slots[pointItem][3], "heal").num();
            // Set only for the duration of the call, which is what sets feeding apart from
            // useItem(), where the same script runs with the flag at 0.
            g.global("petMenu") = 1;
            call_if(g, "heal_player", {heal}, this);
            g.global("petMenu") = 0;
            drop_item(g, pointItem);
        }
        load_item_list(g);
        // Confirming an empty slot feeds nothing but still returns to the pet page.
        pointItem = 0;
        state = CMenuPet;
        break;
    case CMenuOptions:
        options();
        break;
    default:
        break;
    }
}

// The order counts: the box must exist before heal_player runs so that the heal line has a page to
// go to, and the item is dropped last.
void CMenu::useItem() {
    gd::Game& g = game();
    // A copy, so the name and the heal lookup stay those of the used item whatever the calls below
    // do to the inventory.
    const InventorySlot slot = inventory_of(g).item[pointItem];
    scrCreateTextBox(g, this, {"You used " + slot[0].str()});
    close();
    // The heal line goes onto the box's first page unless the HP is full.
    call_if(g, "heal_player", {item_get(g, slot[3], "heal")}, this);
    drop_item(g, pointItem);
    load_item_list(g);
    // `playable` stays 0: the box frees the avatar when it closes.
}

void CMenu::infoItem() {
    gd::Game& g = game();
    std::string text = inventory_of(g).item[pointItem][2].str();
    // '#' is the line break in these texts. Old breaks become spaces so that the wrapping below
    // alone decides where lines end.
    std::replace(text.begin(), text.end(), '#', ' ');
    // Chosen before the wrap, because the width of 200 is measured with the current font.
    g.setFont("bit_overworld");
    scrCreateTextBox(g, this, {string_wordwrap_width(g, text, 200, gd::Value("#"), true)});
    close();
}

// Acts on the cell number that onStep() worked out. Cells using openOver() keep this menu
// suspended underneath, while those using handOver() close it for good.
void CMenu::gridCell() {
    gd::Game& g = game();
    switch (pointCellTotal) {
    case 0:  // duel challenge
        if (num(g, "pvp_enable") != 1) break;
        // A look whose PVP value is 0 gets a message instead of the duel menu, and this menu stays
        // open.
        if (pvp_of(g, num(g, "skin")) == 0) {
            zov_popup(g, "This skin isn't compatible for PVP", gd::kRed);
        } else if (!g.isAndroid()) {
            handOver("PVPMenu");
        }
        break;
    case 1:
        openOver("ManualMenu");
        break;
    case 2:
        handOver("WarpMenu");
        break;
    case 3:
        handOver("SkinMenu");
        break;
    case 4:
        if (handOver("ZOVChat")) {
            // The chat does not hold the avatar, unlike the other menus opened here, so it is
            // freed at once.
            g.global("playable") = 1;
            g.global("chatmenu") = 1;
        }
        break;
    case 5:
        // Addressed to the player's own id with no payload; the menu stays open.
        svc_p2p_send(g, peer::ping_echo, svc_self_id(g), std::vector<gd::Value>{});
        break;
    case 6:
        openOver("EnemyMenu");
        break;
    case 7:
        state = CMenuOptions;
        pointOptions = 0;
        break;
    default:
        break;
    }
}

void CMenu::options() {
    gd::Game& g = game();
    // Indexed by the option row, with an empty entry filling row 0 so that the numbers match.
    static constexpr std::string_view kToggles[] = {"", "music", "sound", "pvp_enable", "name_style", "autorun_enable"};
    // Rows 0 and 6, the badge and the opacity, change with left and right in moves(), so confirm
    // skips them.
    if (pointOptions < 1 || pointOptions > 5) return;
    std::string_view global = kToggles[pointOptions];
    double v = num(g, global);
    // The name style has three values and cycles 1, 2, 0, then 1 again; anything unexpected
    // becomes 1.
    if (global == "name_style") v = (v == 1) ? 2 : (v == 2) ? 0 : 1;
    else v = toggled(v);
    g.global(global) = v;
    writeSetting(g, global, v);
}

// ---- drawing --------------------------------------------------------------------

void CMenu::onDrawGui() {
    gd::Game& g = game();
    Player* pl = g.first<Player>();
    const gd::Colour nameColour = pl ? static_cast<gd::Colour>(pl->NameColor) : gd::kWhite;
    auto text = [&](double tx, double ty, const std::string& s, gd::Colour c = gd::kWhite) {
        g.setColour(c);
        g.drawText(tx, ty, s);
    };
    g.setHAlign(gd::HAlign::Left);
    g.setVAlign(gd::VAlign::Top);
    g.setAlpha(1);

    // 1. Background, one frame per page.
    g.drawSprite(g.spriteNumber("sprCMenu"), state, 0, 0);

    // 2. The side box, at the top or 145 pixels lower.
    const gd::View& v = g.view(0);
    const bool low = pl && pl->y > v.x + v.h / 2;
    g.drawSprite(g.spriteNumber(low ? "sprCMenuBox" : "sprCMenuBoxUp"), point, 0, 0);
    // Shifts the box's text along with it: the name is drawn at 30 or at 30 + 145 = 175.
    const double dy = low ? 0 : 145;
    g.setFont("bit_overworld");
    text(22, 30 + dy, gd::substr1(svc_self_name(g), 1, 7), nameColour);
    g.setFont("mars_overworld");
    draw_level_colour(g, num(g, "Level"));
    // Drawn directly, since the `text` helper would overwrite the colour that draw_level_colour()
    // has just set.
    g.drawText(22, 49 + dy, "LV " + gd::formatNumber(num(g, "Level")));
    text(22, 58 + dy, "G  " + gd::formatNumber(num(g, "G")), gd::kYellow);

    // 3. The heart cursor.
    const int heart = g.spriteNumber("sprHeartMenu");
    const double soul = pl ? pl->skin_soul_type : 0;
    auto cursor = [&](double cx, double cy) { g.drawSpriteExt(heart, soul, cx, cy, 1, 1, 0, nameColour, 1); };
    // The heart sits 8 pixels below the text's top edge: slot 2 has its name at 67 and its heart
    // at 75.
    if (state == CMenuItems || state == CMenuPetFeed) cursor(110, 45 + 15 * pointItem);
    if (state == CMenuOptions) cursor(110, pointOptions == 0 ? 38 : 45 + 15 * pointOptions);
    if (state == CMenuItemAction) cursor(pointState == 0 ? 110 : pointState == 1 ? 153 : 201, 170);

    g.setFont("bit_overworld");
    if (state == CMenuStats) {
        // 4. Stats.
        const std::string q = "\"";
        std::string fake = gd::substr1(g.globalOr("FakeName", "").str(), 1, 12);
        // The name is drawn in three pieces so that the quotes stay white around the coloured
        // text; `qx` advances by the width of each piece.
        double qx = 106;
        text(qx, 42, q);
        qx += g.textWidth(q);
        text(qx, 42, fake, nameColour);
        qx += g.textWidth(fake);
        text(qx, 42, q);
        const double level = num(g, "Level");
        GlobalCont* gc = global_cont(g);
        text(146, 72, gd::formatNumber(level));
        text(146, 88, gd::formatNumber(gc ? gc->hp : 0) + " / " + gd::formatNumber(gc ? gc->maxHP : 0));
        text(146, 116, gd::formatNumber(attackOf(level, num(g, "petlevel"))));
        const bool top = level == 99;
        // The experience still missing: a threshold of 100 with 30 earned shows 70. Level 99 shows
        // "N/A" instead.
        double next = call_if(g, "nextEXP", {level}, this).num() - num(g, "EXP");
        text(217, 116, top ? "N/A" : gd::formatNumber(num(g, "EXP")));
        text(146 + g.textWidth("E"), 132, "10");
        text(224, 132, top ? "N/A" : gd::formatNumber(next));
        text(160, 160, gd::formatNumber(num(g, "G")));
        g.setFont("mars_overworld");
        text(106, 181, "ID : " + gd::Value(static_cast<double>(svc_self_id(g))).str());
    } else if (state == CMenuItems || state == CMenuItemAction || state == CMenuPetFeed) {
        // 5. The item names, an empty slot showing nothing.
        for (int s = 0; s < kInventorySlots; ++s) text(125, 37 + 15 * s, withoutZeros(getItemDisplay(g, s).str()));
    } else if (state == CMenuOptions) {
        // 6. Options.
        const double badge = num(g, "badge");
        text(125, 30, badge == -1 ? "Badge : NONE" : "Badge : ", gd::kBlack);
        if (badge != -1)
            g.drawSpriteExt(g.spriteNumber("sprBadge"), badge, 125 + g.textWidth("Badge :   "), 38, 2, 2, 0,
                            gd::kWhite, 1);
        auto yesNo = [&](std::string_view gl) { return num(g, gl) > 0.5 ? "SI" : "NO"; };
        const double ns = num(g, "name_style");
        // Row 0 is left empty because the badge line is drawn above, which keeps the index equal
        // to the option row.
        std::string rows[7] = {"",
                               std::string("MUSICA : ") + yesNo("music"),
                               std::string("SFX : ") + yesNo("sound"),
                               std::string("PVP : ") + yesNo("pvp_enable"),
                               std::string("NOMBRE : ") + (ns == 1 ? "MEDIO" : ns == 2 ? "NINGUNO" : "NORMAL"),
                               std::string("AUTO-RUN : ") + yesNo("autorun_enable"),
                               "OPACITY : " + gd::formatNumber(num(g, "opacity_android")) + "%"};
        for (int r = 1; r <= lastOptionsRow(); ++r) text(125, 37 + 15 * r, rows[r]);
    } else if (state == CMenuGrid) {
        // 7. The grid and the encounter icon: 0 off, 1 normal, 2 frequent.
        g.drawSprite(g.spriteNumber("sprCMenuCell"), pointCellTotal, 0, 0);
        const double mode = num(g, "encounterMode");
        // The stored mode and the picture are numbered differently: mode 1 (off) shows frame 0,
        // mode 0 (normal) frame 1 and mode 2 frame 2. Keep this in line with
        // EnemyMenu::encounterSetting().
        g.drawSprite(g.spriteNumber("sprCMenuEncounter"), mode == 1 ? 0 : mode == 2 ? 2 : 1, 206, 160);
    } else if (state == CMenuPet) {
        // 8. The pet.
        g.setFont("mars_overworld");
        const double lv = num(g, "petlevel");
        // The experience goal is 20 per pet level, so level 3 shows a goal of 60; '#' starts the
        // second line.
        text(106, 40,
             "[LV " + gd::formatNumber(lv) + "] " + "Truvvo" + "#[EXP " + gd::formatNumber(num(g, "petxp")) + "/" +
                 gd::formatNumber(lv * 20) + "]");
        g.drawSprite(g.spriteNumber("sprPetTruvvo"), emotion, 177, 100);
    }

    // 9. Who is online.
    g.setFont("crypto_overworld");
    g.setColour(gd::kLime);
    // The service counts the others only, so the player is added: 4 others show as 5.
    draw_text_outline(g, 106, 230, std::to_string(svc_other_count(g) + 1) + " JUGADORES ESTAN EN LINEA");
    g.setColour(gd::kWhite);
}

void CMenu::describe(gd::KindBuilder<CMenu>& b) {
    b.field("state", &CMenu::state)
        .field("point", &CMenu::point)
        .field("pointItem", &CMenu::pointItem)
        .field("pointItemData", &CMenu::pointItemData)
        .field("pointState", &CMenu::pointState)
        .field("pointCellV", &CMenu::pointCellV)
        .field("pointCellH", &CMenu::pointCellH)
        .field("pointCellTotal", &CMenu::pointCellTotal)
        .field("pointOptions", &CMenu::pointOptions)
        .field("pointPet", &CMenu::pointPet)
        .field("emotion", &CMenu::emotion)
        .field("sound", &CMenu::sound);
}

void register_cmenu(gd::Game& game) {
    auto b = game.addKind<CMenu>("CMenu");
    CMenu::describe(b);
}

}  // namespace gloam
