// damage_player and heal_player: the only ways battle code changes the battle HP
// (besides the duel's heal pickups); heal_player also heals in the overworld and feeds the pet.
#include <algorithm>
#include <cmath>
#include <string>

#include "battle/BattleWindowCont.h"
#include "battle/HPGib.h"
#include "battle/PlayerHeart.h"
#include "battle/PlayerMenuCont.h"
#include "battle/battle.h"
#include "battle/battle_texts.h"
#include "core/GlobalCont.h"
#include "core/core_util.h"
#include "core/peer_messages.h"
#include "core/text/TextBox.h"
#include "platform/service/svc.h"

namespace gloam {

namespace {

// Halves round away from zero.
double round_hp(double v) { return std::round(v); }

std::string figure(double v) { return gd::Value(round_hp(v)).str(); }

// The note goes on the end of the first entry of each open text box. A box with no entries gets an
// empty one first, so that index 0 exists.
void append_to_boxes(gd::Game& g, const std::string& note) {
    for (TextBox* t : g.all<TextBox>()) {
        if (t->text.empty()) t->text.emplace_back();
        t->text[0] += note;
    }
}

// The duel opponent, when this is a duel against one.
gd::Instance* duel_opponent(gd::Game& g) { return in_duel_room(g) ? first_of(g, "PlayerEnemy") : nullptr; }

void send_to_opponent(gd::Game& g, gd::Instance* opp, int message, double amount) {
    svc_p2p_send(g, message, static_cast<std::int64_t>(opp->get("PlayerID").num()),
                 std::vector<gd::Value>{gd::Value(amount)});
}

// Bounds the level loop in heal_player. At level 30 the level stops rising and each pass takes
// only 600 xp, so a huge amount would otherwise keep it going for long.
constexpr int kMaxPetSteps = 10000;

}  // namespace

// Does nothing for zero damage, outside a battle with a menu, or while the heart is in state 1.
void damage_player(gd::Game& g, double n) {
    PlayerMenuCont* menu = menu_cont(g);
    PlayerHeart* heart = player_heart(g);
    if (n == 0 || !menu || (heart && heart->state == 1)) return;
    g.playSound("sndPlayerHurt");
    shake_battle_window(g, 4);
    const double dealt = n - menu->def;
    // A hit costs at least 1 HP however high the defence is. With def 2, a hit of 2 leaves 0 and
    // still costs 1, while a hit of 4.5 leaves 2.5 and costs 3.
    if (dealt < 1) {
        menu->hp -= 1;
        show_hp_change(g, "-1", gd::kRed);
    } else {
        menu->hp -= round_hp(dealt);
        show_hp_change(g, "-" + figure(n), gd::kRed);
    }
    if (menu->hp < 0) menu->hp = 0;
    if (heart) heart->startBlinking();
    if (gd::Instance* opp = duel_opponent(g)) send_to_opponent(g, opp, peer::pvp_damage_taken, n);
}

void heal_player(gd::Game& g, double h) {
    g.playSound("sndHeal");
    if (!in_battle_room(g)) {
        if (global_int(g, "petMenu") == 0) {
            if (GlobalCont* gc = global_cont(g)) {
                gc->hp += h;
                if (gc->hp >= gc->maxHP) {
                    // Reaching full HP outside battle ends here, so no text box gets the healed
                    // line below.
                    gc->hp = gc->maxHP;
                    return;
                }
            }
        } else {
            double xp = g.globalOr("petxp", 0).num() + h;
            double lv = g.globalOr("petlevel", 0).num();
            // A level costs 20 xp times its number: 50 xp at level 1 pays 20 to reach level 2, and
            // the remaining 30 is short of the 40 needed next.
            for (int k = 0; k < kMaxPetSteps && xp >= lv * 20; ++k) {
                xp -= lv * 20;
                lv = std::clamp(lv + 1, 0.0, 30.0);
            }
            g.global("petxp") = xp;
            g.global("petlevel") = lv;
        }
    } else {
        PlayerMenuCont* menu = menu_cont(g);
        if (!menu) return;
        // HP takes the heal unrounded and only the popup rounds it, so 2.5 adds 2.5 and shows +3.
        // The cap comes later, so the popup and the opponent get the full amount.
        menu->hp += h;
        show_hp_change(g, "+" + figure(h), gd::makeColour(0, 255, 0));
        if (gd::Instance* opp = duel_opponent(g)) send_to_opponent(g, opp, peer::pvp_healed, h);
        if (menu->hp >= menu->maxHP) {
            menu->hp = menu->maxHP;
            append_to_boxes(g, "#(HP maxed out).");
            return;
        }
    }
    append_to_boxes(g, "#(HP healed by " + gd::Value(h).str() + ").");
}

}  // namespace gloam
