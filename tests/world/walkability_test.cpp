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
        // the house's layer doors fire only in their own layer, not for an avatar arriving on the floor
        for (const char* k : {"Pathway", "Shopway"})
            for (gd::Instance* d : g.all(k))
                if (d->kind().name == k) doors.push_back(d);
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
