/*
 * Creates a figure that climbs one pixel and loses 0.05 opacity a step, so it removes itself after
 * 20 steps, at height 380 by default.
 */
#include "battle/HPGib.h"

#include <algorithm>

#include "core/draw_helpers.h"

namespace gloam {

// Returns null when no instance could be created.
HPGib* show_hp_change(gd::Game& game, const std::string& text, gd::Colour colour) {
    auto* gib = game.create<HPGib>();
    if (!gib) return nullptr;
    gib->hp = text;
    gib->colour = colour;
    return gib;
}

void HPGib::onStep() {
    height -= 1;
    alpha -= 0.05;
    if (alpha <= 1e-9) destroy();
}

void HPGib::onDrawGui() {
    gd::Game& g = game();
    const double level = std::clamp(g.globalOr("Level", 1).num(), 1.0, 100.0);
    const gd::Colour c = g.colour();
    const double a = g.alpha();
    g.setFont("mars");
    g.setHAlign(gd::HAlign::Left);
    g.setVAlign(gd::VAlign::Top);
    g.setColour(colour);
    g.setAlpha(std::max(0.0, alpha));
    // The figure shifts right with the level: 314 at level 1, 342.5 at level 20, and at most 462.5
    // because the level is clamped to 100.
    draw_text_outline(g, 314 + 1.5 * (level - 1), height, hp);
    g.setColour(c);
    g.setAlpha(a);
}

void HPGib::describe(gd::KindBuilder<HPGib>& b) {
    b.field("hp", &HPGib::hp).field("colour", &HPGib::colour).field("alpha", &HPGib::alpha).field("height",
                                                                                               &HPGib::height);
}

}  // namespace gloam
