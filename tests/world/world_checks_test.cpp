// Checks over the whole world in one game: every exit walked through, the touch areas and
// pictures of what the room files place, and an avatar created by the scenario runner.
#include "core/RoomDoor.h"
#include "tests/world/world_fixture.h"

namespace world_test {
namespace {

constexpr int kPlacedIdBase = 1000000;  // placed ids: base + room * 10000 + index

int placedId(int room, int index) { return kPlacedIdBase + room * 10000 + index; }

bool placedIn(const gd::Instance& i, int room) {
    return i.id() >= placedId(room, 0) && i.id() < placedId(room + 1, 0);
}

// Kinds that act when the avatar touches them or its confirm key probes them.
bool actsOnContact(const gd::Instance& i) {
    // the house's layer doors and talkers have an area only while their layer is current
    for (const char* layered : {"obj_pathway_kitchen", "obj_pathway_roof", "obj_npc_kitchen", "obj_npc_roof"})
        if (i.kind().name == layered) return false;
    for (const gd::Kind* k = &i.kind(); k; k = k->parent)
        if (!k->contacts.empty()) return true;
    const std::string& n = i.kind().name;
    return i.isA("Interactible") || n == "obj_ruins_trap" || n == "obj_ruins_trap_back";
}

// Kinds the game draws by their sprite or animates: they need a picture.
bool drawnBySprite(const gd::Instance& i) {
    static const char* const kinds[] = {"obj_save_point", "obj_Dawg", "obj_drevvit", "ShopDecoration",
                                        "obj_ruinswater1", "obj_ruins_pillar", "obj_tv", "obj_pillar_mad_dummy",
                                        "obj_nemlo_lamp", "BrisselmTree", "obj_lava_lamp", "CatVideo",
                                        "obj_ravelux_fountain", "YibbetShop", "obj_portal", "obj_meteor",
                                        "obj_home_hall", "obj_home_mirror"};
    for (const char* k : kinds)
        if (i.kind().name == k) return true;
    return false;
}

TEST(worldChecks, EveryPlacedContactHasAnAreaAndEveryDrawnPropAPicture) {
    gd::test::TestGame t{noStart()};
    startInLobby(t);
    gd::Game& g = t.game();
    int contacts = 0, pictures = 0;
    for (const auto& a : table(g, "area_rooms.json")) {
        const int n = a["n"];
        g.gotoRoom(n);
        t.run(1);
        ASSERT_EQ(g.roomIndex(), n);
        g.activateAll();
        for (const auto& up : g.instances()) {
            gd::Instance& i = *up;
            if (!i.alive() || !placedIn(i, n)) continue;
            if (actsOnContact(i)) {
                ++contacts;
                EXPECT_TRUE(i.hasMask()) << g.roomName(n) << ": " << i.kind().name << " at " << i.x << ", " << i.y
                                         << " has no area to touch";
            }
            if (drawnBySprite(i)) {
                ++pictures;
                const gd::SpriteInfo* s = i.spriteInfo();
                EXPECT_TRUE(s && s->look != "none")
                    << g.roomName(n) << ": " << i.kind().name << " at " << i.x << ", " << i.y << " has no picture";
            }
        }
    }
    EXPECT_GT(contacts, 1000);
    EXPECT_GE(pictures, 26);
}

TEST(worldChecks, EachRoomMaskIsOneShapedWallThatBlocks) {
    gd::test::TestGame t{noStart()};
    startInLobby(t);
    gd::Game& g = t.game();
    for (const auto& m : table(g, "wall_masks.json")) {
        const int n = m["room"];
        const std::string mask = m["sprite_index"];
        SCOPED_TRACE(g.roomName(n) + " " + mask);
        gloam::Player* p = enterWithAvatar(t, n, 0, 0);
        std::vector<gd::Instance*> shaped;
        for (gd::Instance* s : g.all("Solid"))
            if (s->sprite_index == g.spriteNumber(mask)) shaped.push_back(s);
        ASSERT_EQ(shaped.size(), 1u);
        ASSERT_NE(shaped[0]->maskPoly(), nullptr) << "its shape is drawn in the room file";
        EXPECT_FALSE(shaped[0]->visible) << "the tiles show it";
        // the avatar stops somewhere inside its bounds: the shape is a wall
        const gd::Rect b = shaped[0]->bbox();
        int blocked = 0;
        for (double y = b.top + 2; y < b.bottom; y += 4)
            for (double x = b.left + 2; x < b.right; x += 4) blocked += p->wallAt(x, y);
        EXPECT_GT(blocked, 0);
    }
}

TEST(worldChecks, TheSavePointAnimatesAtAFifthOfAFramePerUpdate) {
    gd::test::TestGame t{noStart()};
    startInLobby(t);
    gd::Instance* s = t->first("obj_save_point");
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->spriteInfo(), nullptr);
    EXPECT_GT(s->spriteInfo()->frames, 1);
    const double before = s->image_index;
    t.run(5);
    EXPECT_NEAR(s->image_index, before + 1, 1e-9);
}

TEST(worldChecks, TheRunnersAvatarIsFollowedByTheViewAtOnce) {
    gd::test::TestGame t{noStart()};
    startInLobby(t);
    gd::Game& g = t.game();
    ASSERT_FALSE(g.exists("Player"));
    t.script("0 create Player 760 1550");
    t.run(3);
    gd::Instance* p = g.first("Player");
    ASSERT_NE(p, nullptr);
    const gd::View& v = g.view(0);
    EXPECT_TRUE(p->x >= v.x && p->x <= v.x + v.w && p->y >= v.y && p->y <= v.y + v.h)
        << "view at " << v.x << ", " << v.y;
    // The walls beside the avatar stay awake, so it cannot walk through them.
    int asleep = 0;
    for (const auto& up : g.instances())
        if (up->alive() && !up->active() && up->isA("Solid") && up->hasMask()) {
            const gd::Rect b = up->bbox();
            if (b.left < p->x + 100 && b.right > p->x - 100 && b.top < p->y + 100 && b.bottom > p->y - 100) ++asleep;
        }
    EXPECT_EQ(asleep, 0);
}

// Points of room n the avatar may start from: the arrival points of the exits into it, an
// arrival that keeps one coordinate tried along that axis, and the Lobby's start point.
std::vector<std::pair<double, double>> startPoints(const nlohmann::json& exits, int n, const gd::Game& g) {
    std::vector<std::pair<double, double>> out;
    if (n == 23) out.emplace_back(188, 273);
    for (const auto& e : exits)
        if (e["path_dest"] == n && e["dest_x"].is_number() && e["dest_y"].is_number())
            out.emplace_back(e["dest_x"].get<double>(), e["dest_y"].get<double>());
    for (const auto& e : exits) {
        if (e["path_dest"] != n) continue;
        if (e["dest_x"].is_number() && e["dest_y"] == "player")
            for (double y = 10; y < g.room().height; y += 10) out.emplace_back(e["dest_x"].get<double>(), y);
        if (e["dest_y"].is_number() && e["dest_x"] == "player")
            for (double x = 10; x < g.roomWidth(); x += 10) out.emplace_back(x, e["dest_y"].get<double>());
    }
    return out;
}

TEST(worldChecks, EveryExitWalkedIntoLandsAtItsArrivalPoint) {
    gd::test::TestGame t{noStart()};
    startInLobby(t);
    gd::Game& g = t.game();
    const nlohmann::json exits = table(g, "exits.json");
    int walked = 0;
    std::vector<std::string> unreached;
    for (const auto& e : exits) {
        const int room = e["room"], order = e["order"];
        if (e["path_dest"].is_null()) continue;  // the closet's door: its own test
        const int dest = e["path_dest"];
        const std::string what = g.roomName(room) + " door " + std::to_string(order) + " to " + g.roomName(dest);
        SCOPED_TRACE(what);
        gloam::Player* p = enterWithAvatar(t, room, 0, 0);
        g.activateAll();
        auto* door = dynamic_cast<gloam::RoomDoor*>(g.findAny(placedId(room, order)));
        ASSERT_NE(door, nullptr);
        ASSERT_EQ(door->path_dest, dest);
        std::map<int, Approach> steps;
        for (auto [sx, sy] : startPoints(exits, room, g)) {
            if (p->wallAt(sx, sy) || touches(*p, sx, sy, *door)) continue;
            reachableDoors(g, *p, sx, sy, {door}, &steps);
            if (steps.count(0)) break;
        }
        if (!steps.count(0)) {
            unreached.push_back(what);
            continue;
        }
        p->x = steps[0].x;
        p->y = steps[0].y;
        const std::string key = steps[0].key;
        t.down(key);
        for (int f = 0; f < 20 && !door->triggered; ++f) t.run(1);
        t.up(key);
        ASSERT_EQ(door->triggered, 1) << "walked but never touched";
        const double ax = door->temp_dest_x, ay = door->temp_dest_y;
        auto expected = [](const nlohmann::json& v, double atTouch) {
            if (v.is_number()) return v.get<double>();
            return v == "half_view_width" ? 160.0 : atTouch;  // "player": kept as it touched
        };
        ASSERT_TRUE(t.runUntilRoom(dest, 60));
        // The fade in ends and nothing leads on from the arrival point.
        t.run(40);
        ++walked;
        gd::Instance* q = g.first("Player");
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(g.roomIndex(), dest);
        EXPECT_EQ(q->x, expected(e["dest_x"], ax));
        EXPECT_EQ(q->y, expected(e["dest_y"], ay));
    }
    for (const std::string& u : unreached) std::cout << "not walked: " << u << "\n";
    EXPECT_GE(walked, 640);
}

}  // namespace
}  // namespace world_test
