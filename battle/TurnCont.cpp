/*
 * Alternates a battle between two phases, each played in two halves: advance() flips `turn` and
 * lays out the new phase, and resume() later hands over control. Menu choices and attack patterns
 * come in through advanceTurn(), which performs event 0 at once or, in a duel, only sends a
 * request. `turn` is what both halves branch on, so an event 1 acts on the phase that the last
 * event 0 set. Flavour lines pass through the menu's mainText: a monster event runs, then the text
 * is read from the menu.
 */
#include "battle/TurnCont.h"

#include "battle/BattleWindowCont.h"
#include "battle/Enemy.h"
#include "battle/PlayerMenuCont.h"
#include "battle/battle_util.h"
#include "battle/pvp.h"
#include "core/core_util.h"
#include "core/peer_messages.h"
#include "platform/service/svc.h"

namespace gloam {

namespace {

void set_if(gd::Instance* i, const char* field, const gd::Value& v) {
    if (i) i->set(field, v);
}

// The menu's main page, open with the cursor on `button`, taking input.
void open_menu(gd::Game&, gd::Instance* m, int button) {
    // A null pointer or an instance of another class casts to null, so callers may pass
    // battle_menu()'s result unchecked.
    auto* menu = dynamic_cast<PlayerMenuCont*>(m);
    if (!menu) return;
    menu->x_index = button;
    menu->y_index = 0;
    menu->page = PageMain;
    menu->load_menu_nav(PageMain);
    menu->active = 1;
}

// The battle track, chosen by the monsters in instance order, the last one deciding. The
// duel opponent's track comes from the duel (the script pvp_music, run as the opponent).
int battle_track(gd::Game& g) {
    int track = g.soundNumber("mus_battle");
    for (Enemy* m : battle_monsters(g)) {
        if (in_room(g, "room_pvp")) {
            // Only a PlayerEnemy is asked for its track; a result of 0 or less falls back to
            // mus_battle.
            const int duel = m->kind().name == "PlayerEnemy" ? call_if(g, "pvp_music", {}, m).i() : 0;
            track = duel > 0 ? duel : g.soundNumber("mus_battle");
        } else {
            track = g.soundNumber(m->name == "Dummy" ? "mus_prebattle" : "mus_battle");
        }
    }
    return track;
}

}  // namespace

void TurnCont::onCreate() {
    gd::Game& g = game();
    music = 0;
    g.global("turn") = 0;
    turn = PlayerTurn;
    if (g.kind("PlayerHeart")) g.create("PlayerHeart", 48, 454);
    // The opening lines, one line each, 32 pixels apart.
    gd::Instance* menu = battle_menu(g);
    clear_battle_texts(g);
    int k = 0;
    // mainText is read right after each MonOpener, before the next monster's event can replace it.
    // The third monster's line lands at y 270 + 32 * 2 = 334.
    for (Enemy* m : battle_monsters(g)) {
        m->perform(MonOpener);
        if (menu) battle_label(g, 50, 270 + 32.0 * k, menu->get("mainText").str());
        ++k;
    }
    set_if(battle_heart(g), "visible", 1);
    open_menu(g, menu, 0);
    // Has to come before playSound, or it would silence the new track too.
    g.stopAllSounds();
    const int sound = battle_track(g);
    // A negative sound number leaves `music` at 0, which onRoomEnd() takes as nothing to stop.
    if (sound >= 0) {
        music = g.playSound(sound, 0, true);
        g.setGain(music, 0.5);
    }
}

void TurnCont::onRoomEnd() {
    if (music > 0) game().stopSound(music);
}

void TurnCont::onUser(int n) {
    // advance() and resume() use the heart without a null check of their own and rely on this one.
    if (!battle_heart(game())) return;
    if (n == 0) advance();
    else if (n == 1) resume();
}

void TurnCont::advance() {
    gd::Game& g = game();
    clear_battle_texts(g);
    gd::Instance* heart = battle_heart(g);
    BattleWindowCont* box = battle_box(g);
    if (turn == PlayerTurn) {
        // Counted as the player's phase ends, so the global is 0 during the first menu turn and 1
        // during the first attack.
        g.global("turn") = g.global("turn").num() + 1;
        set_if(battle_menu(g), "active", 0);
        turn = EnemyTurn;
        Enemy* actor = acting_monster(g);
        if (!actor) return;  // the last monster left: the victory ends the battle
        // The attack must be chosen before attack_row() is read, because the row supplies the box
        // size and the heart's starting place.
        actor->perform(MonChooseAttack);
        const AttackEntry row = actor->attack_row();
        if (box) {
            box->targetWidth = row.boxWidth;
            box->targetHeight = row.boxHeight;
            box->perform(0);
        }
        heart->x = row.heartX;
        heart->y = row.heartY;
        heart->visible = true;
        // All the monsters speak, but resume() starts an attack only for the acting one.
        for (Enemy* m : battle_monsters(g)) m->perform(MonSpeak);
    } else {
        turn = PlayerTurn;
        heart->visible = false;
        // The heart stays inactive until resume() runs in an enemy phase; showing it and
        // activating it are separate steps.
        heart->set("active", 0);
        destroy_all_of(g, "EnemyAttack");
        if (box) {
            box->targetWidth = kMenuBoxWidth;
            box->targetHeight = kMenuBoxHeight;
            box->perform(1);
        }
    }
}

void TurnCont::resume() {
    gd::Game& g = game();
    gd::Instance* heart = battle_heart(g);
    if (turn == PlayerTurn) {
        heart->visible = true;
        gd::Instance* menu = battle_menu(g);
        if (!menu) return;
        player_turn_init(g);
        open_menu(g, menu, menu->get("lastMenuChoice").i());
    } else {
        heart->set("active", 1);
        if (Enemy* actor = acting_monster(g)) actor->perform(MonStartAttack);
    }
}

// Bullets go at once in either case, but in a duel the text boxes stay and the phase does not flip
// here.
void advanceTurn(gd::Game& g) {
    destroy_all_of(g, "EnemyAttack");
    // In a duel the turn changes when the request comes back (advanceTurnPVP).
    if (in_room(g, "room_pvp") && any_of(g, "PlayerEnemy")) {
        pvp_request_turn(g);
        return;
    }
    destroy_all_of(g, "TextBox");
    if (TurnCont* t = turn_cont(g)) t->perform(0);
}

void player_turn_init(gd::Game& g) {
    gd::Instance* menu = battle_menu(g);
    Enemy* m = targeted_monster(g);
    if (!m) {
        std::vector<Enemy*> all = battle_monsters(g);
        // Both ends of irandom are included, hence size - 1; the empty check keeps the range from
        // becoming 0 to -1.
        if (!all.empty()) m = all[g.irandom(0, static_cast<int>(all.size()) - 1)];
    }
    if (m) m->perform(MonFlavour);
    if (menu) battle_label(g, 50, 270, menu->get("mainText").str());
}

void TurnCont::describe(gd::KindBuilder<TurnCont>& b) {
    b.field("turn", &TurnCont::turn).field("music", &TurnCont::music);
}

void register_turn_cont(gd::Game& game) {
    game.addDescribed<TurnCont>("TurnCont");
    game.addScript("advanceTurn", [](gd::Game& g, gd::Instance*, const std::vector<gd::Value>&) {
        advanceTurn(g);
        return gd::Value(0);
    });
    game.addScript("player_turn_init", [](gd::Game& g, gd::Instance*, const std::vector<gd::Value>&) {
        player_turn_init(g);
        return gd::Value(0);
    });
}

}  // namespace gloam
