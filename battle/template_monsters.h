#pragma once
// The monsters built on one template: their records are rows of data/monsters.json; the
// kind only runs the Enemy update once or twice a frame as its row says.
#include "battle/Enemy.h"

namespace gloam {

class TemplateMonster : public Enemy {
public:
    int passes = 1;  // Enemy updates per frame
    void onCreate() override;
    void onStep() override;
};

void register_template_monsters(gd::Game& game);

}  // namespace gloam
