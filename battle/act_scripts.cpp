// The act scripts (script numbers 72 to 87): each runs as the monster the act was chosen
// on, after the act's text box has been opened.
#include <algorithm>
#include <regex>
#include <string>

#include "battle/battle.h"
#include "battle/battle_texts.h"
#include "battle/register_battle_player.h"
#include "battle/TurnCont.h"
#include "core/core_util.h"
#include "core/text/TextBox.h"

namespace gloam {

namespace {

// The second pages some acts add to their text.
constexpr const char* kMebFlirtLine = "* Meb blushes and looks away.";
constexpr const char* kSmeetPetLine = "* Smeet purrs. It seems to like you.";
constexpr const char* kPlimpFloatLine = "* You float along with Plimp.#* It bobs higher than before.";
constexpr const char* kPlimpFruitLine = "* You offer Plimp a fruit.#* Its eyes light up.";
constexpr const char* kComplimentSpeech = "Oh...#th-thank you![w:15]";

void set_second_page(gd::Game& g, const std::string& line) {
    for (TextBox* t : g.all<TextBox>()) {
        if (t->text.size() < 2) t->text.resize(2);
        t->text[1] = line;
    }
}

void add_sparable(gd::Instance* m, double by) {
    m->set("sparable", std::clamp(m->get("sparable").num() + by, 0.0, 1.0));
}

using ActFn = void (*)(gd::Game&, gd::Instance*);

struct Act {
    const char* name;
    ActFn fn;
};

const Act kActs[] = {
    {"act_none", [](gd::Game&, gd::Instance*) {}},
    {"act_skipturn",
     [](gd::Game& g, gd::Instance*) {
         remove_battle_texts(g);
         advanceTurn(g);
     }},
    {"act_pvptalk",
     [](gd::Game& g, gd::Instance*) {
         if (g.kind("CombatInput")) g.create("CombatInput", 30, 170);
         g.global("lastChat") = 1;
     }},
    {"act_spare", [](gd::Game&, gd::Instance* m) { m->set("sparable", 1); }},
    {"act_joke", [](gd::Game&, gd::Instance* m) { add_sparable(m, 0.5); }},
    {"act_hug",
     [](gd::Game& g, gd::Instance* m) {
         add_sparable(m, 0.4);
         damage_player(g, 3);
     }},
    {"act_meb_flirt",
     [](gd::Game& g, gd::Instance* m) {
         set_second_page(g, kMebFlirtLine);
         m->set("sparable", 1);
     }},
    {"act_meb_insult", [](gd::Game&, gd::Instance* m) { m->set("fleeable", 1); }},
    {"act_smeet_pet", [](gd::Game& g, gd::Instance*) { set_second_page(g, kSmeetPetLine); }},
    {"act_lacrimoe_cry",
     [](gd::Game&, gd::Instance* m) {
         const double s = m->get("attackSpeed").num();
         if (s > 0) m->set("attackSpeed", s - 7.5);
     }},
    {"act_lacrimoe_comfort",
     [](gd::Game&, gd::Instance* m) {
         const double atk = m->get("atk").num() + 1;
         m->set("atk", atk);
         std::vector<ActRow> acts = monster_acts(m);
         if (acts.empty()) return;
         static const std::regex kAtkFigure(R"(-?\d+(\.\d+)? ATK)");
         set_monster_act_text(m, 0, std::regex_replace(acts[0].text, kAtkFigure, gd::Value(atk).str() + " ATK"));
     }},
    {"act_plimp_float",
     [](gd::Game& g, gd::Instance* m) {
         set_second_page(g, kPlimpFloatLine);
         m->set("maxPush", 15);
     }},
    {"act_plimp_fruit",
     [](gd::Game& g, gd::Instance* m) {
         set_second_page(g, kPlimpFruitLine);
         m->set("nextAttack", 1);
     }},
    {"act_sagarcella_spare",
     [](gd::Game&, gd::Instance* m) {
         m->set("sparable", 1);
         m->set("emotion", 4);
         m->set("speechi", 0);
         m->set("dialogue_tree", 1);
     }},
    {"act_compliment",
     [](gd::Game&, gd::Instance* m) {
         set_monster_responses(m, std::vector<std::string>(4, kComplimentSpeech));
         m->set("sparable", 1);
     }},
};

}  // namespace

void register_act_scripts(gd::Game& game) {
    for (const Act& a : kActs) {
        ActFn fn = a.fn;
        game.addScript(a.name, [fn](gd::Game& g, gd::Instance* self, const std::vector<gd::Value>&) {
            if (self) fn(g, self);
            return gd::Value(0);
        });
    }
}

}  // namespace gloam
