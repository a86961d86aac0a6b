/*
 * Moves the battle box and maps a view onto it. Other code sets the target size and raises a user
 * event; onStep then eases the size toward the target, adds drift and shake, and ends with
 * set_battle_window, which copies the result into the view. When the box is back at menu size, the
 * turn controller is told to go on. The border is drawn from the same position and size in the
 * other views, so box and border move together.
 */
#include "battle/BattleWindowCont.h"

#include <cmath>

#include "battle/TurnCont.h"
#include "battle/battle_util.h"
#include "core/core_util.h"
#include "core/draw_helpers.h"

namespace gloam {

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kBoxDepth = -100;
}  // namespace

void BattleWindowCont::onCreate() {
    gd::Game& g = game();
    depth = kBoxDepth;
    battleView = 1;
    width = kMenuBoxWidth;
    height = kMenuBoxHeight;
    // Centred, one pixel to the left: in a view 640 wide, a box of 564 starts at 37.
    xPos = (g.view(0).w - width) / 2 - 1;
    // Derived from a fixed bottom edge 95 above the view's foot: with a view height of 480 and a
    // box of 130, the top is 255 and the bottom 385.
    yPos = g.view(0).h - 95 - height;
    state = BoxIdle;
    spd = 20;
    shakeX = shakeY = xSPD = ySPD = xChange = yChange = 0;
    set_battle_window();
}

void BattleWindowCont::onUser(int n) {
    // The event only picks a direction; targetWidth and targetHeight must hold the wanted size, as
    // onStep reads them for both directions.
    if (n == 0) state = BoxToAttack;
    else if (n == 1) state = BoxToMenu;
}

void BattleWindowCont::onStep() {
    gd::Game& g = game();
    if (state == BoxToAttack || state == BoxToMenu) {
        bool wDone = false, hDone = false;
        // Snaps once the gap is under spd, because easing by a share of the gap would never quite
        // arrive.
        if (std::abs(targetWidth - width) < spd) {
            width = targetWidth;
            wDone = true;
        } else {
            // Covers 30% of the remaining gap: from 564 toward 164 the first step takes 120.
            width += (targetWidth - width) * 0.3;
        }
        if (std::abs(targetHeight - height) < spd) {
            height = targetHeight;
            hDone = true;
        } else {
            // Height moves at a steady spd / 2, 10 by default. A gap of at least spd is left
            // before each move, so it cannot overshoot.
            height += targetHeight > height ? spd / 2 : -spd / 2;
        }
        // Position is worked out again from the new size, which keeps the box centred and its
        // bottom edge still while it resizes. This also discards earlier drift.
        xPos = (g.view(0).w - width) / 2 - 1;
        yPos = g.view(0).h - 95 - height;
        if (wDone && hDone) {
            // Read before state is cleared. The state goes idle before perform runs, so a new
            // resize begun from there is not overwritten.
            const bool toMenu = state == BoxToMenu;
            state = BoxIdle;
            if (toMenu)
                if (TurnCont* t = turn_cont(g)) t->perform(1);
        }
    }
    // The offset shrinks by a fifth each step and drops to zero at 1 or less: 10, 8, 6.4 and so
    // on.
    shakeX = std::abs(shakeX) > 1 ? shakeX * 0.8 : 0;
    shakeY = std::abs(shakeY) > 1 ? shakeY * 0.8 : 0;
    yPos += ySPD;
    xPos += xSPD;
    height += yChange;
    width += xChange;
    set_battle_window();
}

void BattleWindowCont::set_battle_window() {
    gd::View& v = game().view(battleView);
    v.enabled = true;
    v.x = xPos;
    v.y = yPos;
    v.w = width;
    v.h = height;
    // Shake goes into the port alone. The view's own rectangle stays put, so the picture trembles
    // while room coordinates inside the box do not change.
    v.portX = static_cast<int>(std::lround(xPos + shakeX));
    v.portY = static_cast<int>(std::lround(yPos + shakeY));
    // One pixel wider than the view, matching the extra pixel in the border's right edge.
    v.portW = static_cast<int>(std::lround(width + 1));
    v.portH = static_cast<int>(std::lround(height));
    // Following is switched off so the position set above stands.
    v.follow = -1;
    v.followKind.clear();
}

void BattleWindowCont::onDrawBegin() {
    gd::Game& g = game();
    // The box's own view shows just the inside, so the border is left to the others.
    if (g.currentView() == battleView) return;
    border_draw(g, image_alpha, xPos + shakeX, yPos + shakeY, xPos + width + 1 + shakeX, yPos + height + shakeY, 5);
}

