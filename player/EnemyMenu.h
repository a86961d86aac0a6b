#pragma once
// The encounter-mode picker of the player's menu: off, normal, frequent.
#include "core/Layer.h"

namespace gloam {

// Opened from the player's menu over it: holds the open CMenu suspended until it closes.
void hold_players_menu(Layer& overlay);

class EnemyMenu : public Layer {
public:
    int p = 2;  // 1 off, 2 normal, 3 frequent

    void onCreate() override;
    void onStep() override;
    void onDraw() override {}
    void onDrawGui() override;

    // The EncounterSetting each choice stores.
    static int encounterSetting(int choice);
};

}  // namespace gloam
