/*
 * Gives the player's side of a battle its text boxes, monster data and synced values. Monsters
 * arrive as plain instances and are cast to Enemy, so null or another kind yields an empty result
 * or no change.
 */
#include "battle/battle_texts.h"

#include "battle/Enemy.h"
#include "core/GlobalCont.h"
#include "core/core_util.h"
#include "platform/service/svc.h"

namespace gloam {

void remove_battle_texts(gd::Game& game) {
    destroy_all_of(game, "TextBox");
    destroy_all_of(game, "Letter");
}

TextBox* battle_text(gd::Game& game, double x, double y, const std::string& page, int instant, int controllable,
                     int battle) {
    auto* box = dynamic_cast<TextBox*>(game.create("TextBox", x, y));
    if (!box) return nullptr;
    // The box holds this one page; whatever text it had at creation is replaced.
    box->text = {page};
    box->instant = instant;
    box->controllable = controllable;
    box->battle = battle;
    return box;
}

std::vector<gd::Instance*> monsters_in_order(gd::Game& game) {
    if (!game.kind("Enemy")) return {};
    return game.all("Enemy");
}

// The rows are copies: changing them does not reach the monster, set_monster_act_text does.
std::vector<ActRow> monster_acts(gd::Instance* monster) {
    std::vector<ActRow> out;
    if (auto* e = dynamic_cast<Enemy*>(monster))
        for (const ActEntry& a : e->acts) out.push_back(ActRow{a.label, a.text, a.script});
    return out;
}

void set_monster_act_text(gd::Instance* monster, int row, const std::string& text) {
    auto* e = dynamic_cast<Enemy*>(monster);
    if (e && row >= 0 && row < static_cast<int>(e->acts.size())) e->acts[row].text = text;
}

void set_monster_responses(gd::Instance* monster, const std::vector<std::string>& lines) {
    if (auto* e = dynamic_cast<Enemy*>(monster)) e->response = lines;
}

void run_act_script(gd::Game& game, int number, gd::Instance* monster) {
    if (game.hasScript(number)) game.callScript(number, {}, monster);
}

bool box_area(gd::Game& game, BoxArea& out) {
    // Without a window, out keeps its old values, so callers must look at the result first.
    gd::Instance* b = first_of(game, "BattleWindowCont");
    if (!b) return false;
    out = {b->get("xPos").num(), b->get("yPos").num(), b->get("width").num(), b->get("height").num()};
    return true;
}

bool in_duel_room(gd::Game& game) { return in_room(game, "room_pvp"); }

void battle_publish(gd::Game& game, const std::string& key, const gd::Value& v) { svc_self_set(game, key, v); }

// This id belongs to a real instance that is no Enemy, so targeted_monster finds nothing for it.
double no_target(gd::Game& game) {
    GlobalCont* gc = global_cont(game);
    return gc ? gc->id() : -1;
}

}  // namespace gloam
