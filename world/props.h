#pragma once
// Props of the area rooms that move or fade but start nothing.
#include "platform/engine/game.h"

namespace gloam {

// A grey figure that fades away within a fifth of a second of the room's entry.
class Drevvit : public gd::Instance {
public:
    void onCreate() override;
    void onStep() override;
};

// A dog that runs in irregular loops of 10 pixels a frame.
class Dawg : public gd::Instance {
public:
    double angle = 0, length = 10;
    void onCreate() override;
    void onStep() override;
};

// The trash can of the layered house; `other_room` marks the ones outside the house rooms.
class TuvrisTrashcan : public gd::Instance {
public:
    int other_room = 0;
    void onStep() override;
};

void register_props(gd::Game& game);

}  // namespace gloam
