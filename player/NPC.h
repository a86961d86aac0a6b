#pragma once
// A plain talker: one line per talk in a text box.
#include <string>
#include <vector>

#include "core/Interactible.h"

namespace gloam {

class NPC : public Interactible {
public:
    // Its dumped fields and settings.
    static void describe(gd::KindBuilder<NPC>& b);
    std::vector<std::string> text{""};
    int sound = 53;

    void onUser(int n) override;
};

}  // namespace gloam
