/*
 * Shows the result of one hit and, outside a duel, decides how the battle goes on. The step drains
 * the bar to newHP and then starts alarm 1, which closes the attack sequence, removes a dead
 * target and picks victory or the next turn. Alarm 0 runs separately and only removes the display.
 */
#include "battle/EnemyHealthBar.h"

#include <algorithm>
#include <cmath>

#include "battle/PlayerAttackCont.h"
#include "battle/VictoryObject.h"
#include "battle/battle_texts.h"
#include "core/core_util.h"
#include "core/draw_helpers.h"

namespace gloam {

void EnemyHealthBar::onCreate() {
    gd::Game& g = game();
    g.playSound("sndAttackConnect");
    sprite_index = g.spriteNumber("sprEnemyHP");
    depth = -60;
    // Outside a duel the drain and the 15 frames after it must fit into these 90, or the display
    // is gone before alarm 1 can continue the battle.
    alarm[0] = in_duel_room(g) ? 20 : 90;
}

void EnemyHealthBar::onStep() {
    if (in_duel_room(game())) return;
    // An overshoot is corrected on the next step: from 10 to 3 at 4 a step, hp_i goes 10, 6, 2,
    // then 3.
    if (state == 0 && hp_i > newHP + 1e-9) {
        hp_i -= drainSPD;
    } else {
        hp_i = newHP;
        if (state == 0) {
            state = 1;
            alarm[1] = 15;
        }
    }
    // From 31 with speed 5 the figure climbs to 46, falls back and rests at 30, where this branch
    // no longer runs.
    if (numDisplayOffset > 30) {
        numDisplayOffset += ySPD;
        ySPD -= grav;
    }
    if (numDisplayOffset < 30) numDisplayOffset = 30;
}

void EnemyHealthBar::onAlarm(int n) {
    gd::Game& g = game();
    if (n == 0) {
        destroy();
        return;
    }
    if (n != 1 || in_duel_room(g)) return;
    if (auto* seq = g.first<PlayerAttackCont>()) seq->state = 1;
    destroy_all_of(g, "PlayerAttackGhost");
    // The dead target goes before the monsters are counted, so the last kill leads to victory.
    if (gd::Instance* t = g.find(target); t && t->get("hp").num() <= 0) t->destroy();
    if (monsters_in_order(g).empty()) g.create<VictoryObject>();
    else g.performAll("TurnCont", 0);
}

void EnemyHealthBar::onDrawEnd() {
    gd::Game& g = game();
    gd::Instance* t = g.find(target);
    if (!t || g.currentView() == 1) return;
    // The anchor is used instead of x, so the bar stays still while the monster shakes.
    const double x0 = t->get("anchorX").num();
    const double y0 = t->get("anchorY").num() - t->get("hpDisplayOffset").num();
    const gd::Colour c = g.colour();
    g.setHAlign(gd::HAlign::Center);
    g.setVAlign(gd::VAlign::Middle);
    if (in_duel_room(g)) {
        g.setFont("hachiro");
        g.setColour(gd::makeColour(255, 0, 0));
        draw_text_outline(g, x0, y0 - numDisplayOffset, gd::Value(std::round(startHP - newHP)).str());
    } else {
        const gd::SpriteInfo* s = spriteInfo();
        const double h = (s ? s->height : 10) * 1.3;
        g.drawSpriteStretched(sprite_index, 0, x0 - 100, y0, 200, h, gd::makeColour(64, 64, 64), 1);
        // The width is a share of 200 pixels: 15 of 60 HP fills 50. The maxHP test prevents a
        // division by zero.
        if (hp_i > 0 && maxHP > 0)
            g.drawSpriteStretched(sprite_index, 0, x0 - 100, y0, hp_i / maxHP * 200, h, gd::makeColour(0, 255, 0), 1);
        g.setFont("crypto18");
        g.setColour(gd::kWhite);
        const std::string figure =
            gd::Value(std::max(0.0, newHP)).str() + "/" + gd::Value(t->get("maxHP").num()).str();
        draw_text_outline(g, x0, y0 - numDisplayOffset, figure);
    }
    g.setHAlign(gd::HAlign::Left);
    g.setVAlign(gd::VAlign::Top);
    g.setColour(c);
}

void EnemyHealthBar::describe(gd::KindBuilder<EnemyHealthBar>& b) {
    b.field("target", &EnemyHealthBar::target)
        .field("maxHP", &EnemyHealthBar::maxHP)
        .field("startHP", &EnemyHealthBar::startHP)
        .field("newHP", &EnemyHealthBar::newHP)
        .field("hp_i", &EnemyHealthBar::hp_i)
        .field("drainSPD", &EnemyHealthBar::drainSPD)
        .field("state", &EnemyHealthBar::state)
        .field("numDisplayOffset", &EnemyHealthBar::numDisplayOffset)
        .field("ySPD", &EnemyHealthBar::ySPD);
}

}  // namespace gloam
