#pragma once
// The real game headless, with helpers to enter an area room with or without the avatar.
#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <map>
#include <set>
#include <vector>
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

inline bool touches(gloam::Player& p, double x, double y, gd::Instance& door) {
    return door.hasMask() && p.bboxAt(x, y).overlaps(door.bbox());
}

// Breadth-first over the avatar's walking steps; a door ends the walk where it is touched.
// For each door reached, `steps` gets the last free position before it and the key that
// walks into it.
struct Approach {
    double x = 0, y = 0;
    std::string key;
};
inline std::set<int> reachableDoors(gd::Game& g, gloam::Player& p, double x0, double y0,
                                    const std::vector<gd::Instance*>& doors, std::map<int, Approach>* steps = nullptr) {
    constexpr int kStep = 3;
    const int w = g.roomWidth(), h = g.room().height;
    const int nx = (w + 40) / kStep + 2;
    const int ny = (h + 40) / kStep + 2;
    // Grid cell (i, j) is the position x0 + (i - oi) * step, y0 + (j - oj) * step.
    const int oi = static_cast<int>((x0 + 20) / kStep), oj = static_cast<int>((y0 + 20) / kStep);
    std::vector<char> seen(static_cast<size_t>(nx) * ny, 0);
    std::deque<std::pair<int, int>> q{{oi, oj}};
    seen[static_cast<size_t>(oj) * nx + oi] = 1;
    std::set<int> reached;
    while (!q.empty() && reached.size() < doors.size()) {
        auto [i, j] = q.front();
        q.pop_front();
        for (auto [di, dj] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
            const char* key = di > 0 ? "RIGHT" : di < 0 ? "LEFT" : dj > 0 ? "DOWN" : "UP";
            const int a = i + di, b = j + dj;
            if (a < 0 || b < 0 || a >= nx || b >= ny || seen[static_cast<size_t>(b) * nx + a]) continue;
            seen[static_cast<size_t>(b) * nx + a] = 1;
            const double x = x0 + (a - oi) * kStep, y = y0 + (b - oj) * kStep;
            if (p.wallAt(x, y)) continue;
            bool atDoor = false;
            for (size_t d = 0; d < doors.size(); ++d)
                if (touches(p, x, y, *doors[d])) {
                    if (reached.insert(static_cast<int>(d)).second && steps)
                        (*steps)[static_cast<int>(d)] = {x0 + (i - oi) * kStep, y0 + (j - oj) * kStep, key};
                    atDoor = true;
                }
            if (!atDoor) q.emplace_back(a, b);
        }
    }
    return reached;
}

}  // namespace world_test
