#pragma once
// The exit of a battle: a cover fades in over 10 frames, the game leaves the battle room
// (combat_end, or the duel's pvp_end), and the cover fades out in the overworld.
#include "platform/engine/game.h"

namespace gloam {

class CombatEnder : public gd::Instance {
public:
    static void describe(gd::KindBuilder<CombatEnder>& b);
    int phase = 0;  // 0 covering, 1 uncovering
    double coverOpacity = 0;
    int coverFadeFrames = 10;

    void onCreate() override;
    void onStep() override;
    void onDestroy() override;
    void onDraw() override {}
    void onDrawEnd() override;
};

void register_combat_ender(gd::Game& game);

}  // namespace gloam
