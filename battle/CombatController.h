#pragma once
// The encounter zone: while the avatar walks in its room the step counter fills; at the
// threshold of the encounter setting the zone starts a battle against a monster of its
// pool (EncounterPool, data/encounter_pools.json).
#include "platform/engine/game.h"

namespace gloam {

enum EncounterSetting : int { EncounterNormal = 0, EncounterOff = 1, EncounterFrequent = 2 };

class CombatController : public gd::Instance {
public:
    static void describe(gd::KindBuilder<CombatController>& b);
    double steps = 1;
    int category = 0;
    double target = 500;
    void onStep() override;
    void onDraw() override {}
};

// The object numbers of a pool; empty for a category without one.
const std::vector<int>& encounter_pool(gd::Game& game, int category);

void register_combat_controller(gd::Game& game);

}  // namespace gloam
