/*
 * Drives the player's battle menu. Keys move x_index and y_index over `nav`, a grid of 1 and 0
 * cells; page_init rebuilds that grid and prints the page's texts, so both must follow the same
 * order of monsters, items and acts. The primary key goes through perform to confirm, which opens
 * a page or carries out the choice. Choices that end the player's input clear `active`, after
 * which keys are ignored and the buttons fade out. The battle's HP is kept here, copied from
 * GlobalCont at creation, and the heart reads it to detect death.
 */
#include "battle/PlayerMenuCont.h"

#include <algorithm>

#include "battle/PlayerAttackCont.h"
#include "battle/PlayerHeart.h"
#include "battle/PlayerItemCont.h"
#include "battle/PlayerActCont.h"
#include "battle/NoRunObject.h"
#include "battle/VictoryObject.h"
#include "battle/battle.h"
#include "battle/battle_patterns.h"
#include "battle/battle_texts.h"
#include "core/GlobalCont.h"
#include "core/KeyCont.h"
#include "battle/TurnCont.h"
#include "core/core_util.h"
#include "core/draw_helpers.h"
#include "core/peer_messages.h"
#include "core/game_lists.h"
#include "player/items.h"
#include "platform/service/svc.h"

namespace gloam {

namespace {

// The order is that of x_index on the main page, shared with kMainHeartX; confirm turns an index
// into its page by adding 1, so reordering these touches the page numbers too.
constexpr const char* kButtons[4] = {"spr_button_fight", "spr_button_act", "spr_button_item", "spr_button_mercy"};
constexpr double kMainHeartX[4] = {48, 201, 361, 516};
// Red sits in the low byte, as 255 for the red bar shows.
constexpr gd::Colour kYellowBar = 65535, kRedBar = 255, kGreenBar = 32768, kOrangeBar = 4235519;

// Returns a copy, so a caller's list stays as it was while items are dropped; a missing list
// counts as empty.
std::vector<gd::Value> inventory_entries(gd::Game& g) {
    if (auto* list = list_of(g, "inventory")) return *list;
    return {};
}

// Lets use_item treat a name made of zeros alone like an empty one: "0" gives "", while "10" gives
// "1".
std::string strip_zeros(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), '0'), s.end());
    return s;
}

// A name cut to its first n characters (UTF-8 aware).
std::string first_chars(const std::string& s, int n) {
    size_t i = 0;
    for (int k = 0; k < n && i < s.size(); ++k) {
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    }
    return s.substr(0, i);
}

}  // namespace

// Finds the running menu first, then the one whose id onCreate saved. The result can be null, or
// still be null when the saved id belongs to another kind, so callers test it.
PlayerMenuCont* menu_cont(gd::Game& game) {
    if (auto* m = game.first<PlayerMenuCont>()) return m;
    // Frozen by the player's death it still holds the battle HP.
    return dynamic_cast<PlayerMenuCont*>(game.findAny(game.globalOr("_battle_menu", -1).i()));
}

// Outside the grid the answer is 0, the same as a filler cell, so navigation can probe a neighbour
// without its own range check. The row is tested before nav[row] is read.
int PlayerMenuCont::cell(int col, int row) const {
    if (row < 0 || row >= rows() || col < 0 || col >= static_cast<int>(nav[row].size())) return 0;
    return nav[row][col];
}

void PlayerMenuCont::onCreate() {
    gd::Game& g = game();
    // Saved for menu_cont, which needs the id once the menu is deactivated.
    g.global("_battle_menu") = id();
    depth = -50;
    lastMenuChoice = 0;
    name = first_chars(svc_self_name(g), 5);
    level = g.globalOr("Level", 1).num();
    if (GlobalCont* gc = global_cont(g)) {
        maxHP = gc->maxHP;
        hp = gc->hp;
    }
    // Loads the grid alone; the main page's text is printed by page_init.
    load_menu_nav(PageMain);
}

// ---- navigation ----------------------------------------------------------------

