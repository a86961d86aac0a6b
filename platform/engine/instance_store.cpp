/*
 * Owns the game's instances and answers searches over them by id, kind and place. One list holds
 * the owning pointers, while the id map, the per-kind lists and the grids hold raw pointers into
 * it. Creation enters an instance in these indexes before its create handler runs. Death is just a
 * flag that searches test, so pointers stay usable until collectGarbage clears the indexes and
 * then frees the objects. Suspension is a second flag, with a count per kind that lets a search
 * for suspended instances skip kinds that have none.
 */
#include "instance_store.h"

#include <algorithm>
#include <cstdlib>

#include "game.h"

namespace gd {

// ---- instances -----------------------------------------------------------------

// Instances may reach the game in their destructors; free them while the lists stand.
InstanceStore::~InstanceStore() { instances_.clear(); }

// The caller picks the id; a repeated one makes the map point at the newer instance. The sequence
// number, not the id, records creation order, since placed instances bring ids of their own.
Instance* InstanceStore::spawn(const Kind& k, double x, double y, int id, bool runCreate, bool still) {
    std::unique_ptr<Instance> inst = k.factory();
    Instance* p = inst.get();
    p->game_ = &game_;
    p->kind_ = &k;
    p->id_ = id;
    p->seq_ = nextSeq_++;
    p->bornFrame_ = game_.frame() + 1;
    p->x = p->xstart = p->xprevious = x;
    p->y = p->ystart = p->yprevious = y;
    instances_.push_back(std::move(inst));
    byId_[id] = p;
    ++version_;
    KindInstances& ix = byKind_[k.slot];
    ix.all.push_back(p);
    p->still_ = still || k.still;
    // An instance goes into either the grid or the moving list, never both, so a collision query
    // has to look in the two of them.
    if (p->still_) {
        if (ix.grid.empty()) gridSlots_.push_back(k.slot);
        ix.grid.add(p, p->seq_);
    } else {
        ix.moving.push_back(p);
    }
    // Runs last, so the handler can already find its own instance by id, kind or collision.
    // Handlers may spawn more and make the owning list reallocate; p still holds, because it
    // points at the object and not into the list.
    if (runCreate) p->onCreate();
    return p;
}

Instance* InstanceStore::create(std::string_view kindName, double x, double y) {
    const Kind* k = game_.kind(kindName);
    if (!k) {
        game_.debug("create: unknown object kind " + std::string(kindName));
        return nullptr;
    }
    Instance* inst = spawn(*k, x, y, nextId_++, true);
    game_.rooms().followCreated(*inst);
    return inst;
}

Instance* InstanceStore::createByNumber(int number, double x, double y) {
    const Kind* k = game_.kindByNumber(number);
    if (!k) {
        game_.debug("create: unknown object number " + std::to_string(number));
        return nullptr;
    }
    Instance* inst = spawn(*k, x, y, nextId_++, true);
    game_.rooms().followCreated(*inst);
    return inst;
}

Instance* InstanceStore::find(int id) const {
    Instance* i = findAny(id);
    return i && i->active_ ? i : nullptr;
}

// Destroyed instances stay in the map until the next collection, hence the test of alive_ as well
// as of the key.
Instance* InstanceStore::findAny(int id) const {
    auto it = byId_.find(id);
    return it != byId_.end() && it->second->alive_ ? it->second : nullptr;
}

// Returns a copy of the pointers, so callers can run handlers that create or destroy instances
// while they walk it.
std::vector<Instance*> InstanceStore::all(std::string_view kindName) const {
    std::vector<Instance*> out;
    const Kind* k = game_.kind(kindName);
    if (!k) return out;
    for (const Kind* d : k->descendants) {
        for (Instance* i : byKind_[d->slot].all)
            if (i->alive_ && i->active_) out.push_back(i);
    }
    // Each kind's list is already in creation order, so sorting is needed only when several are
    // joined: 0, 3 from the parent and 1 from a derived kind arrive as 0, 3, 1 and leave as 0, 1,
    // 3.
    if (k->descendants.size() > 1)
        std::sort(out.begin(), out.end(), [](Instance* a, Instance* b) { return a->seq_ < b->seq_; });
    return out;
}

Instance* InstanceStore::first(std::string_view kindName) const {
    const Kind* k = game_.kind(kindName);
    if (!k) return nullptr;
    Instance* best = nullptr;
    for (const Kind* d : k->descendants) {
        for (Instance* i : byKind_[d->slot].all)
            if (i->alive_ && i->active_) {
                // The first usable entry is the oldest of its kind, so the inner loop stops there
                // and just these candidates are compared across kinds.
                if (!best || i->seq_ < best->seq_) best = i;
                break;
            }
    }
    return best;
}

int InstanceStore::count(std::string_view kindName) const {
    const Kind* k = game_.kind(kindName);
    if (!k) return 0;
    int n = 0;
    for (const Kind* d : k->descendants) {
        for (Instance* i : byKind_[d->slot].all) n += i->alive_ && i->active_;
    }
    return n;
}

void InstanceStore::destroyAll(std::string_view kindName) {
    // Works on a snapshot: instances that handlers create meanwhile are not in it and survive.
    for (Instance* i : all(kindName)) i->destroy();
}

int InstanceStore::activeCount() const {
    int n = 0;
    for (const auto& i : instances_) n += i->alive_ && i->active_;
    return n;
}

int InstanceStore::instanceCount() const {
    int n = 0;
    for (const auto& i : instances_) n += i->alive_;
    return n;
}

void InstanceStore::applySettings(Instance& inst, const std::vector<std::pair<std::string, Value>>& settings) {
    for (const auto& [name, value] : settings) {
        std::string field = name;
        int index = -1;
        // For "text[1]" b is 4, the field becomes "text", and atoi reads "1]" up to the bracket,
        // giving 1. A name without brackets keeps index -1, which marks a plain field.
        if (size_t b = name.find('['); b != std::string::npos && name.back() == ']') {
            field = name.substr(0, b);
            index = std::atoi(name.c_str() + b + 1);
        }
        // Tested before each setting, so the rest are dropped once the instance is gone.
        if (!inst.alive()) return;
        inst.set(field, value, index);
    }
}

void InstanceStore::perform(Instance* inst, int userEvent) {
    if (!inst || !inst->alive_ || !inst->active_ || userEvent < 0 || userEvent > 15) return;
    inst->onUser(userEvent);
}

void InstanceStore::performAll(std::string_view kindName, int userEvent) {
    // An earlier handler may destroy or suspend a later entry of the snapshot; perform tests both
    // flags again for each one.
    for (Instance* i : all(kindName)) perform(i, userEvent);
}

void InstanceStore::collectGarbage() {
    markGridsUnchecked();  // every phase ends here
    if (!garbage_) return;
    garbage_ = false;
    ++version_;
    auto gone = [](Instance* i) { return !i->alive_; };
    // The indexes are purged before the owning list, because these passes read alive_ through raw
    // pointers that would dangle once the objects were freed. remove_if keeps the survivors'
    // order, on which first and the collision search rely.
    for (KindInstances& ix : byKind_) {
        ix.all.erase(std::remove_if(ix.all.begin(), ix.all.end(), gone), ix.all.end());
        ix.moving.erase(std::remove_if(ix.moving.begin(), ix.moving.end(), gone), ix.moving.end());
        // Clearing alive_, as freeNonPersistent does, leaves this count untouched. With 3
        // suspended and one of them gone it still says 3 until this recount makes it 2.
        ix.suspended = static_cast<int>(std::count_if(ix.all.begin(), ix.all.end(), [](Instance* i) { return !i->active_; }));
    }
    for (int slot : gridSlots_) byKind_[slot].grid.removeGone();
    for (auto it = byId_.begin(); it != byId_.end();)
        it = it->second->alive_ ? std::next(it) : byId_.erase(it);
    instances_.erase(std::remove_if(instances_.begin(), instances_.end(), [](const auto& i) { return !i->alive_; }),
                     instances_.end());
}

void InstanceStore::freeAll() {
    for (const auto& i : instances_) i->alive_ = false;
    // Without the flag collectGarbage would return early and free nothing.
    garbage_ = true;
    collectGarbage();
}

void InstanceStore::freeNonPersistent() {
    for (const auto& i : instances_)
        if (i->alive_ && !i->persistent) {
            i->alive_ = false;
            garbage_ = true;
        }
    collectGarbage();
}

// ---- suspension ------------------------------------------------------------------

namespace {
bool touchesRegion(const Instance& i, const Rect& r) {
    // An instance without a mask is judged by its position alone.
    if (i.hasMask()) return i.bbox().overlaps(r);
    return r.contains(i.x, i.y);
}
}  // namespace

// With inside true the instances touching the rectangle are suspended, with false those that don't
// touch it. The version rises even if no instance changes state.
void InstanceStore::deactivateRegion(double l, double t, double w, double h, bool inside, const Instance* spare) {
    ++version_;
    Rect r{l, t, l + w, t + h};
    for (const auto& i : instances_) {
        if (!i->alive_ || i.get() == spare) continue;
        if (touchesRegion(*i, r) == inside) setActive(*i, false);
    }
}

void InstanceStore::activateRegion(double l, double t, double w, double h, bool inside) {
    ++version_;
    Rect r{l, t, l + w, t + h};
    for (const auto& i : instances_)
        if (i->alive_ && !i->active_ && touchesRegion(*i, r) == inside) setActive(*i, true);
}

void InstanceStore::deactivateKind(std::string_view kindName) {
    ++version_;
    const Kind* k = game_.kind(kindName);
    if (!k) return;
    for (const auto& i : instances_)
        if (i->alive_ && i->kind_->isA(*k)) setActive(*i, false);
}

void InstanceStore::activateKind(std::string_view kindName) {
    ++version_;
    const Kind* k = game_.kind(kindName);
    if (!k) return;
    for (const auto& i : instances_)
        if (i->alive_ && i->kind_->isA(*k)) setActive(*i, true);
}

// Null is accepted and suspends nothing.
void InstanceStore::deactivateInstance(Instance* i) {
    ++version_;
    if (i) setActive(*i, false);
}

void InstanceStore::activateInstance(int id) {
    ++version_;
    // Uses findAny because find hides suspended instances, the very ones to be woken.
    if (Instance* i = findAny(id)) setActive(*i, true);
}

void InstanceStore::deactivateAllExcept(const std::vector<std::string>& keep, const Instance* spare) {
    ++version_;
    std::vector<const Kind*> keepKinds;
    // Unknown names are skipped. If no kind is left to keep, everything but spare is suspended.
    for (const auto& n : keep)
        if (const Kind* k = game_.kind(n)) keepKinds.push_back(k);
    for (const auto& i : instances_) {
        if (!i->alive_ || i.get() == spare) continue;
        bool kept = std::any_of(keepKinds.begin(), keepKinds.end(), [&](const Kind* k) { return i->kind_->isA(*k); });
        if (!kept) setActive(*i, false);
    }
}

void InstanceStore::activateAll() {
    ++version_;
    for (const auto& i : instances_)
        if (i->alive_) setActive(*i, true);
}

void InstanceStore::setActive(Instance& i, bool on) {
    // Repeating a state must not count twice, or the kind's suspended total would drift.
    if (i.active_ == on) return;
    i.active_ = on;
    if (i.alive_) byKind_[i.kind_->slot].suspended += on ? -1 : 1;
}

std::vector<Instance*> InstanceStore::suspended(const Kind& k) const {
    std::vector<Instance*> out;
    for (const Kind* d : k.descendants) {
        const KindInstances& ix = byKind_[d->slot];
        // The count can be too high between a death and the next collection, so the loop below
        // still tests each instance.
        if (ix.suspended <= 0) continue;
        for (Instance* i : ix.all)
            if (i->alive_ && !i->active_) out.push_back(i);
    }
    return out;
}

// ---- collisions --------------------------------------------------------------------

// test(instance) decides once the boxes meet area; most masks are boxes, so the box is
// worked out once per candidate and the polygon path is taken only when a mask is one.
template <class F>
Instance* InstanceStore::queryKind(std::string_view kindName, const Rect& area, const Instance* notMe, F&& test) const {
    const Kind* k = game_.kind(kindName);
    if (!k) return nullptr;
    // Kinds are searched one after another and the first with a hit wins, even if a later kind
    // holds an older instance.
    for (const Kind* d : k->descendants) {
        KindInstances& ix = byKind_[d->slot];
        Instance* best = nullptr;
        Rect box;
        for (Instance* i : ix.moving)
            if (i->alive_ && i->active_ && i != notMe && i->maskBox(box) && box.overlaps(area) && test(*i)) {
                best = i;
                break;
            }
        if (!ix.grid.empty()) {
            // The moving list is in creation order, so its first hit is its oldest, but a still
            // instance may be older yet. After a moving hit with sequence 7, a still one at 9 is
            // skipped untested, while one at 4 that passes takes over and lowers the bar to 4.
            long long bestSeq = best ? best->seq_ : 0;
            ix.grid.visit(area, [&](Instance* i, long long seq) {
                if (best && seq >= bestSeq) return;
                if (i->alive_ && i->active_ && i != notMe && i->maskBox(box) && box.overlaps(area) && test(*i)) {
                    best = i;
                    bestSeq = seq;
                }
            });
        }
        if (best) return best;
    }
    return nullptr;
}

Instance* InstanceStore::collisionPoint(double x, double y, std::string_view kindName, const Instance* notMe) const {
    // A point is searched as a rectangle of no size; for a box mask the overlap already settles
    // it, and only polygons need the exact test.
    return queryKind(kindName, Rect{x, y, x, y}, notMe, [&](const Instance& i) {
        return !i.polygonMask() || collide::point(i, x, y);
    });
}

Instance* InstanceStore::collisionRect(double l, double t, double r, double b, std::string_view kindName,
                                       const Instance* notMe) const {
    // Corners may come in either order: l 50 and r 10 give a box from 10 to 50.
    Rect box{std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
    return queryKind(kindName, box, notMe, [&](const Instance& i) {
        return !i.polygonMask() || collide::rect(i, box);
    });
}

Instance* InstanceStore::meetingAt(const Instance& self, double x, double y, std::string_view kindName) const {
    if (!self.hasMask()) return nullptr;
    Rect area;
    // When this succeeds, area serves as the mask's own box, so two box masks that passed the
    // overlap test in queryKind need no further check.
    if (self.reachBox(x, y, area)) {
        bool poly = self.polygonMask();
        return queryKind(kindName, area, &self, [&](const Instance& i) {
            return (!poly && !i.polygonMask()) || collide::instances(self, x, y, i);
        });
    }
    // A mask turned since it was last worked out is turned only when something is near.
    return queryKind(kindName, area, &self, [&](const Instance& i) {
        // Here overlapping area doesn't settle the matter: the real box at x, y is worked out per
        // candidate and compared again before box masks count as meeting.
        Rect own = self.bboxAt(x, y), other;
        if (!i.maskBox(other) || !own.overlaps(other)) return false;
        return (!self.polygonMask() && !i.polygonMask()) || collide::instances(self, x, y, i);
    });
}

// Still instances that moved after all are found again from the next phase on.
void InstanceStore::markGridsUnchecked() {
    for (int slot : gridSlots_) byKind_[slot].grid.markUnchecked();
}

}  // namespace gd
