/*
 * Keeps the room definitions and plays one of them at a time. go only records a wish in pending_;
 * enter carries out the change, copying the definition into current_, views_, backgrounds_ and
 * tiles_, so that play can alter views and backgrounds without touching defs_. followCreated and
 * followViews then keep the views on their instances during play.
 */
#include "rooms.h"

#include <algorithm>
#include <stdexcept>

#include "game.h"

namespace gd {

namespace {
constexpr int kPlacedIdBase = 1000000;  // placed ids: base + room * 10000 + index
}  // namespace

RoomDef& Rooms::define(int number) {
    // operator[] creates the entry on first use and returns the existing one afterwards, so a
    // repeated define keeps what was already set.
    RoomDef& r = defs_[number];
    r.number = number;
    r.name = name(number);
    return r;
}

RoomDef& Rooms::define(const std::string& roomName) {
    int n = number(roomName);
    if (n < 0) throw std::runtime_error("room not in the room table: " + roomName);
    return define(n);
}

bool Rooms::exists(int n) const { return game_.assets().rooms.byNumber(n) || defs_.count(n); }

int Rooms::number(std::string_view roomName) const { return game_.assets().rooms.number(roomName); }

std::string Rooms::name(int n) const {
    const NamedNumber* r = game_.assets().rooms.byNumber(n);
    return r ? r->name : "";
}

void Rooms::go(int n) {
    if (!exists(n)) {
        game_.debug("room change to unknown room " + std::to_string(n) + " ignored");
        return;
    }
    // A later call before the change replaces an earlier one.
    pending_ = n;
}

void Rooms::enter(int number) {
    // Cleared first, so that a go made by a handler or the set-up code below stays pending for the
    // next change.
    pending_ = -1;
    InstanceStore& store = game_.instanceStore();
    // Runs before freeNonPersistent, while the instances of the old room still exist.
    for (Instance* i : game_.frameLoop().updateOrder(true)) i->onRoomEnd();
    store.freeNonPersistent();

    auto def = defs_.find(number);
    if (def != defs_.end()) {
        current_ = def->second;
    } else {
        current_ = RoomDef{};
        current_.number = number;
        current_.name = name(number);
    }
    views_[0] = current_.views[0];
    views_[1] = current_.views[1];
    backgrounds_ = current_.backgrounds;
    tiles_ = current_.tiles;
    // A stable sort keeps tiles of equal depth in the order of the definition: depths 10, 1000, 10
    // become 1000, first 10, second 10.
    std::stable_sort(tiles_.begin(), tiles_.end(), [](const TileRect& a, const TileRect& b) { return a.depth > b.depth; });
    createWalls();

    for (size_t n = 0; n < current_.instances.size(); ++n) {
        const PlacedInstance& pi = current_.instances[n];
        // The id follows from the list position: entry 7 of room 3 gets 1000000 + 30000 + 7 =
        // 1030007. Reordering a room's instances therefore changes their ids.
        int id = kPlacedIdBase + number * 10000 + static_cast<int>(n);
        if (store.findAny(id)) continue;  // a persistent placed instance is still here
        const Kind* k = game_.kind(pi.kind);
        if (!k) {
            game_.debug("room " + current_.name + ": unknown object kind " + pi.kind);
            continue;
        }
        Instance* inst = store.spawn(*k, pi.x, pi.y, id, true);
        if (!inst->alive()) continue;
        store.applySettings(*inst, pi.settings);
        if (pi.code) pi.code(*inst);
    }
    // Needs the placed instances to exist. With none of the kind, follow is -1 until followCreated
    // fills it.
    for (View& v : views_)
        if (!v.followKind.empty()) {
            Instance* f = store.first(v.followKind);
            v.follow = f ? f->id() : -1;
        }
    if (current_.setup) current_.setup(game_);
    // Collected beforehand because a handler may change the store's list; the second active() test
    // skips instances that an earlier handler switched off.
    std::vector<Instance*> order;
    for (const auto& i : store.list())
        if (i->active()) order.push_back(i.get());
    for (Instance* i : order)
        if (i->active()) i->onRoomStart();
    store.collectGarbage();
}

// Each wall shape becomes an invisible, still instance of its kind whose mask is the shape.
void Rooms::createWalls() {
    for (const WallShape& w : current_.walls) {
        const Kind* k = game_.kind(w.kind);
        if (!k) {
            game_.debug("room " + current_.name + ": unknown wall kind " + w.kind);
            continue;
        }
        double x = w.x, y = w.y;
        std::shared_ptr<const MaskShape> shape;
        if (w.isPoly()) {
            if (w.poly.size() < 3) continue;
            // The mask is relative to the instance, so the smallest x and y become its position:
            // (10,20), (50,20), (50,60) turn into (0,0), (40,0), (40,40) at 10, 20.
            x = w.poly[0].first;
            y = w.poly[0].second;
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
        InstanceStore& store = game_.instanceStore();
        Instance* inst = store.spawn(*k, x, y, store.newId(), true, true);
        if (!inst->alive()) continue;
        inst->setMaskShape(std::move(shape));
        if (w.sprite >= 0) inst->sprite_index = w.sprite;  // its shape is what the mask sprite stands for
        inst->visible = false;  // the room's tiles show the walls
    }
}

void Rooms::followCreated(Instance& inst) {
    for (View& v : views_) {
        if (v.followKind.empty() || !inst.alive() || !inst.isA(v.followKind)) continue;
        Instance* f = game_.findAny(v.follow);
        if (!f || !f->alive()) v.follow = inst.id();
    }
}

void Rooms::followViews() {
    for (View& v : views_) {
        if (!v.enabled) continue;
        if (Instance* f = game_.find(v.follow)) {
            if (f->x - v.x < v.hborder) v.x = f->x - v.hborder;
            // With w 320, hborder 100, v.x 0 and the instance at 250, only 70 remain on the right,
            // so v.x becomes 250 + 100 - 320 = 30.
            if (v.x + v.w - f->x < v.hborder) v.x = f->x + v.hborder - v.w;
            if (f->y - v.y < v.vborder) v.y = f->y - v.vborder;
            if (v.y + v.h - f->y < v.vborder) v.y = f->y + v.vborder - v.h;
        }
        // The inner max keeps the upper bound from falling below 0, which std::clamp does not
        // allow; a room narrower than the view leaves it at 0.
        v.x = std::clamp(v.x, 0.0, std::max(0.0, current_.width - v.w));
        v.y = std::clamp(v.y, 0.0, std::max(0.0, current_.height - v.h));
    }
}

}  // namespace gd