void PlayerMenuCont::onStep() {
    gd::Game& g = game();
    // Runs before the active test so that the buttons can also fade out, in about ten steps either
    // way.
    menuAlpha = std::clamp(menuAlpha + (active == 1 ? 0.1 : -0.1), 0.0, 1.0);
    if (active != 1) return;
    const int lastCol = cols() - 1;
    if (key_pressed(g, InputAction::right)) {
        if (page == PageMain) g.playSound("sndOptionMove");
        if (x_index < lastCol) {
            if (cell(x_index + 1, y_index) == 1) {
                ++x_index;
            } else if (page == PageItem && page_ii == page_length - 1) {
                page_ii = 0;
                destroy_all_of(g, "Letter");
                page_init();
            }
        } else {
            if (page == PageItem) {
                // Past the last column the item list turns a page, or wraps from the last to the
                // first. A later page may have fewer rows, so y_index returns to 0 there; the
                // first page has at least as many rows as the last, so the row can stay.
                if (page_ii == page_length - 1) {
                    page_ii = 0;
                } else {
                    ++page_ii;
                    y_index = 0;
                }
                // page_init removes TextBox objects but not Letter objects, so these go first.
                destroy_all_of(g, "Letter");
                page_init();
            }
            x_index = 0;
        }
    }
    if (key_pressed(g, InputAction::left)) {
        if (page == PageMain) g.playSound("sndOptionMove");
        if (x_index > 0) {
            if (cell(x_index - 1, y_index) == 1) --x_index;
        } else {
            if (page == PageItem) {
                // Stops at the first page instead of wrapping. Earlier pages are full, so the
                // current row exists there as well.
                if (page_ii > 0) --page_ii;
                destroy_all_of(g, "Letter");
                page_init();
            }
            // Taken after page_init because the grid may have changed. The search runs left from
            // the last column to a filled cell: for the row {1, 0} it ends at 0.
            int c = cols() - 1;
            while (c > 0 && cell(c, y_index) != 1) --c;
            x_index = c;
        }
    }
    if (key_pressed(g, InputAction::up)) {
        if (y_index > 0) {
            if (cell(x_index, y_index - 1) == 1) --y_index;
        } else {
            // Wraps to the lowest filled cell of this column. With {1, 1}, {1, 0} and x_index 1,
            // the lower cell is filler, so the cursor stays in row 0.
            int r = rows() - 1;
            while (r > 0 && cell(x_index, r) != 1) --r;
            y_index = r;
        }
    }
    if (key_pressed(g, InputAction::down)) {
        // A missing row and a filler cell both send the cursor back to the top.
        if (y_index < rows() - 1 && cell(x_index, y_index + 1) == 1) ++y_index;
        else y_index = 0;
    }
    if (key_pressed(g, InputAction::primary) && !any_of(g, "VictoryObject")) {
        // In a duel a choice is accepted only while pvpState is 1; otherwise the key just plays a
        // sound and the page stays open.
        if (gd::Instance* opp = first_of(g, "PlayerEnemy")) {
            if (opp->get("pvpState").num() == 1) perform(0);
            else g.playSound("sndPlayerHurt");
        } else {
            perform(0);
        }
    }
    // The choice above may have ended the menu's input or the menu itself; going on would let a
    // second key or place_heart act on a finished turn.
    if (!alive() || active != 1) return;
    if (key_pressed(g, InputAction::secondary) && page != PageMain) {
        remove_battle_texts(g);
        if (page == PageActOptions) {
            page = PageAct;
            x_index = 0;
            y_index = 0;
        } else {
            // Undoes confirm's page = x_index + 1, so the cursor returns to the button that opened
            // the page.
            x_index = page - 1;
            y_index = 0;
            page = PageMain;
        }
        page_init();
    }
    if (active != 1) return;
    // Follows the navigation, so the heart shows this step's cell and not the previous one.
    place_heart();
    level = g.globalOr("Level", 1).num();
    battle_publish(g, "maxHP", maxHP);
    battle_publish(g, "HP", hp);
}

// Rows are 32 apart like the texts, whose tops start at 270, with the heart 16 lower. In a
// two-column page, cell (1, 1) puts it at 331, 318. The monster lists have one column and ignore
// x_index.
void PlayerMenuCont::place_heart() {
    PlayerHeart* heart = player_heart(game());
    if (!heart) return;
    if (page == PageMain) {
        heart->x = kMainHeartX[std::clamp(x_index, 0, 3)];
        heart->y = 454;
    } else if (page == PageFight || page == PageAct) {
        heart->x = 72;
        heart->y = 286 + 32 * y_index;
    } else {
        heart->x = 72 + 259 * x_index;
        heart->y = 286 + 32 * y_index;
    }
}

// ---- pages and grids -----------------------------------------------------------

