// Rooms: the table by number, room changes at the safe point, and room entry (walls,
// placed instances and their settings, followed kinds, the set-up code, room-start handlers).
#include "game.h"

#include <algorithm>
#include <stdexcept>

namespace gd {

namespace {
// Room 3, index 7 gets id 1000000 + 30000 + 7 = 1030007. The same placement has the same id on
// each visit, which is how enterRoom spots one that is still alive. Ids stay distinct while a room
// places fewer than 10000 instances.
constexpr int kPlacedIdBase = 1000000;  // placed ids: base + room * 10000 + index
}  // namespace

// ---- rooms ---------------------------------------------------------------------------

RoomDef& Game::defineRoom(int number) {
    // The lookup adds an empty entry when the number is new. For a known number the existing
    // definition comes back, with only its number and name rewritten.
    RoomDef& r = roomDefs_[number];
    r.number = number;
    r.name = roomName(number);
    return r;
}

RoomDef& Game::defineRoom(const std::string& name) {
    int n = roomNumber(name);
    if (n < 0) throw std::runtime_error("room not in the room table: " + name);
    return defineRoom(n);
}

// A room counts as existing if the asset table lists it or defineRoom has made an entry for it, so
// a room can live in code alone.
bool Game::roomExists(int number) const { return assets_.rooms.byNumber(number) || roomDefs_.count(number); }

int Game::roomNumber(std::string_view name) const { return assets_.rooms.number(name); }

std::string Game::roomName(int number) const {
    const NamedNumber* r = assets_.rooms.byNumber(number);
    return r ? r->name : "";
}

void Game::gotoRoom(int number) {
    if (!roomExists(number)) {
        debug("room change to unknown room " + std::to_string(number) + " ignored");
        return;
    }
    // Only a request: the current room stays until enterRoom runs. A second call replaces the
    // first, while a call with an unknown number leaves an earlier request standing.
    pendingRoom_ = number;
}

void Game::restart() { restartPending_ = true; }
void Game::end() { endPending_ = true; }

void Game::enterRoom(int number) {
    // Cleared before any handler runs, so a gotoRoom call made by a handler during this entry is
    // kept as a new request.
    pendingRoom_ = -1;
    // Room exit for everyone, then everything not persistent goes without its destroy handler.
    for (Instance* i : phaseOrder(true)) i->onRoomEnd();
    // The persistent flag is read after the room-end handlers, so a handler can still decide
    // whether its instance stays.
    for (const auto& i : instances_)
        if (i->alive_ && !i->persistent) {
            i->alive_ = false;
            garbage_ = true;
        }
    collectGarbage();

    auto def = roomDefs_.find(number);
    if (def != roomDefs_.end()) {
        // A copy, so changes to the current room while it runs don't reach the stored definition.
        current_ = def->second;
    } else {
        current_ = RoomDef{};
        current_.number = number;
        current_.name = roomName(number);
    }
    views_[0] = current_.views[0];
    views_[1] = current_.views[1];
    backgrounds_ = current_.backgrounds;
    tiles_ = current_.tiles;
    // Larger depths come first, and tiles of equal depth keep their order in the definition:
    // depths 10, 50, 10 become 50, 10, 10.
    std::stable_sort(tiles_.begin(), tiles_.end(), [](const TileRect& a, const TileRect& b) { return a.depth > b.depth; });
    createWalls();

    for (size_t n = 0; n < current_.instances.size(); ++n) {
        const PlacedInstance& pi = current_.instances[n];
        int id = kPlacedIdBase + number * 10000 + static_cast<int>(n);
        // Skips the settings and placement code too, so the survivor keeps its state and no second
        // copy appears.
        if (findAny(id)) continue;  // a persistent placed instance is still here
        const Kind* k = kind(pi.kind);
        if (!k) {
            debug("room " + current_.name + ": unknown object kind " + pi.kind);
            continue;
        }
        Instance* inst = spawn(*k, pi.x, pi.y, id, true);
        // The instance may already be gone when spawn returns, and then neither settings nor code
        // may touch it.
        if (!inst->alive_) continue;
        applySettings(*inst, pi.settings);
        // Runs after the settings, so this code has the last word on a field both of them set.
        if (pi.code) pi.code(*inst);
    }
    // Needs the placed instances to exist already. A kind with no instance gives -1, and the
    // set-up code below can still change the result.
    for (View& v : views_)
        if (!v.followKind.empty()) {
            Instance* f = first(v.followKind);
            v.follow = f ? f->id() : -1;
        }
    if (current_.setup) current_.setup(*this);
    // A separate list, because a start handler may create instances and grow instances_ during the
    // walk. Those newcomers get no room-start call here.
    std::vector<Instance*> order;
    for (const auto& i : instances_)
        if (i->alive_ && i->active_) order.push_back(i.get());
    // Checked again because an earlier handler in this loop may have destroyed or suspended this
    // one.
    for (Instance* i : order)
        if (i->alive_ && i->active_) i->onRoomStart();
    collectGarbage();
}

// Each wall shape becomes an invisible, still instance of its kind whose mask is the shape.
void Game::createWalls() {
    for (const WallShape& w : current_.walls) {
        const Kind* k = kind(w.kind);
        if (!k) {
            debug("room " + current_.name + ": unknown wall kind " + w.kind);
            continue;
        }
        double x = w.x, y = w.y;
        std::shared_ptr<const MaskShape> shape;
        if (w.isPoly()) {
            if (w.poly.size() < 3) continue;
            x = w.poly[0].first;
            y = w.poly[0].second;
            // The instance sits at the top left of the polygon's bounds, and the points become
            // relative to it. Points (10,40), (30,20), (50,40) give position (10,20) and local
            // points (0,20), (20,0), (40,20).
            for (const auto& [px, py] : w.poly) {
                x = std::min(x, px);
                y = std::min(y, py);
            }
            std::vector<std::pair<double, double>> local;
            for (const auto& [px, py] : w.poly) local.emplace_back(px - x, py - y);
            shape = MaskShape::polygon(std::move(local));
        } else {
            if (w.w <= 0 || w.h <= 0) continue;
            shape = MaskShape::rect(w.w, w.h);
        }
        // Walls take running ids, not the fixed placed range, so a wall's id can differ between
        // visits.
        Instance* inst = spawn(*k, x, y, nextId_++, true, true);
        if (!inst->alive_) continue;
        inst->setMaskShape(std::move(shape));
        inst->visible = false;  // the room's tiles show the walls
    }
}

}  // namespace gd
