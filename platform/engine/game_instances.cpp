// Instances: creation, lookup by id and kind, custom events, the deferred free,
// suspension, and the collision queries (the geometry is in collision.cpp).
#include "game.h"

#include <algorithm>
#include <cstdlib>

namespace gd {

// ---- instances -----------------------------------------------------------------

Instance* Game::spawn(const Kind& k, double x, double y, int id, bool runCreate, bool still) {
    std::unique_ptr<Instance> inst = k.factory();
    // Kept before the move into instances_ below. The vector moves only the owning pointers when
    // it grows, so this address stays good until collectGarbage frees the instance.
    Instance* p = inst.get();
    p->game_ = this;
    p->kind_ = &k;
    p->id_ = id;
    // Rises with each spawn and so records creation order, which all() and first() rely on.
    p->seq_ = nextSeq_++;
    p->bornFrame_ = frame_ + 1;
    p->x = p->xstart = p->xprevious = x;
    p->y = p->ystart = p->yprevious = y;
    // instances_ is the sole owner; the id map, the kind lists and the grid hold raw pointers that
    // must be dropped before the owner is.
    instances_.push_back(std::move(inst));
    byId_[id] = p;
    ++orderVersion_;
    // Filed under its exact kind only. Lookups by a parent kind reach it by walking that kind's
    // descendants.
    KindInstances& ix = byKind_[k.slot];
    ix.all.push_back(p);
    p->still_ = still || k.still;
    if (p->still_) {
        // The slot must be noted before add(), since afterwards the grid is no longer empty.
        // collectGarbage and markGridsUnchecked visit only the slots listed here.
        if (ix.grid.empty()) gridSlots_.push_back(k.slot);
        ix.grid.add(p);
    } else {
        ix.moving.push_back(p);
    }
    // Runs last, so the create event already finds the instance by id and by kind, and may spawn
    // others itself.
    if (runCreate) p->onCreate();
    return p;
}

Instance* Game::create(std::string_view kindName, double x, double y) {
    const Kind* k = kind(kindName);
    // An unknown kind is logged and returns null before an id is taken from nextId_.
    if (!k) {
        debug("create: unknown object kind " + std::string(kindName));
        return nullptr;
    }
    return spawn(*k, x, y, nextId_++, true);
}

Instance* Game::createByNumber(int number, double x, double y) {
    const Kind* k = kindByNumber(number);
    if (!k) {
        debug("create: unknown object number " + std::to_string(number));
        return nullptr;
    }
    return spawn(*k, x, y, nextId_++, true);
}

// Sees active instances only; use findAny to reach a suspended one.
Instance* Game::find(int id) const {
    Instance* i = findAny(id);
    return i && i->active_ ? i : nullptr;
}

Instance* Game::findAny(int id) const {
    auto it = byId_.find(id);
    // Dead instances remain in the map until collectGarbage, hence the alive_ test.
    return it != byId_.end() && it->second->alive_ ? it->second : nullptr;
}

// Returns a snapshot, so callers may create or destroy instances while looping over it. The
// pointers last only until collectGarbage frees the dead.
std::vector<Instance*> Game::all(std::string_view kindName) const {
    std::vector<Instance*> out;
    const Kind* k = kind(kindName);
    if (!k) return out;
    // The descendants list has to contain k itself, as its own instances are reached in no other
    // way here.
    for (const Kind* d : k->descendants) {
        for (Instance* i : byKind_[d->slot].all)
            if (i->alive_ && i->active_) out.push_back(i);
    }
    // Each kind's list is already in creation order, but joined lists are not: 1, 4 from one kind
    // and 2 from another come out as 1, 4, 2 until sorted. A single list needs no sort.
    if (k->descendants.size() > 1)
        std::sort(out.begin(), out.end(), [](Instance* a, Instance* b) { return a->seq_ < b->seq_; });
    return out;
}

Instance* Game::first(std::string_view kindName) const {
    const Kind* k = kind(kindName);
    if (!k) return nullptr;
    Instance* best = nullptr;
    for (const Kind* d : k->descendants) {
        for (Instance* i : byKind_[d->slot].all)
            if (i->alive_ && i->active_) {
                if (!best || i->seq_ < best->seq_) best = i;
                // The first live, active entry is the oldest of its kind, so the rest of this list
                // cannot win.
                break;
            }
    }
    return best;
}

int Game::count(std::string_view kindName) const {
    const Kind* k = kind(kindName);
    if (!k) return 0;
    int n = 0;
    for (const Kind* d : k->descendants) {
        for (Instance* i : byKind_[d->slot].all) n += i->alive_ && i->active_;
    }
    return n;
}

void Game::destroyAll(std::string_view kindName) {
    // Works on the snapshot from all(): suspended instances are left alone, and any spawned during
    // the loop are not visited.
    for (Instance* i : all(kindName)) i->destroy();
}

// Leaves out suspended instances, which instanceCount includes.
int Game::activeCount() const {
    int n = 0;
    for (const auto& i : instances_) n += i->alive_ && i->active_;
    return n;
}

int Game::instanceCount() const {
    int n = 0;
    for (const auto& i : instances_) n += i->alive_;
    return n;
}

void Game::applySettings(Instance& inst, const std::vector<std::pair<std::string, Value>>& settings) {
    for (const auto& [name, value] : settings) {
        std::string field = name;
        int index = -1;
        // A name such as "speed[3]" splits into field "speed" and index 3. Without both a '[' and
        // a closing ']' at the end, the whole name is the field and the index stays -1.
        if (size_t b = name.find('['); b != std::string::npos && name.back() == ']') {
            field = name.substr(0, b);
            // atoi stops at the ']' by itself, and gives 0 when no digits follow the '['.
            index = std::atoi(name.c_str() + b + 1);
        }
        // Asked again before each setting, because applying the previous one may have ended the
        // instance.
        if (!inst.alive()) return;
        inst.set(field, value, index);
    }
}

void Game::perform(Instance* inst, int userEvent) {
    // User events run from 0 to 15; other numbers, and dead or suspended instances, are silently
    // ignored.
    if (!inst || !inst->alive_ || !inst->active_ || userEvent < 0 || userEvent > 15) return;
    inst->onUser(userEvent);
}

void Game::performAll(std::string_view kindName, int userEvent) {
    // perform tests each instance again, so one that an earlier handler destroyed or suspended is
    // skipped.
    for (Instance* i : all(kindName)) perform(i, userEvent);
}

void Game::collectGarbage() {
    // Stands above the early return because it is needed even when nothing died.
    markGridsUnchecked();  // every phase ends here
    if (!garbage_) return;
    garbage_ = false;
    ++orderVersion_;
    auto gone = [](Instance* i) { return !i->alive_; };
    for (KindInstances& ix : byKind_) {
        // remove_if keeps the survivors in order, which preserves the creation order that first()
        // and all() depend on.
        ix.all.erase(std::remove_if(ix.all.begin(), ix.all.end(), gone), ix.all.end());
        ix.moving.erase(std::remove_if(ix.moving.begin(), ix.moving.end(), gone), ix.moving.end());
    }
    for (int slot : gridSlots_) byKind_[slot].grid.removeGone();
    // erase returns the next valid iterator; stepping on from an erased one would be undefined.
    for (auto it = byId_.begin(); it != byId_.end();)
        it = it->second->alive_ ? std::next(it) : byId_.erase(it);
    // The owners go last: the passes above read alive_ through raw pointers, which this step
    // leaves dangling.
    instances_.erase(std::remove_if(instances_.begin(), instances_.end(), [](const auto& i) { return !i->alive_; }),
                     instances_.end());
}

// ---- suspension ------------------------------------------------------------------

namespace {
// An instance with a mask counts as soon as its box overlaps the region; one without is judged by
// its position alone.
bool touchesRegion(const Instance& i, const Rect& r) {
    if (i.hasMask()) return i.bbox().overlaps(r);
    return r.contains(i.x, i.y);
}
}  // namespace

// With inside true this suspends what touches the region, with false everything else. The spare
// instance and those already suspended keep their state.
void Game::deactivateRegion(double l, double t, double w, double h, bool inside, const Instance* spare) {
    ++orderVersion_;
    // Callers give a size while Rect takes edges: l 100 and w 50 span 100 to 150.
    Rect r{l, t, l + w, t + h};
    for (const auto& i : instances_) {
        if (!i->alive_ || i.get() == spare) continue;
        if (touchesRegion(*i, r) == inside) i->active_ = false;
    }
}

void Game::activateRegion(double l, double t, double w, double h, bool inside) {
    ++orderVersion_;
    Rect r{l, t, l + w, t + h};
    for (const auto& i : instances_)
        if (i->alive_ && !i->active_ && touchesRegion(*i, r) == inside) i->active_ = true;
}

void Game::deactivateKind(std::string_view kindName) {
    ++orderVersion_;
    const Kind* k = kind(kindName);
    if (!k) return;
    // isA matches descendants too, so suspending a parent kind suspends its children.
    for (const auto& i : instances_)
        if (i->alive_ && i->kind_->isA(*k)) i->active_ = false;
}

void Game::activateKind(std::string_view kindName) {
    ++orderVersion_;
    const Kind* k = kind(kindName);
    if (!k) return;
    for (const auto& i : instances_)
        if (i->alive_ && i->kind_->isA(*k)) i->active_ = true;
}

void Game::deactivateInstance(Instance* i) {
    ++orderVersion_;
    if (i) i->active_ = false;
}

void Game::activateInstance(int id) {
    ++orderVersion_;
    // Needs findAny, since find returns null for precisely the suspended instances this is meant
    // to wake.
    if (Instance* i = findAny(id)) i->active_ = true;
}

void Game::deactivateAllExcept(const std::vector<std::string>& keep, const Instance* spare) {
    ++orderVersion_;
    std::vector<const Kind*> keepKinds;
    for (const auto& n : keep)
        if (const Kind* k = kind(n)) keepKinds.push_back(k);
    for (const auto& i : instances_) {
        if (!i->alive_ || i.get() == spare) continue;
        bool kept = std::any_of(keepKinds.begin(), keepKinds.end(), [&](const Kind* k) { return i->kind_->isA(*k); });
        if (!kept) i->active_ = false;
    }
}

void Game::activateAll() {
    ++orderVersion_;
    for (const auto& i : instances_)
        if (i->alive_) i->active_ = true;
}

// ---- collisions --------------------------------------------------------------------

Instance* Game::collisionPoint(double x, double y, std::string_view kindName, const Instance* notMe) const {
    // A point is searched as a box of zero size, with the exact mask test passed along.
    return queryKind(kindName, Rect{x, y, x, y}, notMe, [&](const Instance& i) { return collide::point(i, x, y); });
}

Instance* Game::collisionRect(double l, double t, double r, double b, std::string_view kindName,
                              const Instance* notMe) const {
    // Corners may come in any order: l 50 and r 10 become 10 to 50.
    Rect box{std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
    return queryKind(kindName, box, notMe, [&](const Instance& i) { return collide::rect(i, box); });
}

Instance* Game::meetingAt(const Instance& self, double x, double y, std::string_view kindName) const {
    // Without a mask there is nothing to collide with.
    if (!self.hasMask()) return nullptr;
    // Tests self as if it stood at x, y without moving it. Self is also passed as the instance to
    // leave out, so it does not meet itself where it stands.
    Rect box = self.bboxAt(x, y);
    return queryKind(kindName, box, &self, [&](const Instance& i) { return collide::instances(self, x, y, i); });
}

// Still instances that moved after all are found again from the next phase on.
void Game::markGridsUnchecked() {
    for (int slot : gridSlots_) byKind_[slot].grid.markUnchecked();
}

}  // namespace gd
