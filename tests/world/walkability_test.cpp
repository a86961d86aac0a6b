// Every arrival point of every area room stands free, off the doors, and every door of
// the room can be walked to from it, on the avatar's own collision box and the room's
// real walls.
#include <cmath>
#include <deque>
#include <map>
#include <set>
#include <vector>

#include "tests/world/world_fixture.h"

namespace world_test {
namespace {

struct Arrival {
    double x, y;
    std::string from;
};

double coord(const nlohmann::json& v) {
    if (v.is_number()) return v.get<double>();
    if (v == "half_view_width") return 160;
    return NAN;  // "player": the avatar keeps its own coordinate
}

std::map<int, std::vector<Arrival>> arrivals(gd::Game& g) {
    std::map<int, std::vector<Arrival>> a;
    for (const auto& e : table(g, "exits.json")) {
        double x = coord(e["dest_x"]), y = coord(e["dest_y"]);
        if (std::isnan(x) || std::isnan(y)) continue;
        int to = e["path_dest"].is_null() ? 23 : e["path_dest"].get<int>();
        a[to].push_back({x, y, "door " + std::to_string(e["order"].get<int>()) + " of room " +
                                   std::to_string(e["room"].get<int>())});
    }
    for (const auto& w : table(g, "wall_passages.json"))
        a[w["dest"].get<int>()].push_back({w["path_x"].get<double>(), w["path_y"].get<double>(), "a wall passage"});
    return a;
}

bool touches(gloam::Player& p, double x, double y, gd::Instance& door) {
    return door.hasMask() && p.bboxAt(x, y).overlaps(door.bbox());
}

// Breadth-first over the avatar's walking steps; a door ends the walk where it is touched.
std::set<int> reachableDoors(gd::Game& g, gloam::Player& p, double x0, double y0,
                             const std::vector<gd::Instance*>& doors) {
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
            const int a = i + di, b = j + dj;
            if (a < 0 || b < 0 || a >= nx || b >= ny || seen[static_cast<size_t>(b) * nx + a]) continue;
            seen[static_cast<size_t>(b) * nx + a] = 1;
            const double x = x0 + (a - oi) * kStep, y = y0 + (b - oj) * kStep;
            if (p.wallAt(x, y)) continue;
            bool atDoor = false;
            for (size_t d = 0; d < doors.size(); ++d)
                if (touches(p, x, y, *doors[d])) {
                    reached.insert(static_cast<int>(d));
                    atDoor = true;
                }
            if (!atDoor) q.emplace_back(a, b);
        }
    }
    return reached;
}

TEST(worldWalk, EveryArrivalReachesEveryDoorOfItsRoom) {
    gd::test::TestGame t{noStart()};
    gd::Game& g = t.game();
    startInLobby(t);
    const auto into = arrivals(g);
    int rooms = 0, walks = 0;
    for (const auto& r : table(g, "area_rooms.json")) {
        const int n = r["n"].get<int>();
        auto it = into.find(n);
        gloam::Player* p = enterWithAvatar(t, n, 0, 0);
        ASSERT_EQ(g.roomIndex(), n) << r["name"];
        g.activateAll();
        std::vector<gd::Instance*> doors;
        for (const char* k : {"Pathway", "Shopway"})
            for (gd::Instance* d : g.all(k)) doors.push_back(d);
        ++rooms;
        // The walk means something only where the walls are real to the avatar.
        int blocked = 0;
        for (gd::Instance* s : g.all("Solid")) {
            gd::Rect bb = s->bbox();
            blocked += p->wallAt((bb.left + bb.right) / 2, (bb.top + bb.bottom) / 2);
        }
        EXPECT_GT(blocked, 0) << r["name"] << ": no wall blocks the avatar";
        if (it == into.end()) continue;  // reached only by warps and loads
        for (const Arrival& a : it->second) {
            SCOPED_TRACE(r["name"].get<std::string>() + " at (" + std::to_string(a.x) + ", " + std::to_string(a.y) +
                         ") from " + a.from);
            EXPECT_FALSE(p->wallAt(a.x, a.y));
            for (gd::Instance* d : doors) EXPECT_FALSE(touches(*p, a.x, a.y, *d)) << "stands on a door";
            std::set<int> reached = reachableDoors(g, *p, a.x, a.y, doors);
            for (size_t d = 0; d < doors.size(); ++d)
                EXPECT_TRUE(reached.count(static_cast<int>(d)))
                    << "cannot walk to the door at (" << doors[d]->x << ", " << doors[d]->y << ")";
            ++walks;
        }
    }
    EXPECT_EQ(rooms, 304);
    EXPECT_GT(walks, 600);
}

}  // namespace
}  // namespace world_test
