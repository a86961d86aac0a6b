#pragma once
// A floating HP change beside the battle HP figure: red for damage, green for healing.
#include <string>

#include "platform/engine/game.h"

namespace gloam {

class HPGib : public gd::Instance {
public:
    static void describe(gd::KindBuilder<HPGib>& b);
    std::string hp;
    gd::Colour colour = gd::kRed;
    double alpha = 1;
    double height = 400;

    void onStep() override;
    void onDraw() override {}
    void onDrawGui() override;
};

// Creates one showing text in colour.
HPGib* show_hp_change(gd::Game& game, const std::string& text, gd::Colour colour);

}  // namespace gloam
