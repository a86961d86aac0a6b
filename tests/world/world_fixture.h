#pragma once
// The real game headless, with helpers to enter an area room with or without the avatar.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/engine/assets.h"
#include "platform/engine/game.h"
#include "player/Player.h"
#include "tests/support/harness.h"

namespace world_test {

inline gd::test::Options noStart() {
    gd::test::Options o;
    o.start = false;
    return o;
}

inline nlohmann::json table(gd::Game& g, const std::string& name) {
    std::ifstream in(g.assets().dataDir() + "/world/" + name);
    return nlohmann::json::parse(in);
}

// Starts the game in room 23 with the controllers the start room would have made.
inline void startInLobby(gd::test::TestGame& t) {
    gd::Game& g = t.game();
    g.setFirstRoom(23);
    g.start();
    for (const char* k : {"GlobalCont", "KeyCont", "Event"})
        if (g.kind(k) && !g.exists(k)) g.create(k);
    t.run(1);
}

// Enters room n with the avatar at (x, y), free to walk.
inline gloam::Player* enterWithAvatar(gd::test::TestGame& t, int n, double x, double y) {
    gd::Game& g = t.game();
    for (gd::Instance* p : g.all("Player")) p->destroy();
    g.gotoRoom(n);
    t.run(1);
    auto* p = g.create<gloam::Player>(x, y);
    p->onRoomStart();
    g.global("playable") = 1;
    return p;
}

}  // namespace world_test
