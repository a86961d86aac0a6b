/*
 * Picks how often encounters happen and stores the choice both with the service and in a global.
 * It opens over the player's menu, which is held suspended meanwhile, so closing leaves `playable`
 * alone.
 */
#include "player/EnemyMenu.h"

#include "core/core_util.h"
#include "core/player_helpers.h"
#include "platform/service/svc.h"
#include "player/Player.h"

namespace gloam {

// Does nothing if the overlay already holds a layer or no player's menu is open. The id is kept in
// `layerBelow` before the menu is deactivated, so the hold can be traced back.
void hold_players_menu(Layer& overlay) {
    if (overlay.layerBelow) return;
    gd::Game& g = overlay.game();
    gd::Instance* menu = first_of(g, "CMenu");
    if (!menu || !layer_is_open(g, *menu) || menu == &overlay) return;
    overlay.layerBelow = menu->id();
    g.deactivateInstance(menu);
}

// Screen order and stored values differ: choices 1, 2, 3 store 1, 0, 2, and anything else counts
// as normal.
int EnemyMenu::encounterSetting(int choice) {
    switch (choice) {
        case 1: return 1;  // EncounterOff
        case 3: return 2;  // EncounterFrequent
        default: return 0; // EncounterNormal
    }
}

void EnemyMenu::onCreate() {
    Layer::onCreate();
    hold_players_menu(*this);
    p = 2;
    x = game().view(0).w / 2;
    y = game().view(0).h / 2;
    player_stop(game());
    game().playSound("sndOptionMove");
}

void EnemyMenu::onStep() {
    gd::Game& g = game();
    if (pressed(InputAction::right)) {
        if (p == 3) {
            p = 1;
            g.playSound("sndOptionMove");
        } else {
            ++p;
        }
    }
    if (pressed(InputAction::left)) {
        p = p == 1 ? 3 : p - 1;
        g.playSound("sndOptionMove");
    }
    if (pressed(InputAction::secondary)) {
        close();
        return;
    }
    if (pressed(InputAction::primary)) {
        const int mode = encounterSetting(p);
        svc_player_store_write(g, "Settings", "Encounter Mode", mode);
        g.global("encounterMode") = mode;
        if (Player* pl = g.first<Player>()) pl->alarm[0] = 3;
        g.playSound("sndOptionSelect");
        close();
    }
}

void EnemyMenu::onDrawGui() {
    gd::Game& g = game();
    // Choices start at 1 and frames at 0.
    if (int s = g.spriteNumber("sprEnemyMenu"); s >= 0) g.drawSprite(s, p - 1, g.view(0).w / 2, g.view(0).h / 2);
}

}  // namespace gloam
