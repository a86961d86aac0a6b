/*
 * Sets up a battle when a battle room is entered and undoes it on the way out.
 * define_battle_room_setups gives both rooms a set-up that runs combat_init, which turns the kind
 * numbers waiting in the global enemyList into monsters through enemy_populate. combat_end goes
 * the other way: it writes the battle HP back to GlobalCont and sends the player to the position
 * and room kept there. The two drawing kinds put back the colour or alpha they change.
 */
#include "battle/combat_room.h"

#include "battle/BattleWindowCont.h"
#include "battle/TurnCont.h"
#include "battle/battle_util.h"
#include "core/GlobalCont.h"
#include "core/core_util.h"
#include "core/game_lists.h"
#include "platform/service/svc.h"

namespace gloam {

void battle_requests_taken(gd::Game& g);  // battle.cpp: the list the requests filled is read

void enemy_populate(gd::Game& g) {
    auto* list = list_of(g, "enemyList");
    if (!list) return;
    // Every monster sees the whole list at its creation and places itself by its length.
    const std::vector<gd::Value> numbers = *list;
    const double w = g.roomWidth(), h = g.roomHeight();
    // A lone monster is created at the middle of the room. Several start at a quarter of the width
    // and go 100 pixels apart, so in a room 640 wide three are created at x 160, 260 and 360.
    if (numbers.size() == 1) {
        g.createByNumber(numbers[0].i(), w / 2, h / 4);
    } else {
        for (size_t k = 0; k < numbers.size(); ++k) g.createByNumber(numbers[k].i(), w / 4 + 100.0 * k, h / 4);
    }
    // The list is emptied only after the loop, because the monsters read its length while they are
    // being created.
    list->clear();
    battle_requests_taken(g);
}

void combat_init(gd::Game& g) {
    if (gd::Instance* p = find_player(g)) p->visible = false;
    g.global("killCount") = 0;
    g.create<BattleWindowCont>();
    enemy_populate(g);
    if (g.kind("PlayerMenuCont")) g.create("PlayerMenuCont");
    g.create<TurnCont>();
    if (auto* drops = list_of(g, "drops")) drops->clear();
    g.global("encounter") = 0;
}

void combat_end(gd::Game& g) {
    GlobalCont* gc = global_cont(g);
    // With no menu to read from, GlobalCont keeps the HP it already had.
    if (gc)
        if (gd::Instance* menu = battle_menu(g)) gc->hp = menu->get("hp").num();
    if (gd::Instance* p = find_player(g)) {
        if (gc) {
            p->x = gc->player_x;
            p->y = gc->player_y;
        }
        p->image_index = 0;
        p->image_speed = 0;
        p->set("onlineState", "normal");
        p->visible = true;
    }
    g.global("gameState") = 0;
    destroy_all_of(g, "MusicCont");
    if (g.kind("MusicCont")) {
        g.activateKind("MusicCont");
        g.create("MusicCont");
    }
    g.global("setting") = 0;
    // Without a GlobalCont no room is known to return to, so the room does not change.
    if (gc) g.gotoRoom(gc->player_room);
    svc_configure(g, 1, 160, 0, 1);
}

// A dark green lattice behind the monsters, made in code until the art has its sheet.
void Grid::onDrawBegin() {
    gd::Game& g = game();
    if (g.currentView() != 0) return;
    if (sprite_index >= 0) {
        drawSelf();
        return;
    }
    constexpr double kCell = 40;
    const gd::Colour c = g.colour();
    const double a = g.alpha();
    g.setColour(gd::makeColour(24, 96, 48));
    g.setAlpha(0.6);
    for (double gx = 0; gx <= 640; gx += kCell) g.drawLine(gx, 0, gx, 240);
    for (double gy = 0; gy <= 240; gy += kCell) g.drawLine(0, gy, 640, gy);
    g.setColour(c);
    g.setAlpha(a);
}

void fadeControllerCombat::onDrawGui() {
    gd::Game& g = game();
    if (fade <= 0) return;
    const double a = g.alpha();
    // A fade set above 1 holds the cover fully opaque until it has run down: 1.5 stays opaque for
    // about five frames.
    g.setAlpha(fade > 1 ? 1 : fade);
    g.drawRect(0, 0, 640, 640, false);
    g.setAlpha(a);
}

void register_combat_room(gd::Game& game) {
    game.addKind<Grid>("Grid");
    game.addKind<fadeControllerCombat>("fadeControllerCombat").field("fade", &fadeControllerCombat::fade);
}

void define_battle_room_setups(gd::Game& game) {
    for (const char* name : {"room_combat", "room_pvp"}) {
        if (game.roomNumber(name) < 0) continue;
        gd::RoomDef& r = game.defineRoom(name);
        r.setup = [](gd::Game& g) {
            // The touch buttons stay as the battle's input; the keyboard keys do not.
            if (g.kind("KeyControl"))
                for (gd::Instance* k : g.all("KeyControl")) k->visible = false;
            combat_init(g);
            if (g.kind("effBlackToFade")) g.create("effBlackToFade");
            destroy_all_of(g, "SpeechChat");
        };
    }
}

}  // namespace gloam
