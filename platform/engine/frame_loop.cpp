/*
 * Runs a game frame by frame: step() sends each phase's handlers to the instances, moves and
 * animates them, then collects the draw commands that runFrame() hands to the backend. The phases
 * share one cached list of instances, rebuilt when the frame number or the store's version
 * changes, while drawing keeps a list of its own sorted by depth. Both lists hold bare pointers,
 * so handlers may destroy or suspend instances during a walk, each walk checks their state again,
 * and garbage is collected between walks. Requests to restart, end or change room are just noted
 * until the frame is finished.
 */
#include "frame_loop.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "game.h"

namespace gd {

void FrameLoop::start() {
    if (started_) return;
    // Set before the room is entered, so a start() reached from there does nothing.
    started_ = true;
    game_.linkKinds();
    game_.rooms().enter(game_.rooms().first());
}

// Most kinds have priority 0 and go straight to the middle list without sorting. Instances created
// as A(0), B(5), C(-1), D(0) come out as C, A, D, B.
std::vector<Instance*> FrameLoop::collectOrder(bool includeNew) const {
    const InstanceStore& store = game_.instanceStore();
    std::vector<Instance*> out, early, late;  // early, late: the few kinds with a priority
    out.reserve(store.list().size());
    for (const auto& i : store.list()) {
        if (!i->alive_ || !i->active_) continue;
        if (!includeNew && i->bornFrame_ > frame_) continue;
        const int p = i->kind_->priority;
        (p < 0 ? early : p > 0 ? late : out).push_back(i.get());
    }
    if (early.empty() && late.empty()) return out;
    // As a stable sort by priority would order them, sorting only the few.
    auto byPriority = [](Instance* a, Instance* b) { return a->kind_->priority < b->kind_->priority; };
    std::stable_sort(early.begin(), early.end(), byPriority);
    std::stable_sort(late.begin(), late.end(), byPriority);
    early.insert(early.end(), out.begin(), out.end());
    early.insert(early.end(), late.begin(), late.end());
    return early;
}

// Returns a copy, so a caller may create or free instances while walking it. A stale cache is not
// refreshed here; the order is gathered afresh instead.
std::vector<Instance*> FrameLoop::updateOrder(bool includeNew) const {
    if (!includeNew && orderFrame_ == frame_ && orderStamp_ == game_.instanceStore().version()) return orderCache_;
    return collectOrder(includeNew);
}

const std::vector<Instance*>& FrameLoop::phaseOrder() {
    long long version = game_.instanceStore().version();
    // The frame number counts as well as the version: a new frame can admit instances by their
    // bornFrame_ although the store has not changed.
    if (orderFrame_ != frame_ || orderStamp_ != version) {
        orderCache_ = collectOrder(false);
        orderFrame_ = frame_;
        orderStamp_ = version;
    }
    return orderCache_;
}


// The state is checked at each call because an earlier handler of the same phase may have
// destroyed or suspended the instance. Collection waits until the walk is over, as the list still
// points at the dead ones.
template <void (Instance::*Handler)()> void FrameLoop::runPhase() {
    for (Instance* i : phaseOrder())
        if (i->alive_ && i->active_) (i->*Handler)();
    game_.instanceStore().collectGarbage();
}

// Every timer of an instance counts down first, then the due ones fire in order 0..11,
// so a timer armed by another's handler counts its full length from the next frame.
void FrameLoop::runTimers() {
    for (Instance* i : phaseOrder()) {
        if (!i->alive_ || !i->active_) continue;
        int armed = -1;  // the sign bit stays set while every timer is off (-1 or below)
        // A single timer at 0 or more clears the sign bit: -1 & 5 is 5, while -1 & -1 stays -1.
        // Idle instances are thus skipped without looking at each timer.
        for (int a : i->alarm) armed &= a;
        if (armed < 0) continue;
        unsigned due = 0;
        for (int n = 0; n < kAlarms; ++n) {
            // An alarm of 3 goes to 2, then 1, and fires on the third frame as it reaches 0. It
            // rests at 0 until the second loop, which is how that loop tells whether a handler has
            // changed it.
            int& a = i->alarm[n];
            if (a < 0) continue;
            if (a == 0) a = -1;  // set to 0 by hand: stops without firing
            else if (--a == 0) due |= 1u << n;
        }
        for (int n = 0; due && n < kAlarms; ++n) {
            if (!(due & (1u << n))) continue;
            due &= ~(1u << n);
            if (!i->alive_) break;
            if (!i->active_) {  // suspended by an earlier handler: the rest fire once it wakes
                // Bit n was cleared just above, so it is named separately. Setting these timers to
                // 1 makes them due at the first countdown after waking.
                for (int m = n; m < kAlarms; ++m)
                    if ((due & (1u << m) || m == n) && i->alarm[m] == 0) i->alarm[m] = 1;
                break;
            }
            if (i->alarm[n] != 0) continue;  // an earlier handler re-armed or stopped it
            // Switched off before the handler runs, so a handler that arms the same timer again
            // keeps its new value.
            i->alarm[n] = -1;
            i->onAlarm(n);
        }
    }
    game_.instanceStore().collectGarbage();
}

// An instance on a path is placed by the path alone; its speed, friction and gravity are left out
// until the path is gone. A path that is unknown, has fewer than two points or has no length is
// dropped without a path-end event.
void FrameLoop::runMotion() {
    constexpr double kPi = 3.14159265358979323846;
    for (Instance* i : phaseOrder()) {
        if (!i->path_index.empty()) {
            const PathDef* p = game_.path(i->path_index);
            if (!p || p->points.size() < 2) {
                i->path_index.clear();
                continue;
            }
            // Walk path_speed pixels along the polyline.
            double total = 0;
            std::vector<double> seg;
            size_t n = p->points.size();
            // A closed path has one more segment, from the last point back to the first, which the
            // modulo below reaches.
            size_t segs = p->closed ? n : n - 1;
            for (size_t s = 0; s < segs; ++s) {
                auto a = p->points[s], b = p->points[(s + 1) % n];
                seg.push_back(std::hypot(b.first - a.first, b.second - a.second));
                total += seg.back();
            }
            if (total <= 0) {
                i->path_index.clear();
                continue;
            }
            // The position is a fraction of the whole length, so 5 pixels on a 200 pixel path add
            // 0.025.
            i->path_position += i->path_speed / total;
            bool ended = false;
            if (i->path_position >= 1 || i->path_position <= 0) {
                ended = true;
                // Wraps in both directions: 1.02 becomes 0.02, and -0.02 becomes 0.98.
                if (i->path_endaction == 1) i->path_position = std::fmod(i->path_position + 1, 1.0);
                else if (i->path_endaction == 2) {
                    i->path_speed = -i->path_speed;
                    i->path_position = std::clamp(i->path_position, 0.0, 1.0);
                } else i->path_position = std::clamp(i->path_position, 0.0, 1.0);
            }
            // Turns the fraction into a distance and uses up whole segments. With segments of 30
            // and 50 and a position of 0.5, d is 40, which leaves 10 in the second segment, so f
            // is 0.2.
            double d = i->path_position * total;
            size_t s = 0;
            while (s + 1 < seg.size() && d > seg[s]) d -= seg[s++];
            auto a = p->points[s], b = p->points[(s + 1) % n];
            double f = seg[s] > 0 ? std::clamp(d / seg[s], 0.0, 1.0) : 0;
            i->x = a.first + (b.first - a.first) * f + i->path_xoff;
            i->y = a.second + (b.second - a.second) * f + i->path_yoff;
            if (ended) {
                // Cleared before the event, so a handler may put the instance on a new path.
                if (i->path_endaction == 0) i->path_index.clear();
                i->onPathEnd();
            }
            continue;
        }
        if (i->friction != 0) {
            double s = i->speed();
            if (s > 0) {
                // Both components are scaled alike to keep the direction. With speed() at 5 and
                // friction 1 the factor is 0.8; friction above the speed stops the instance
                // instead of reversing it.
                double ns = std::max(0.0, s - i->friction);
                i->hspeed *= ns / s;
                i->vspeed *= ns / s;
            }
        }
        if (i->gravity != 0) {
            i->hspeed += std::cos(i->gravity_direction * kPi / 180) * i->gravity;
            // Subtracted because y grows downwards: at 270 degrees the sine is -1, so vspeed rises
            // and the instance falls.
            i->vspeed -= std::sin(i->gravity_direction * kPi / 180) * i->gravity;
        }
        i->x += i->hspeed;
        i->y += i->vspeed;
    }
    game_.instanceStore().collectGarbage();
}

// Contacts declared by a kind come first, then those of its ancestors. The test uses the
// instance's position at that moment, so a handler that moves it changes which later contacts are
// found.
void FrameLoop::runContacts() {
    for (Instance* i : phaseOrder()) {
        for (const Kind* k = i->kind_; k; k = k->parent) {
            for (const std::string& other : k->contacts) {
                if (!i->alive_ || !i->active_) break;
                for (Instance* o : game_.instanceStore().all(other))
                    if (o != i && i->alive_ && i->active_ && o->alive_ && i->hasMask() && o->hasMask() &&
                        collide::instances(*i, i->x, i->y, *o))
                        i->onCollision(*o);
            }
        }
    }
    game_.instanceStore().collectGarbage();
}

void FrameLoop::runAnimation() {
    for (Instance* i : phaseOrder()) {
        const SpriteInfo* s = i->spriteInfo();
        if (!s) continue;
        i->image_index += i->image_speed;
        double n = s->frames;
        if (i->image_index >= n - 1e-9) {
            // One lap past the end is the usual case, and there the subtraction is exact.
            if (i->image_index >= n && i->image_index < 2 * n) i->image_index -= n;
            else i->image_index = std::fmod(i->image_index, n);
            i->onAnimationEnd();
        } else if (i->image_index < 0) {
            // Running backwards wraps to the end: with 4 frames, -0.25 becomes 3.75.
            i->image_index = std::fmod(i->image_index, n) + n;
            i->onAnimationEnd();
        }
    }
    // Scrolled here once per frame, since drawViews() may draw the layers for two views.
    for (auto& b : game_.rooms().backgrounds()) b.offset += b.hspeed;
    game_.instanceStore().collectGarbage();
}

namespace {
bool shown(const Instance& i) { return i.active() && i.visible; }
}  // namespace

// Larger depth first, creation order among equals; most frames are already in order. A
// draw handler may hide, move or free an instance, so each pass looks again and each draw
// asks shown() at the time.
const std::vector<Instance*>& FrameLoop::drawOrder() {
    const InstanceStore& store = game_.instanceStore();
    if (drawStamp_ != store.version()) {
        drawOrder_.clear();
        for (const auto& i : store.list())
            if (i->alive_) drawOrder_.push_back(i.get());
        drawStamp_ = store.version();
    }
    auto before = [](const Instance* a, const Instance* b) {
        return a->depth != b->depth ? a->depth > b->depth : a->seq_ < b->seq_;
    };
    // Checking is linear and usually enough. Ties are settled by seq_, so the order is total and
    // an unstable sort is fine.
    if (!std::is_sorted(drawOrder_.begin(), drawOrder_.end(), before)) std::sort(drawOrder_.begin(), drawOrder_.end(), before);
    return drawOrder_;
}

// Without an enabled view the pass runs once, as view 0. With both enabled every draw handler runs
// twice in a frame, so game state changed in one would change twice.
void FrameLoop::drawViews() {
    Rooms& rooms = game_.rooms();
    DrawState& draw = game_.draw_;
    const std::vector<TileRect>& tiles = rooms.tiles();
    const std::vector<Instance*>& order = drawOrder();
    bool anyView = rooms.view(0).enabled || rooms.view(1).enabled;
    for (int v = 0; v < 2; ++v) {
        if (anyView && !rooms.view(v).enabled) continue;
        if (!anyView && v == 1) break;
        draw.view = v;
        for (const BackgroundLayer& b : rooms.backgrounds()) {
            if (b.sprite < 0) continue;
            DrawCmd c;
            c.op = DrawOp::Background;
            c.asset = b.sprite;
            c.x = b.offset;
            c.alpha = b.alpha;
            game_.pushDraw(std::move(c));
        }
        for (Instance* i : order)
            if (shown(*i)) i->onDrawBegin();
        // Relies on the tiles being sorted deepest first, like the instances. With tiles at 100
        // and 50 and instances at 50 and 10, both tiles are drawn before the first instance.
        size_t t = 0;  // tiles go among the instances by depth, behind those at their own depth
        for (Instance* i : order) {
            while (t < tiles.size() && tiles[t].depth >= i->depth) game_.drawTiles(tiles[t++]);
            if (shown(*i)) i->onDraw();
        }
        while (t < tiles.size()) game_.drawTiles(tiles[t++]);
        for (Instance* i : order)
            if (shown(*i)) i->onDrawEnd();
    }
    draw.view = -1;
}

// All onDrawGui handlers finish before the first onDrawGuiEnd, so the latter draw on top.
void FrameLoop::drawOverlay() {
    const std::vector<Instance*>& order = drawOrder();
    game_.draw_.view = -1;
    for (Instance* i : order)
        if (shown(*i)) i->onDrawGui();
    for (Instance* i : order)
        if (shown(*i)) i->onDrawGuiEnd();
}

void FrameLoop::deliverSystemEvents() {
    for (int slot : game_.input().discoveredPads) {
        SystemEvent e{"gamepad discovered", slot};
        for (Instance* i : phaseOrder())
            if (i->alive_ && i->active_) i->onSystemEvent(e);
    }
}

void FrameLoop::deliverKeyPresses() {
    // Gathered at the first pressed key, so a frame without presses costs just the scan. It points
    // at the phase cache, which is not refilled while the keys are delivered.
    const std::vector<Instance*>* order = nullptr;  // one list for every key of the frame
    for (int k = 0; k < 256; ++k) {
        if (!game_.input().pressed(k)) continue;
        if (!order) order = &phaseOrder();
        for (Instance* i : *order)
            if (i->alive_ && i->active_) i->onKeyPress(k);
    }
    game_.instanceStore().collectGarbage();
}

void FrameLoop::measureFrameRate() {
    auto now = std::chrono::steady_clock::now();
    frameTimes_.push_back(now);
    while (frameTimes_.size() > kFps + 1) frameTimes_.pop_front();
    if (frameTimes_.size() < 2) return;
    double secs = std::chrono::duration<double>(frameTimes_.back() - frameTimes_.front()).count();
    realFps_ = secs > 0 ? (frameTimes_.size() - 1) / secs : 0;
}

void FrameLoop::deliverMouse() {
    for (int b = 0; b < 3; ++b) {
        if (!game_.input().mousePressed(b)) continue;
        // Read anew for each button, because a handler of the previous one may have changed what
        // the mouse points at.
        double mx = game_.mouseRoomX(), my = game_.mouseRoomY();
        for (Instance* i : phaseOrder())
            if (i->alive_ && i->active_ && i->hasMask() && collide::point(*i, mx, my)) i->onMousePressed(b);
    }
}

void FrameLoop::step() {
    if (!started_) start();
    // Advanced before any phase, which makes the order cached in the last frame stale.
    ++frame_;
    measureFrameRate();
    // Taken before the first handler can move anything. Suspended instances are included.
    for (const auto& i : game_.instanceStore().list()) {
        i->xprevious = i->x;
        i->yprevious = i->y;
    }
    deliverSystemEvents();
    deliverMouse();
    runPhase<&Instance::onBeginStep>();
    runTimers();
    deliverKeyPresses();
    runPhase<&Instance::onStep>();
    runMotion();
    runContacts();
    runPhase<&Instance::onEndStep>();
    runAnimation();
    // Runs after the last movement and before drawing, so the views follow this frame's positions.
    game_.rooms().followViews();
    DrawState& draw = game_.draw_;
    // Emptied just before drawing, so the list stays readable after step() for the backend to
    // present.
    draw.list.clear();
    draw.inPass = true;
    drawViews();
    drawOverlay();
    draw.inPass = false;
    game_.instanceStore().collectGarbage();
    game_.sounds().expire();
    game_.input().endFrame();
    safePoint();
}

// Restarts, the end and room changes happen here, never under a running handler.
void FrameLoop::safePoint() {
    Rooms& rooms = game_.rooms();
    // The flag is dropped before the first room is entered, so a restart asked for during that
    // entry waits for the next safe point. If an end is pending too, the game-end handlers run on
    // the fresh room's instances.
    if (restartPending_) {
        restartPending_ = false;
        game_.instanceStore().freeAll();
        game_.scripts().clearGlobals();
        game_.stopAllSounds();
        rooms.enter(rooms.first());
    }
    if (endPending_) finishGame();
    if (rooms.changePending() && !ended_) rooms.enter(rooms.pending());
}

void FrameLoop::finishGame() {
    if (ended_) return;
    endPending_ = false;
    // Includes instances created this frame. ended_ is set afterwards, so ended() is still false
    // for the handlers.
    for (Instance* i : updateOrder(true)) i->onGameEnd();
    ended_ = true;
}

bool FrameLoop::runFrame() {
    if (ended_) return false;
    Backend* backend = game_.backend();
    // Closing the window skips the step but still runs the game-end handlers. Without a backend
    // the loop neither presents nor waits.
    if (backend && !backend->pollInput(game_)) {  // the window was closed
        finishGame();
        return false;
    }
    step();
    if (backend) {
        // The commands are plain data, so this frame can still be shown although step() may
        // already have entered another room.
        backend->present(game_, game_.drawList());
        backend->waitFrame();
    }
    return !ended_;
}

}  // namespace gd
