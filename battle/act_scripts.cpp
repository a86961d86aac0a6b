// The act scripts (script numbers 72 to 87): each runs as the monster the act was chosen
// on, after the act's text box has been opened.
#include <algorithm>
#include <iterator>
#include <map>
#include <regex>
#include <string>

#include "battle/battle.h"
#include "battle/battle_texts.h"
#include "battle/register_battle_player.h"
#include "battle/TurnCont.h"
#include "core/core_util.h"
#include "core/text/TextBox.h"
#include "platform/engine/data_file.h"

namespace gloam {

namespace {

// Puts the line on page two of each open text box. A box with fewer pages is grown to two first;
// pages beyond the second are kept.
void set_second_page(gd::Game& g, const std::string& line) {
    for (TextBox* t : g.all<TextBox>()) {
        if (t->text.size() < 2) t->text.resize(2);
        t->text[1] = line;
    }
}

void add_sparable(gd::Instance* m, double by) {
    m->set("sparable", std::clamp(m->get("sparable").num() + by, 0.0, 1.0));
}

// text: the act's fixed line from data/act_texts.json (a second page or a speech), if it has one.
using ActFn = void (*)(gd::Game&, gd::Instance*, const std::string& text);

struct Act {
    const char* name;
    ActFn fn;
};

// Each entry becomes a script of the same name. The lambdas capture nothing, as ActFn is a plain
// function pointer, so whatever an act must remember goes into the monster's fields or a global.
const Act kActs[] = {
    {"act_none", [](gd::Game&, gd::Instance*, const std::string&) {}},
    {"act_skipturn",
     [](gd::Game& g, gd::Instance*, const std::string&) {
         // The act's text box is removed before the turn moves on, so this act does not wait for
         // its text to be read.
         remove_battle_texts(g);
         advanceTurn(g);
     }},
    {"act_pvptalk",
     [](gd::Game& g, gd::Instance*, const std::string&) {
         if (g.kind("CombatInput")) g.create("CombatInput", 30, 170);
         g.global("lastChat") = 1;
     }},
    {"act_spare", [](gd::Game&, gd::Instance* m, const std::string&) { m->set("sparable", 1); }},
    {"act_joke", [](gd::Game&, gd::Instance* m, const std::string&) { add_sparable(m, 0.5); }},
    {"act_hug",
     [](gd::Game& g, gd::Instance* m, const std::string&) {
         add_sparable(m, 0.4);
         damage_player(g, 3);
     }},
    {"act_meb_flirt",
     [](gd::Game& g, gd::Instance* m, const std::string& text) {
         set_second_page(g, text);
         m->set("sparable", 1);
     }},
    {"act_meb_insult", [](gd::Game&, gd::Instance* m, const std::string&) { m->set("fleeable", 1); }},
    {"act_smeet_pet", [](gd::Game& g, gd::Instance*, const std::string& text) { set_second_page(g, text); }},
    {"act_lacrimoe_cry",
     [](gd::Game&, gd::Instance* m, const std::string&) {
         // Falls by 7.5 per use while above 0: 15 becomes 7.5, then 0, and further uses change
         // nothing.
         const double s = m->get("attackSpeed").num();
         if (s > 0) m->set("attackSpeed", s - 7.5);
     }},
    {"act_lacrimoe_comfort",
     [](gd::Game&, gd::Instance* m, const std::string&) {
         const double atk = m->get("atk").num() + 1;
         m->set("atk", atk);
         std::vector<ActRow> acts = monster_acts(m);
         if (acts.empty()) return;
         // Rewrites the figure in the first act's text to match the raised value, so "4 ATK"
         // becomes "5 ATK". The pattern also accepts a minus sign and decimals. A monster without
         // acts still gets the higher atk.
         static const std::regex kAtkFigure(R"(-?\d+(\.\d+)? ATK)");
         set_monster_act_text(m, 0, std::regex_replace(acts[0].text, kAtkFigure, gd::Value(atk).str() + " ATK"));
     }},
    {"act_plimp_float",
     [](gd::Game& g, gd::Instance* m, const std::string& text) {
         set_second_page(g, text);
         m->set("maxPush", 15);
     }},
    {"act_plimp_fruit",
     [](gd::Game& g, gd::Instance* m, const std::string& text) {
         set_second_page(g, text);
         m->set("nextAttack", 1);
     }},
    {"act_sagarcella_spare",
     [](gd::Game&, gd::Instance* m, const std::string&) {
         m->set("sparable", 1);
         m->set("emotion", 4);
         m->set("speechi", 0);
         m->set("dialogue_tree", 1);
     }},
    {"act_compliment",
     [](gd::Game&, gd::Instance* m, const std::string& text) {
         // All four responses get the same line, so whichever of them is picked, the monster says
         // it.
         set_monster_responses(m, std::vector<std::string>(4, text));
         m->set("sparable", 1);
     }},
};

}  // namespace

// Joins the table above with the lines from the data file. A row naming a script that is not in
// kActs throws, so a misspelt name shows at registration instead of leaving an act without its
// line.
void register_act_scripts(gd::Game& game) {
    std::map<std::string, std::string> texts;
    gd::DataFile f(game.assets().dataDir(), "act_texts.json");
    f.expectRows(f.rows(), 5);
    f.eachRow(f.rows(), [&](const nlohmann::json& r, size_t) {
        const std::string script = r.at("script").get<std::string>();
        if (std::none_of(std::begin(kActs), std::end(kActs), [&](const Act& a) { return script == a.name; }))
            throw std::runtime_error("no act script " + script);
        texts[script] = r.at("text").get<std::string>();
    });
    for (const Act& a : kActs) {
        ActFn fn = a.fn;
        // An act without a row gets an empty string from operator[]. The script captures the text
        // by value because `texts` is gone once registration returns.
        std::string text = texts[a.name];
        game.addScript(a.name, [fn, text](gd::Game& g, gd::Instance* self, const std::vector<gd::Value>&) {
            // Called without an instance, the script does nothing and still returns 0.
            if (self) fn(g, self, text);
            return gd::Value(0);
        });
    }
}

}  // namespace gloam