void PlayerMenuCont::load_menu_nav(int forPage) {
    // Cleared first because the loaders append rows. A 1 is a cell the cursor may enter, a 0 fills
    // up a short row.
    nav.clear();
    switch (forPage) {
        case PageMain: nav = {{1, 1, 1, 1}}; break;
        case PageFight:
        case PageAct: load_enemy_nav(); break;
        case PageItem: load_item_nav(); break;
        case PageMercy: nav = {{1}, {1}}; break;
        case PageActOptions: load_act_nav(); break;
        default: break;
    }
    if (nav.empty()) nav = {{1}};  // a page always has a cell to stand on
}

// Row k stands for monster k of monsters_in_order, the order in which page_init prints and confirm
// picks.
void PlayerMenuCont::load_enemy_nav() {
    const int n = static_cast<int>(monsters_in_order(game()).size());
    for (int k = 0; k < n; ++k) nav.push_back({1});
}

void PlayerMenuCont::load_item_nav() {
    const int entries = static_cast<int>(inventory_entries(game()).size());
    // Four items to a page, rounded up: 4 entries give 1 page, 5 give 2. An empty inventory still
    // counts as one page.
    page_length = (entries - 1) / 4 + 1;
    if (entries <= 0) page_length = 1;
    // With 7 entries the second page holds 7 - 4 = 3, giving the rows {1, 1} and {1, 0}. The clamp
    // covers a page_ii beyond the list, which yields no rows and falls back to the single cell.
    const int onPage = std::clamp(entries - 4 * page_ii, 0, 4);
    for (int i = 0; i < onPage; i += 2) nav.push_back({1, i + 1 < onPage ? 1 : 0});
}

void PlayerMenuCont::load_act_nav() {
    // Needs `target` to be set already, which is why open_acts stores it before calling page_init.
    gd::Instance* t = game().find(target);
    const int n = static_cast<int>(monster_acts(t).size());
    for (int i = 0; i < n; i += 2) nav.push_back({1, i + 1 < n ? 1 : 0});
}

// Old texts go before new ones are printed, and the grid is rebuilt from `page`, so callers set
// page, page_ii and target first. The act options page gets its grid here but its labels from
// open_acts.
void PlayerMenuCont::page_init() {
    gd::Game& g = game();
    destroy_all_of(g, "TextBox");
    load_menu_nav(page);
    switch (page) {
        case PageMain: battle_text(g, 50, 270, "* " + mainText.str(), 0, 0); break;
        case PageFight:
        case PageAct: {
            int k = 0;
            for (gd::Instance* m : monsters_in_order(g)) {
                const std::string colour = m->get("sparable").num() == 1 ? "[c:c_yellow]" : "";
                battle_text(g, 100, 270 + 32 * k, colour + "* " + m->get("name").str(), 1, 0);
                ++k;
            }
            break;
        }
        case PageItem: {
            const std::vector<gd::Value> entries = inventory_entries(g);
            for (int i = 0; i < 4; ++i) {
                const int a = i % 2, b = i / 2;
                // Left to right, then down: on the second page, i = 3 gives 1 + 2 + 4 = 7.
                // use_item applies the same formula to the cursor, so the text under it and the
                // item used agree.
                const int pos = a + 2 * b + 4 * page_ii;
                if (pos >= static_cast<int>(entries.size())) break;
                battle_text(g, 100 + 255 * a, 270 + 32 * b, "* " + getItemDisplay(g, entries[pos].i()).str(), 1, 0);
            }
            break;
        }
        case PageMercy: {
            bool any = false;
            // One sparable monster is enough to colour the Spare line.
            for (gd::Instance* m : monsters_in_order(g)) any = any || m->get("sparable").num() == 1;
            battle_text(g, 100, 270, std::string(any ? "[c:c_yellow]" : "") + "* Spare", 1, 0);
            battle_text(g, 100, 302, "* Flee", 1, 0);
            break;
        }
        default: break;
    }
}

// ---- choices -------------------------------------------------------------------

void PlayerMenuCont::onUser(int n) {
    // Number 0 is the primary key's choice; 1 is performed by confirm when a monster has been
    // picked on the act page.
    if (n == 0) confirm();
    else if (n == 1) open_acts();
}

