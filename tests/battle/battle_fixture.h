#pragma once
// The real game headless with the avatar in an overworld room, ready to start battles.
#include <gtest/gtest.h>

#include <string>

#include "battle/BattleWindowCont.h"
#include "battle/Enemy.h"
#include "battle/TurnCont.h"
#include "core/GlobalCont.h"
#include "core/core_util.h"
#include "core/game_lists.h"
#include "player/Player.h"
#include "tests/support/harness.h"

namespace battle_test {

inline gd::test::Options noStart() {
    gd::test::Options o;
    o.start = false;
    return o;
}

class BattleGame {
public:
    gd::test::TestGame t{noStart()};
    gd::Game& g = t.game();

    BattleGame() {
        g.setFirstRoom(23);
        g.start();
        for (const char* k : {"GlobalCont", "KeyCont", "Event"})
            if (!g.exists(k)) g.create(k);
        t.run(1);
    }

    // Enters room n with the avatar at (x, y), free to walk.
    gloam::Player* enter(int n, double x, double y) {
        for (gd::Instance* p : g.all("Player")) p->destroy();
        g.gotoRoom(n);
        t.run(1);
        auto* p = g.create<gloam::Player>(x, y);
        p->onRoomStart();
        g.global("playable") = 1;
        return p;
    }
    gloam::Player* player() { return g.first<gloam::Player>(); }
    int room(const char* name) { return g.roomNumber(name); }
    gloam::TurnCont* turn() { return g.first<gloam::TurnCont>(); }
    gloam::BattleWindowCont* box() { return g.first<gloam::BattleWindowCont>(); }
    int kindNumber(const char* name) { return g.kind(name)->number; }
    std::vector<gd::Value>& enemyList() { return *gloam::list_of(g, "enemyList"); }
    // Runs until the battle room's first frame; false when it never comes.
    bool runToBattle(int maxFrames = 80) { return t.runUntilRoom(room("room_combat"), maxFrames); }
};

}  // namespace battle_test
