/*
 * Settles a won battle in one pass at creation, then waits for the player to close the text.
 * onCreate() opens an empty box, rolls the rewards, applies level-ups, fills in the box and saves;
 * onStep() watches for text boxes and, once none is left, destroys the object and creates
 * CombatEnder. The global `lastAction` decides between kill rewards and the spare count.
 */
#include "battle/VictoryObject.h"

#include <string>

#include "battle/battle.h"
#include "battle/battle_texts.h"
#include "core/core_util.h"
#include "online/zov_save.h"

namespace gloam {

namespace {

// Experience by the name of the monster removed last (kill rewards below level 99).
struct KillReward {
    const char* name;
    int goldTo, expFrom, expTo;
};
// Gold is drawn from 2 to goldTo and experience from expFrom to expTo, so equal ends give a fixed
// amount: Dummy gives 100.
constexpr KillReward kKillRewards[] = {
    {"Dummy", 49, 100, 100},  {"Cindral", 69, 2, 79}, {"Wobbrel", 69, 2, 39},
    {"Tarrosk", 69, 2, 99},   {"Kesslo", 69, 2, 69},
};
constexpr KillReward kOtherKill = {"", 99, 5, 99};

}  // namespace

void VictoryObject::onCreate() {
    gd::Game& g = game();
    auto* box = battle_text(g, 50, 270, "", 0, 0);
    // The new box was opened first, so it has to be left out here or the reward text would have
    // nowhere to go.
    for (gd::Instance* t : g.all("TextBox"))
        if (t != box) t->destroy();
    destroy_all_of(g, "Letter");
    gold = g.irandom(2, 69);
    const bool duel = in_duel_room(g);
    const std::string lastName = g.globalOr("lastName", "").str();
    double level = g.globalOr("Level", 1).num();
    std::string text;
    if (g.globalOr("lastAction", "").str() == "fight") {
        if (duel) g.global("pvpWins") = g.globalOr("pvpWins", 0).num() + 1;
        else call_if(g, "scrAchievementsKills");
        if (level != 99) {
            KillReward r = kOtherKill;
            for (const KillReward& k : kKillRewards)
                if (lastName == k.name) r = k;
            // Gold was already drawn from 2 to 69, so it is drawn again only for another upper
            // end, such as 49 for Dummy.
            if (r.goldTo != 69) gold = g.irandom(2, r.goldTo);
            gain = g.irandom(r.expFrom, r.expTo);
            double exp = g.globalOr("EXP", 0).num() + gain;
            battle_publish(g, "Level", level);
            battle_publish(g, "EXP", exp);
            const std::string earned =
                "* YOU WON!#* You earned " + gd::Value(gain).str() + " XP and " + gd::Value(gold).str() + " gold.";
            if (exp >= nextEXP(level)) {
                // EXP holds only the progress within the current level. If the threshold were 10,
                // a total of 25 would leave 15, which the loop then compares with the next level's
                // threshold.
                exp -= nextEXP(level);
                level += 1;
                // The bound of 500 rounds ends the loop even if nextEXP() returned 0, which exp
                // would always reach.
                for (int k = 0; k < 500 && exp >= nextEXP(level); ++k) {
                    exp -= nextEXP(level);
                    level += 1;
                    call_if(g, "scrAchievementLevel");
                }
                g.playSound("sndLVUp");
                text = earned + "#* Your KARVOTH increased.";
            } else {
                text = earned;
            }
            g.global("EXP") = exp;
            g.global("Level") = level;
        } else {
            text = "* YOU WON!#* You earned " + gd::Value(gold).str() + " gold.";
            if (lastName == "Dummy") g.global("EXP") = g.globalOr("EXP", 0).num() + 55;
        }
    } else {
        if (!duel) {
            g.global("spares") = g.globalOr("spares", 0).num() + 1;
            call_if(g, "scrAchievementPacifist");
        }
        text = "* YOU WON!#* You earned " + gd::Value(gold).str() + " gold.";
    }
    if (box) {
        box->text = {text};
        box->controllable = 1;
    }
    g.global("G") = g.globalOr("G", 0).num() + gold;
    // Saving comes after the gold, EXP and Level globals are updated, so the save can include the
    // rewards.
    zov_autosave(g, this, 0);
    if (gd::Instance* tc = first_of(g, "TurnCont")) g.stopSound(tc->get("music").i());
}

void VictoryObject::onStep() {
    gd::Game& g = game();
    if (any_of(g, "TextBox")) return;
    destroy();
    if (g.kind("CombatEnder")) g.create("CombatEnder");
}

void VictoryObject::describe(gd::KindBuilder<VictoryObject>& b) {
    b.field("gold", &VictoryObject::gold).field("gain", &VictoryObject::gain);
}

}  // namespace gloam
