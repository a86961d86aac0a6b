#pragma once
// A face talker: pages with portrait, font and voice; turns to the avatar.
#include <string>
#include <vector>

#include "core/Interactible.h"

namespace gloam {

class testNPC : public Interactible {
public:
    // Its dumped fields and settings.
    static void describe(gd::KindBuilder<testNPC>& b);
    std::vector<std::string> text{"Hola, viajero."};
    std::vector<int> face{520}, face_index{0}, font{4}, sound{54}, code{0};
    int sprite_down = 1080, sprite_up = 1086, sprite_left = 1085, sprite_right = 1081;
    int fade_away = 0;

    void onCreate() override;
    void onStep() override;
    void onUser(int n) override;
};

// The facing sprite for the direction d (degrees, counter-clockwise) toward the avatar.
int testnpc_facing_sprite(const testNPC& t, double d);

}  // namespace gloam
