#pragma once
// Faults a player would see, read from the frame's draw log of a window run: a text of the
// screen overlay that runs out of the overlay, a sprite drawn without a picture in the sheets.
#include <set>
#include <string>

#include "platform/engine/game.h"
#include "platform/sdl/sprite_sheets.h"

namespace gd::test {

inline std::set<std::string> drawFaults(const gd::Game& game, const gd::SpriteSheets& sheets) {
    std::set<std::string> faults;
    const double W = game.overlayWidth(), H = game.overlayHeight();
    for (const gd::DrawCmd& c : game.drawList()) {
        const bool sprite = c.op == gd::DrawOp::Sprite || c.op == gd::DrawOp::SpriteStretched || c.op == gd::DrawOp::Tiles;
        if (sprite && c.asset >= 0 && !sheets.find(c.asset)) {
            const gd::SpriteInfo* s = game.sprite(c.asset);
            faults.insert("sprite " + (s ? s->name : std::to_string(c.asset)) + " has no picture");
        }
        if (c.op != gd::DrawOp::Text || c.view != -1 || c.angle != 0 || c.text.empty()) continue;
        const double w = game.textWidth(c.text, c.asset) * c.xscale, h = game.textHeight(c.text, c.asset) * c.yscale;
        const double left = c.x - (c.halign == gd::HAlign::Center ? w / 2 : c.halign == gd::HAlign::Right ? w : 0);
        const double top = c.y - (c.valign == gd::VAlign::Middle ? h / 2 : c.valign == gd::VAlign::Bottom ? h : 0);
        if (left < -1 || top < -1 || left + w > W + 1 || top + h > H + 1)
            faults.insert("text \"" + c.text + "\" runs out of the overlay");
    }
    return faults;
}

}  // namespace gd::test
