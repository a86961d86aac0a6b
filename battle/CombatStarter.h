#pragma once
// The encounter transition: the frozen overworld, the soul icon blinking over the avatar
// on black, its slide toward the heart's first battle place, then the battle room.
#include "platform/engine/game.h"

namespace gloam {

class CombatStarter : public gd::Instance {
public:
    static void describe(gd::KindBuilder<CombatStarter>& b);
    int phase = 0;       // 0 frozen, 1 blinking, 2 sliding, 3 black
    int phase_ammo = 5;  // blinks left
    double opaque = 1;   // the soul icon shows (1) or not (0)
    int moveFrames = 15;
    double targetX = 0, targetY = 0;
    double xSPD = 0, ySPD = 0;
    int lastMusic = -1;  // the area track it keeps silent

    void onCreate() override;
    void onAlarm(int n) override;
    void onStep() override;
    void onDraw() override {}
    void onDrawEnd() override;
};

// The duel's transition: the same blinking, then a slide without a fixed length that ends
// in room_pvp, where its cover clears over 10 frames. It leaves the avatar frozen.
class PVPStarter : public CombatStarter {
public:
    static void describe(gd::KindBuilder<PVPStarter>& b);
    double coverOpacity = 1;
    void onCreate() override;
    void onAlarm(int n) override;
    void onStep() override;
    void onDrawEnd() override;
};

void register_combat_starter(gd::Game& game);

}  // namespace gloam
