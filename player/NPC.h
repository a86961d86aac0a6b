#pragma once
// A plain talker: one line per talk in a text box.
#include <string>
#include <vector>

#include "player/Interactible.h"

class NPC : public Interactible {
public:
    std::vector<std::string> text{""};
    int sound = 53;

    void onUser(int n) override;
};
