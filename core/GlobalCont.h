#pragma once
// The run-long controller: overworld HP, the return point around battles, the
// shared lists, sound-group silencing, the gamepad map, quit/fullscreen/debug keys.
#include "platform/engine/game.h"

namespace gloam {

constexpr int kGlobalContPriority = -100;  // before the flag writers and KeyCont

class GlobalCont : public gd::Instance {
public:
    // Its dumped fields and settings.
    static void describe(gd::KindBuilder<GlobalCont>& b);
    double hp = 0, maxHP = 20;
    int player_room = 0;
    double player_x = 0, player_y = 0;
    bool duplicate = false;  // removed itself at creation

    void onCreate() override;
    void onDestroy() override;
    void onBeginStep() override;
    void onStep() override;
    void onEndStep() override;
    void onRoomEnd() override;
    void onGameEnd() override;
    void onSystemEvent(const gd::SystemEvent& e) override;
};

GlobalCont* global_cont(gd::Game& game);

// maxHP for a level: 16 + 4 x level, 99 from level 20 on, within 0..99.
double max_hp_for_level(double level);

// The hold-to-quit overlay.
class Escape : public gd::Instance {
public:
    // Its dumped fields and settings.
    static void describe(gd::KindBuilder<Escape>& b);
    double alpha = 0;
    int num = 0, state = 0;
    void onEndStep() override;
    void onAlarm(int n) override;
    void onDrawGuiEnd() override;
};

class Camera : public gd::Instance {
public:
    void onCreate() override;
    void onStep() override;
};

class GameOver : public gd::Instance {
public:
    void onCreate() override;
    void onAlarm(int n) override;
    void onDrawGuiEnd() override;
};

}  // namespace gloam