void PlayerMenuCont::confirm() {
    gd::Game& g = game();
    g.playSound("sndOptionSelect");
    switch (page) {
        case PageMain: {
            // With nothing to use, the item button makes its sound and the main page stays as it
            // is.
            if (x_index == 2 && inventory_entries(g).empty()) return;
            remove_battle_texts(g);
            lastMenuChoice = x_index;
            // Must be reset before page_init, which reads it for both the grid and the texts of
            // the item page.
            page_ii = 0;
            page = x_index + 1;
            x_index = 0;
            y_index = 0;
            page_init();
            break;
        }
        case PageFight: {
            const std::vector<gd::Instance*> ms = monsters_in_order(g);
            if (y_index < 0 || y_index >= static_cast<int>(ms.size())) return;
            // Kept as an id, not a pointer, so later lookups through find can notice that the
            // monster has gone.
            target = ms[y_index]->id();
            g.global("lastTarget") = target;
            if (PlayerHeart* heart = player_heart(g)) heart->visible = false;
            remove_battle_texts(g);
            if (auto* seq = g.create<PlayerAttackCont>(320, 320)) seq->target = target;
            // From here the attack sequence has the turn; clearing active also keeps a second
            // press from starting another one.
            active = 0;
            y_index = 0;
            break;
        }
        case PageAct:
            remove_battle_texts(g);
            perform(1);
            break;
        case PageItem: use_item(); break;
        case PageMercy: mercy(); break;
        case PageActOptions: {
            gd::Instance* t = g.find(target);
            const std::vector<ActRow> acts = monster_acts(t);
            // Two acts to a row: column 1 of row 1 is act 3. The range test also covers the
            // fallback cell of an empty act list.
            const int k = x_index + 2 * y_index;
            if (!t || k < 0 || k >= static_cast<int>(acts.size())) return;
            battle_publish(g, "lastDamage", 1);
            remove_battle_texts(g);
            active = 0;
            if (PlayerHeart* heart = player_heart(g)) heart->visible = false;
            battle_text(g, 50, 270, "* " + acts[k].text, 0, 1);
            g.global("lastAction") = acts[k].label;
            g.create<PlayerActCont>();
            run_act_script(g, acts[k].script, t);
            break;
        }
        default: break;
    }
}

void PlayerMenuCont::open_acts() {
    gd::Game& g = game();
    battle_publish(g, "lastDamage", 1);
    const std::vector<gd::Instance*> ms = monsters_in_order(g);
    if (y_index < 0 || y_index >= static_cast<int>(ms.size())) return;
    // Read from y_index before that is reset for the options page. x_index needs no reset, as the
    // monster list has a single column.
    target = ms[y_index]->id();
    g.global("lastTarget") = target;
    page = PageActOptions;
    y_index = 0;
    page_init();
    // Once victory is under way, the labels are not printed.
    if (any_of(g, "VictoryObject")) return;
    const std::vector<ActRow> acts = monster_acts(g.find(target));
    for (int i = 0; i < static_cast<int>(acts.size()); ++i) {
        const int a = i % 2, b = i / 2;
        battle_text(g, 100 + 255 * a, 270 + 32 * b, "* " + acts[i].label, 1, 0, 1);
    }
}

void PlayerMenuCont::use_item() {
    gd::Game& g = game();
    const std::vector<gd::Value> entries = inventory_entries(g);
    const int pos = x_index + 2 * y_index + 4 * page_ii;
    if (pos < 0 || pos >= static_cast<int>(entries.size())) return;
    // The list holds slot numbers, so the position under the cursor must be translated before
    // asking for names or effects.
    const int slot = entries[pos].i();
    const std::string shortName = getItemName(g, slot);
    // An entry without a usable name is ignored before anything is closed, so the player can still
    // choose.
    if (strip_zeros(shortName).empty()) return;
    remove_battle_texts(g);
    active = 0;
    if (PlayerHeart* heart = player_heart(g)) heart->visible = false;
    battle_text(g, 50, 270, "* You use " + getItemDisplay(g, slot).str() + "[w:15]" + getItemFlavor(g, slot), 0, 1);
    g.global("lastTarget") = no_target(g);
    g.global("lastAction") = shortName;
    g.create<PlayerItemCont>();
    // The healing is looked up by slot and must come before drop_item, after which the slot need
    // not hold this item. The list is reloaded last, so it reflects the removal.
    heal_player(g, item_get(g, gd::Value(getItemID(g, slot)), "heal").num());
    pointItem = slot;  // the slot used is the one removed
    drop_item(g, pointItem);
    load_item_list(g);
    battle_publish(g, "lastDamage", 1);
}

