/*
 * Lets the player pick one of up to three emotes of the avatar's look. The avatar is stopped on
 * opening, `p` moves through the filled slots, and confirm stores it in the global `dance` and
 * sets an alarm on the avatar. Both ways out set `playable` to 1.
 */
#include "player/EmoteMenu.h"

#include "core/player_helpers.h"
#include "player/Player.h"

namespace gloam {

namespace {

void placeAtViewCentre(gd::Instance& self) {
    self.x = self.game().view(0).w / 2;
    self.y = self.game().view(0).h / 2;
}

}  // namespace

int EmoteMenu::emotes() const {
    Player* pl = game().first<Player>();
    if (!pl) return 0;
    // Counting stops at the first 0, so a filled slot behind a gap is not offered.
    int n = 0;
    while (n < 3 && n < static_cast<int>(pl->dance_sprite.size()) && pl->dance_sprite[n] != 0) ++n;
    return n;
}

void EmoteMenu::onCreate() {
    Layer::onCreate();
    placeAtViewCentre(*this);
    p = 1;
    player_stop(game());
    game().playSound("sndOptionMove");
}

void EmoteMenu::onStep() {
    gd::Game& g = game();
    placeAtViewCentre(*this);
    const int n = emotes();
    if (n >= 2) {
        if (pressed(InputAction::down)) {
            // Comparing with >= also brings `p` back in range if the look now has fewer emotes.
            p = p >= n ? 1 : p + 1;
            g.playSound("sndOptionMove");
        }
        if (pressed(InputAction::up)) {
            p = p <= 1 ? n : p - 1;
            g.playSound("sndOptionMove");
        }
    }
    if (pressed(InputAction::secondary)) {
        close();
        g.global("playable") = 1;
        return;
    }
    if (pressed(InputAction::primary)) {
        if (n > 0) {
            g.global("dance") = p;
            if (Player* pl = g.first<Player>()) pl->alarm[0] = 3;
            g.playSound("sndOptionSelect");
        }
        close();
        g.global("playable") = 1;
    }
}

void EmoteMenu::onDrawGui() {
    gd::Game& g = game();
    const int n = emotes();
    // Frame 3 is the picture for a look without emotes; otherwise the frame follows the chosen
    // slot.
    if (int menu = g.spriteNumber("sprEmoteMenu"); menu >= 0) g.drawSprite(menu, n == 0 ? 3 : p - 1, x, y);
    int gray = g.spriteNumber("sprEmoteGray");
    if (gray < 0) return;
    if (n < 2) g.drawSprite(gray, 0, x, y + 3);
    if (n < 3) g.drawSprite(gray, 1, x, y + 3);
}

}  // namespace gloam