// The duel's notice while the player watches the replay of their own attack.
void BattleWindowCont::onDrawEnd() {
    gd::Game& g = game();
    if (!in_room(g, "room_pvp") || g.currentView() != battleView || any_of(g, "TextBox")) return;
    gd::Instance* heart = battle_heart(g);
    if (!heart || heart->get("PVPactive").num() != 1) return;
    // Colour and opacity are saved here and put back at the end; alignment is returned to left and
    // top.
    const gd::Colour c = g.colour();
    const double a = g.alpha();
    g.setColour(gd::kBlack);
    g.setAlpha(0.5);
    g.drawRect(xPos, yPos, xPos + width, yPos + height, false);
    g.setAlpha(1);
    g.setColour(gd::kWhite);
    g.setFont("bit_thin");
    g.setHAlign(gd::HAlign::Center);
    g.setVAlign(gd::VAlign::Middle);
    draw_text_outline(g, xPos + width / 2, yPos + height / 2, "Enemy Turn#(Synchronizing Attacks#May Be Inaccurate)");
    g.setHAlign(gd::HAlign::Left);
    g.setVAlign(gd::VAlign::Top);
    g.setColour(c);
    g.setAlpha(a);
}

void border_draw(gd::Game& g, double alpha, double x1, double y1, double x2, double y2, double t) {
    const int line = g.spriteNumber("sprBorderLine");
    struct Piece {
        double x, y, angle, len, thick;
    };
    // The first four pieces are the edges, clockwise from the top left, each turned to run along
    // its side. The last four are t by t squares that fill the corners the edges leave open.
    const Piece pieces[] = {{x1, y1, 0, x2 - x1, t},   {x2, y1, 270, y2 - y1, t}, {x2, y2, 180, x2 - x1, t},
                            {x1, y2, 90, y2 - y1, t},  {x2, y1, 0, t, t},         {x1, y1, 90, t, t},
                            {x1, y2, 180, t, t},       {x2, y2, 270, t, t}};
    // A negative height lays each piece on the outer side of its edge, off the box's inside.
    for (const Piece& p : pieces) g.drawSpriteExt(line, 0, p.x, p.y, p.len, -p.thick, p.angle, gd::kWhite, alpha);
}

void shake_battle_window(gd::Game& g, double n) {
    BattleWindowCont* box = battle_box(g);
    if (!box) return;
    // The angle is drawn in degrees and converted: n 10 at 90 degrees gives an offset of about 0,
    // 10.
    const double angle = g.irandom(0, 360) * kPi / 180;
    box->shakeX = std::cos(angle) * n;
    box->shakeY = std::sin(angle) * n;
}

void BattleWindowCont::describe(gd::KindBuilder<BattleWindowCont>& b) {
    b.field("battleView", &BattleWindowCont::battleView)
        .field("width", &BattleWindowCont::width)
        .field("height", &BattleWindowCont::height)
        .field("xPos", &BattleWindowCont::xPos)
        .field("yPos", &BattleWindowCont::yPos)
        .field("targetWidth", &BattleWindowCont::targetWidth)
        .field("targetHeight", &BattleWindowCont::targetHeight)
        .field("spd", &BattleWindowCont::spd)
        .field("shakeX", &BattleWindowCont::shakeX)
        .field("shakeY", &BattleWindowCont::shakeY)
        .field("xSPD", &BattleWindowCont::xSPD)
        .field("ySPD", &BattleWindowCont::ySPD)
        .field("xChange", &BattleWindowCont::xChange)
        .field("yChange", &BattleWindowCont::yChange)
        .field("state", &BattleWindowCont::state);
}

void register_battle_window(gd::Game& game) {
    game.addDescribed<BattleWindowCont>("BattleWindowCont");
    game.addScript("shake_battle_window", [](gd::Game& g, gd::Instance*, const std::vector<gd::Value>& a) {
        shake_battle_window(g, a.empty() ? 0 : a[0].num());
        return gd::Value(0);
    });
    game.addScript("border_draw", [](gd::Game& g, gd::Instance* self, const std::vector<gd::Value>& a) {
        // Missing arguments count as 0, and a call without an instance draws at full opacity.
        auto at = [&](size_t i) { return i < a.size() ? a[i].num() : 0; };
        border_draw(g, self ? self->image_alpha : 1, at(0), at(1), at(2), at(3), at(4));
        return gd::Value(0);
    });
}

}  // namespace gloam