void PlayerMenuCont::mercy() {
    gd::Game& g = game();
    remove_battle_texts(g);
    g.global("lastTarget") = no_target(g);
    if (y_index == 0) {
        if (in_duel_room(g)) {
            // The duel's Spare ends the duel when the opponent offered it, else offers it;
            // either way the choice ends with its one advance request.
            battle_publish(g, "lastDamage", 1);
            g.global("lastAction") = "spare";
            active = 0;
            if (PlayerHeart* heart = player_heart(g)) heart->visible = false;
            const auto opponent = static_cast<std::int64_t>(g.globalOr("lastID", 0).num());
            bool offered = false;
            // In a duel the opponent is the monster, so its sparable flag records an offer made by
            // the other side.
            for (gd::Instance* m : monsters_in_order(g)) offered = offered || m->get("sparable").num() == 1;
            if (offered) {
                // The test for an existing CombatEnder keeps the duel from being ended twice.
                if (g.kind("CombatEnder") && !any_of(g, "CombatEnder")) g.create("CombatEnder");
                svc_p2p_send(g, peer::pvp_spare_end, opponent, std::vector<gd::Value>{});
            } else {
                svc_p2p_send(g, peer::pvp_spare_offer, opponent, std::vector<gd::Value>{});
            }
            advanceTurn(g);
            return;
        }
        battle_publish(g, "lastDamage", 1);
        g.global("lastAction") = "spare";
        for (gd::Instance* m : monsters_in_order(g))
            if (m->get("sparable").num() == 1) m->destroy();
        active = 0;
        // The monsters are listed again after the sparable ones were destroyed: none left means
        // victory, otherwise the fight goes on with the next turn.
        if (monsters_in_order(g).empty()) {
            if (PlayerHeart* heart = player_heart(g)) heart->visible = false;
            remove_battle_texts(g);
            g.create<VictoryObject>();
        } else {
            advanceTurn(g);
        }
        return;
    }
    g.global("lastAction") = "flee";
    PlayerHeart* heart = player_heart(g);
    // Fleeing is refused in shield mode, in a duel, or when even one monster has fleeable other
    // than 1. Without a heart the mode is no obstacle.
    bool allowed = !(heart && heart->currentState == ModeShield) && !in_duel_room(g);
    for (gd::Instance* m : monsters_in_order(g))
        if (m->get("fleeable").num() != 1) allowed = false;
    fleeable = allowed ? 1 : 0;
    if (allowed) {
        // The menu stays active here; flee_step(0) is what ends its input.
        start_flee();
        return;
    }
    active = 0;
    if (heart) heart->visible = false;
    remove_battle_texts(g);
    g.create<NoRunObject>();
}

void PlayerMenuCont::start_flee() { run_battle_pattern(game(), *this, "flee"); }

// Step 0 shows the escape and sends the heart left; any other number ends the combat.
void PlayerMenuCont::flee_step(int n) {
    gd::Game& g = game();
    if (n == 0) {
        remove_battle_texts(g);
        battle_text(g, 100, 270, "* Escaped...", 1, 0);
        active = 0;
        if (PlayerHeart* heart = player_heart(g)) {
            heart->sprite_index = g.spriteNumber("sprHeartFlee");
            heart->image_speed = 0.2;
            heart->hspeed = -2;
        }
        return;
    }
    if (g.kind("CombatEnder")) g.create("CombatEnder");
}

// ---- drawing -------------------------------------------------------------------

void PlayerMenuCont::onDrawEnd() {
    gd::Game& g = game();
    const gd::Value bc = g.globalOr("buttonColor", gd::Value(gd::kWhite));
    // A buttonColor of 0, or one that is not a number, counts as unset and gives white.
    const gd::Colour tint = bc.isNumber() && bc.num() != 0 ? static_cast<gd::Colour>(bc.num()) : gd::kWhite;
    const double xs[4] = {fightX, actX, itemX, mercyX};
    // The act options belong to the ACT button, index 1; other pages light the button that opened
    // them.
    const int lit = page == PageMain ? x_index : page == PageActOptions ? 1 : page - 1;
    for (int b = 0; b < 4; ++b) {
        const int frame = active == 1 && b == lit ? 2 : 1;
        g.drawSpriteExt(g.spriteNumber(kButtons[b]), frame, xs[b], button_height, 1, 1, 0, tint, menuAlpha);
    }
    draw_name_level(30, 400, 93);
    // The bar grows with the level: 25 wide at level 1, 53.5 at level 20, and no wider than the
    // 173.5 of level 100.
    draw_hp(275, 400, 25 + (std::clamp(level, 1.0, 100.0) - 1) * 1.5);
    if (active == 1 && page == PageFight && !in_duel_room(g)) {
        const gd::Colour c = g.colour();
        int k = 0;
        for (gd::Instance* m : monsters_in_order(g)) {
            const double top = 276 + 32 * k, bottom = 297 + 32 * k;
            const double mx = m->get("maxHP").num();
            g.setColour(kRedBar);
            g.drawRect(302, top, 402, bottom, false);
            g.setColour(kYellowBar);
            // The test avoids dividing by zero. With 30 of 40 HP the yellow part is 75 wide and
            // ends at 377, leaving red to the right.
            if (mx > 0) g.drawRect(302, top, 302 + m->get("hp").num() / mx * 100, bottom, false);
            ++k;
        }
        g.setColour(c);
    }
}

