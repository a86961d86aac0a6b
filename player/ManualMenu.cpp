/*
 * Shows the manual by using the image index as the page number. It holds the player's menu
 * suspended while open.
 */
#include "player/ManualMenu.h"

#include <algorithm>

#include "core/player_helpers.h"
#include "player/EnemyMenu.h"

namespace gloam {

void ManualMenu::onCreate() {
    Layer::onCreate();
    hold_players_menu(*this);
    sprite_index = game().spriteNumber("sprManual");
    image_index = 0;
    // Stops the automatic animation, which would otherwise turn the pages.
    image_speed = 0;
    player_stop(game());
    game().playSound("sndOptionMove");
}

void ManualMenu::onStep() {
    gd::Game& g = game();
    if (pressed(InputAction::right)) {
        image_index += 1;
        g.playSound("sndOptionMove");
    }
    if (pressed(InputAction::left)) {
        image_index -= 1;
        g.playSound("sndOptionMove");
    }
    if (pressed(InputAction::secondary)) {
        close();
        return;
    }
    const gd::SpriteInfo* s = g.sprite(sprite_index);
    const int last = s ? s->frames - 1 : 0;
    // Runs after the moves, so paging stops at both ends: left on page 0 gives -1, then 0. Without
    // the sprite the page stays 0.
    image_index = std::clamp(image_index, 0.0, static_cast<double>(last));
}

void ManualMenu::onDrawGui() {
    // Four times over itself, so its translucent pixels show fourfold.
    for (int k = 0; k < 4; ++k) game().drawSprite(sprite_index, image_index, 0, 0);
}

}  // namespace gloam
