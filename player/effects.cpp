#include "player/effects.h"

#include <cmath>

#include "core/Event.h"
#include "core/player_helpers.h"
#include "player/Player.h"

namespace gloam {

namespace {
// After Player (200): its limits reset the avatar's opacity each frame.
constexpr int kTrapPriority = 210;
}  // namespace

// ---- effFadeToScript ------------------------------------------------------------

// Ticks on timer 1 and holds on timer 0: a timer armed by a handler of a
// lower-numbered one would count down in the same frame and fire one early.
void effFadeToScript::onCreate() { alarm[1] = fadeSpeed; }

void effFadeToScript::onAlarm(int n) {
    if (n == 1 && run == 1) {
        alarm[1] = fadeSpeed;
        fadeAlpha += 0.2;
        if (gd::approxLE(1, fadeAlpha)) {
            run = 0;
            alarm[1] = -1;
            alarm[0] = 30;
        }
    } else if (n == 0) {
        scrBackFromShop(game());
        destroy();
    }
}

void effFadeToScript::onDrawGui() {
    gd::Game& g = game();
    g.setColour(gd::kBlack);
    g.setAlpha(fadeAlpha);
    g.drawRect(-1000, -1000, 1000, 1000, false);
    g.setAlpha(1);
    g.setColour(gd::kWhite);
}

void effFadeToScript::describe(gd::KindBuilder<effFadeToScript>& b) {
    b.field("fadeAlpha", &effFadeToScript::fadeAlpha)
        .field("fadeSpeed", &effFadeToScript::fadeSpeed)
        .field("run", &effFadeToScript::run);
}

// ---- Cursor ---------------------------------------------------------------------

void Cursor::onCreate() {
    gd::Game& g = game();
    // The one already there stays; a newcomer (or any on Android) goes.
    bool another = false;
    for (Cursor* c : g.all<Cursor>()) another = another || c != this;
    if (g.isAndroid() || another) destroy();
}

void Cursor::onStep() {
    gd::Game& g = game();
    double s = g.roomWidth() == 640 ? 2 : 1;
    image_xscale = image_yscale = s;
    x = g.mouseRoomX() - g.view(0).x;
    y = g.mouseRoomY() - g.view(0).y;
}

void Cursor::onDrawGui() {
    gd::Game& g = game();
    gd::Colour tint = gd::kWhite;
    if (Player* p = g.first<Player>()) tint = static_cast<gd::Colour>(p->NameColor);
    g.drawSpriteExt(g.spriteNumber("sprHeartMenu"), 0, x, y, image_xscale, image_yscale, 45, tint, 1);
}

// ---- trapdoor -------------------------------------------------------------------

namespace {
// A trapdoor placed without a sprite or mask of its own still needs an area the avatar can
// touch: the 20x20 box of the doors, from its position (after its settings, at room start
// or its first update).
void give_touch_area(gd::Instance& trap) {
    if (trap.sprite_index == gd::kNoSprite && trap.mask_index == gd::kNoSprite)
        trap.mask_index = trap.game().spriteNumber("sprDoor");
}
}  // namespace

void obj_ruins_trap::onRoomStart() { give_touch_area(*this); }

void obj_ruins_trap::onStep() {
    give_touch_area(*this);
    gd::Game& g = game();
    Player* p = g.first<Player>();
    if (!p) return;
    if (already == 0 && g.meetingAt(*this, x, y, "Player")) {
        player_stop(g);
        already = 1;
        xOffset = p->x;
        playerY = p->y;
        g.playSound("sndFalling");
    }
    if (already != 1) return;
    if (alreadyalready == 0) {
        delay = 5;
        alreadyalready = 1;
    }
    if (p->y > target) {
        player_start(g, this);
        p->image_alpha = 1;
        already = alreadyalready = delay = 0;
        xOffset = playerY = 0;
        turned = false;
        return;
    }
    delay -= 1;
    p->y += 4;
    if (delay == 0) {
        delay = 5;
        turned = true;
        p->dir = std::fmod(std::fmod(p->dir, 360.0) + 90, 360.0);
    }
    // The avatar's limits put its opacity back to 1 every frame; the trap runs
    // after it and keeps it half transparent from the first turn to the landing.
    if (turned) p->image_alpha = 0.5;
}

void obj_ruins_trap::onDraw() {
    drawSelf();
    if (already == 1) game().drawSprite(game().spriteNumber("sprShadow"), 0, xOffset, playerY + 7);
}

void obj_ruins_trap::describe(gd::KindBuilder<obj_ruins_trap>& b) {
    b.field("target", &obj_ruins_trap::target)
        .field("already", &obj_ruins_trap::already)
        .field("alreadyalready", &obj_ruins_trap::alreadyalready)
        .field("delay", &obj_ruins_trap::delay)
        .field("xOffset", &obj_ruins_trap::xOffset)
        .field("playerY", &obj_ruins_trap::playerY);
}

void obj_ruins_trap_back::onRoomStart() { give_touch_area(*this); }

void obj_ruins_trap_back::onStep() {
    give_touch_area(*this);
    gd::Game& g = game();
    Player* p = g.first<Player>();
    if (!p) return;
    if (already == 0 && g.meetingAt(*this, x, y, "Player")) {
        player_stop(g);
        p->visible = false;
        already = 1;
    }
    if (already != 1) return;
    if (p->y < target) {
        player_start(g, this);
        already = 0;
    } else {
        p->y -= 6;
    }
}

void obj_ruins_trap_back::describe(gd::KindBuilder<obj_ruins_trap_back>& b) {
    b.field("target", &obj_ruins_trap_back::target).field("already", &obj_ruins_trap_back::already);
}

// ---- ice ------------------------------------------------------------------------

namespace {
struct IceFrame {
    long long decided = -1;  // the frame whose sliding was decided
};
}  // namespace

void IceSlide::onStep() {
    gd::Game& g = game();
    IceFrame& f = g.ext<IceFrame>();
    if (f.decided == g.frame()) return;
    f.decided = g.frame();
    Player* p = g.first<Player>();
    bool touching = false;
    if (p)
        for (IceSlide* ice : g.all<IceSlide>()) touching = touching || g.meetingAt(*ice, ice->x, ice->y, "Player");
    g.global("sliding") = touching ? 1 : 0;
    if (!touching) return;
    const double push = p->spd + 2;
    double d = std::fmod(std::fmod(p->dir, 360.0) + 360.0, 360.0);
    if (gd::approxEqual(d, 0)) p->xSPD = push;
    else if (gd::approxEqual(d, 180)) p->xSPD = -push;
    else if (gd::approxEqual(d, 90)) p->ySPD = -push;
    else if (gd::approxEqual(d, 270)) p->ySPD = push;
    p->scrVelocityPhysics();
    p->image_speed = 0;
}

// Leaving the room on the ice must not leave the avatar sliding where there is none.
void IceSlide::onRoomEnd() { game().global("sliding") = 0; }

// ---- lava -----------------------------------------------------------------------

void FadeLava::onStep() {
    gd::Game& g = game();
    auto& bg = g.backgrounds();
    if (bg.size() > 1) bg[1].alpha = alpha;
    if (state == 0) {
        alpha += 0.05;
        if (gd::approxLE(0.8, alpha)) {
            state = 1;
            alarm[0] = 30;
        }
    } else if (state == 2) {
        alpha -= 0.05;
        if (gd::approxLE(alpha, 0.3)) {
            state = 1;
            alarm[1] = 30;
        }
    }
}

void FadeLava::onAlarm(int n) {
    if (n == 0) state = 2;
    if (n == 1) state = 0;
}

void FadeLava::describe(gd::KindBuilder<FadeLava>& b) {
    b.field("alpha", &FadeLava::alpha).field("state", &FadeLava::state);
}

void register_effects(gd::Game& game) {
    game.addDescribed<effFadeToScript>("effFadeToScript");
    game.addKind<Cursor>("Cursor");
    {
        auto b = game.addKind<obj_ruins_trap>("obj_ruins_trap");
        b.priority(kTrapPriority);
        obj_ruins_trap::describe(b);
    }
    game.addDescribed<obj_ruins_trap_back>("obj_ruins_trap_back");
    game.addKind<IceSlide>("IceSlide");
    game.addDescribed<FadeLava>("FadeLava");
}

}  // namespace gloam