void PlayerMenuCont::draw_hp(double x, double y, double length) {
    gd::Game& g = game();
    const gd::Colour c = g.colour();
    g.setFont("mars");
    g.setHAlign(gd::HAlign::Left);
    g.setVAlign(gd::VAlign::Top);
    g.setColour(kRedBar);
    g.drawRect(x, y, x + length, y + 21, false);
    // Without a maximum the fraction is 0, which leaves the red background bare.
    const double frac = maxHP > 0 ? hp / maxHP : 0;
    g.setColour(hp == maxHP ? kGreenBar : frac >= 0.5 ? kYellowBar : frac >= 0.25 ? kOrangeBar : kYellowBar);
    g.drawRect(x, y, x + frac * length, y + 21, false);
    // The label is set back by the width of "HP " in the current font, so the font has to be
    // chosen before this.
    g.drawSprite(g.spriteNumber("sprHPBar"), 0, x - g.textWidth("HP "), y);
    g.setColour(gd::kWhite);
    g.drawText(x + length + 14, y, gd::Value(hp).str() + " / " + gd::Value(maxHP).str());
    g.setColour(c);
}

void PlayerMenuCont::draw_name_level(double x, double y, double gap) {
    gd::Game& g = game();
    // The caller's colour is saved here and put back at the end, as the name and level use their
    // own.
    const gd::Colour c = g.colour();
    g.setFont("mars");
    g.setHAlign(gd::HAlign::Left);
    g.setVAlign(gd::VAlign::Top);
    gd::Instance* p = find_player(g);
    g.setColour(p ? static_cast<gd::Colour>(p->get("NameColor").num()) : gd::kWhite);
    g.drawText(x, y, name);
    draw_level_colour(g, level);
    g.drawText(x + gap, y, "LV " + gd::Value(level).str());
    g.setColour(c);
}

void PlayerMenuCont::describe(gd::KindBuilder<PlayerMenuCont>& b) {
    // Code holding a plain gd::Instance reaches fields by such strings, as get("pvpState") does
    // above, so renaming one here breaks its users without a compile error.
    b.field("hp", &PlayerMenuCont::hp)
        .field("maxHP", &PlayerMenuCont::maxHP)
        .field("def", &PlayerMenuCont::def)
        .field("name", &PlayerMenuCont::name)
        .field("level", &PlayerMenuCont::level)
        .field("page", &PlayerMenuCont::page)
        .field("x_index", &PlayerMenuCont::x_index)
        .field("y_index", &PlayerMenuCont::y_index)
        .field("page_ii", &PlayerMenuCont::page_ii)
        .field("page_length", &PlayerMenuCont::page_length)
        .field("lastMenuChoice", &PlayerMenuCont::lastMenuChoice)
        .field("mainText", &PlayerMenuCont::mainText)
        .field("target", &PlayerMenuCont::target)
        .field("active", &PlayerMenuCont::active)
        .field("fleeable", &PlayerMenuCont::fleeable)
        .field("pointItem", &PlayerMenuCont::pointItem)
        .field("fightX", &PlayerMenuCont::fightX)
        .field("actX", &PlayerMenuCont::actX)
        .field("itemX", &PlayerMenuCont::itemX)
        .field("mercyX", &PlayerMenuCont::mercyX)
        .field("button_height", &PlayerMenuCont::button_height)
        .field("menuAlpha", &PlayerMenuCont::menuAlpha);
}

}  // namespace gloam
