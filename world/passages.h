#pragma once
// The wall passage: asks whether to squeeze through and, on "Yes", leads to
// another room.
#include <string>

#include "core/Interactible.h"

namespace gloam {

class SecretPassage : public Interactible {
public:
    std::string question, text;
    int dest = 23;
    double path_x = 0, path_y = 0;
    int sound = 53;

    void onUser(int n) override;
};

// The encounter zone: the avatar counts its steps through every one in the room.
// Starting the battle belongs to the battle system.
class CombatController : public gd::Instance {
public:
    double steps = 0;
    int category = 0;
    void onDraw() override {}
};

// Removes every text box, typed letter and question box.
void clear_dialogue(gd::Game& game);

void register_passages(gd::Game& game);

}  // namespace gloam
