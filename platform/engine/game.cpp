#include "game.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <stdexcept>

namespace gd {

namespace {
constexpr int kSoundHandleBase = 1000000;  // above every sound number
constexpr int kPlacedIdBase = 1000000;     // placed ids: base + room * 10000 + index
constexpr size_t kSoundLogCap = 4096;

std::string defaultConfigDir() {
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) return std::string(x) + "/gloamdeep";
    if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.config/gloamdeep";
    return ".";
}
}  // namespace

const char* drawOpName(DrawOp op) {
    switch (op) {
        case DrawOp::Sprite: return "sprite";
        case DrawOp::SpritePart: return "sprite_part";
        case DrawOp::SpriteStretched: return "sprite_stretched";
        case DrawOp::Rect: return "rect";
        case DrawOp::RoundRect: return "roundrect";
        case DrawOp::Line: return "line";
        case DrawOp::Circle: return "circle";
        case DrawOp::Text: return "text";
        case DrawOp::Background: return "background";
        case DrawOp::Clear: return "clear";
        case DrawOp::Tiles: return "tiles";
    }
    return "?";
}

// ---- kinds -------------------------------------------------------------------

bool Kind::isA(const Kind& other) const {
    for (const Kind* k = this; k; k = k->parent)
        if (k == &other) return true;
    return false;
}

const FieldDef* Kind::field(std::string_view n) const {
    for (const Kind* k = this; k; k = k->parent)
        for (const FieldDef& f : k->fields)
            if (f.name == n) return &f;
    return nullptr;
}

std::vector<const FieldDef*> Kind::allFields() const {
    std::vector<const FieldDef*> out;
    for (const Kind* k = this; k; k = k->parent)
        for (const FieldDef& f : k->fields) out.push_back(&f);
    return out;
}

Game::Game(GameConfig cfg, Backend* backend) : cfg_(std::move(cfg)), backend_(backend) {
    if (cfg_.dataDir.empty()) cfg_.dataDir = defaultDataDir();
    if (cfg_.configDir.empty()) cfg_.configDir = defaultConfigDir();
    assets_.load(cfg_.dataDir);
    fonts_.load(assets_.fonts);
    settings_.open(cfg_.configDir + "/settings.ini");
    overlayW_ = cfg_.screenW;
    overlayH_ = cfg_.screenH;
    uint64_t seed = cfg_.fixedSeed ? cfg_.seed
                                   : static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    rng_.seed(seed);
    if (!assets_.fonts.rows().empty()) drawFont_ = assets_.fonts.rows().front().number;
}

Game::~Game() {
    // Instances may reach the game in their destructors; free them first.
    instances_.clear();
}

void Game::registerKind(std::unique_ptr<Kind> k, int number) {
    if (kindByName_.count(k->name)) throw std::runtime_error("object kind registered twice: " + k->name);
    if (number < 0) number = assets_.objects.number(k->name);
    if (number < 0) {
        while (kindByNumber_.count(nextKindNumber_) || assets_.objects.byNumber(nextKindNumber_)) ++nextKindNumber_;
        number = nextKindNumber_++;
    }
    if (kindByNumber_.count(number))
        throw std::runtime_error("object number " + std::to_string(number) + " taken twice: " + k->name);
    k->number = number;
    k->slot = static_cast<int>(kinds_.size());
    byKind_.emplace_back();
    kindByName_[k->name] = k.get();
    kindByNumber_[number] = k.get();
    kindByType_.try_emplace(k->type, k.get());
    kinds_.push_back(std::move(k));
    kindsLinked_ = false;
}

void Game::linkKinds() const {
    if (kindsLinked_) return;
    for (const auto& k : kinds_) {
        k->parent = nullptr;
        k->descendants.clear();
        if (!k->parentName.empty()) {
            auto it = kindByName_.find(k->parentName);
            if (it == kindByName_.end())
                throw std::runtime_error("object kind " + k->name + " has unknown parent " + k->parentName);
            k->parent = it->second;
        }
    }
    for (const auto& k : kinds_)
        for (const Kind* a = k.get(); a; a = a->parent) const_cast<Kind*>(a)->descendants.push_back(k.get());
    kindsLinked_ = true;
}

const Kind* Game::kind(std::string_view name) const {
    linkKinds();
    KindMemo& memo = kindMemo_[(reinterpret_cast<std::uintptr_t>(name.data()) >> 3 ^ name.size()) & 15];
    if (memo.at == name.data() && memo.kind->name == name) return memo.kind;
    auto it = kindByName_.find(name);
    if (it == kindByName_.end()) return nullptr;
    memo = KindMemo{name.data(), it->second};
    return it->second;
}

const Kind* Game::kindByNumber(int number) const {
    linkKinds();
    auto it = kindByNumber_.find(number);
    return it == kindByNumber_.end() ? nullptr : it->second;
}

// ---- instances -----------------------------------------------------------------

Instance* Game::spawn(const Kind& k, double x, double y, int id, bool runCreate, bool still) {
    std::unique_ptr<Instance> inst = k.factory();
    Instance* p = inst.get();
    p->game_ = this;
    p->kind_ = &k;
    p->id_ = id;
    p->seq_ = nextSeq_++;
    p->bornFrame_ = frame_ + 1;
    p->x = p->xstart = p->xprevious = x;
    p->y = p->ystart = p->yprevious = y;
    instances_.push_back(std::move(inst));
    byId_[id] = p;
    KindInstances& ix = byKind_[k.slot];
    ix.all.push_back(p);
    p->still_ = still || k.still;
    if (p->still_) {
        if (ix.grid.empty()) gridSlots_.push_back(k.slot);
        ix.grid.add(p);
    } else {
        ix.moving.push_back(p);
    }
    if (runCreate) p->onCreate();
    return p;
}

Instance* Game::create(std::string_view kindName, double x, double y) {
    const Kind* k = kind(kindName);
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

Instance* Game::find(int id) const {
    Instance* i = findAny(id);
    return i && i->active_ ? i : nullptr;
}

Instance* Game::findAny(int id) const {
    auto it = byId_.find(id);
    return it != byId_.end() && it->second->alive_ ? it->second : nullptr;
}

std::vector<Instance*> Game::all(std::string_view kindName) const {
    std::vector<Instance*> out;
    const Kind* k = kind(kindName);
    if (!k) return out;
    for (const Kind* d : k->descendants) {
        for (Instance* i : byKind_[d->slot].all)
            if (i->alive_ && i->active_) out.push_back(i);
    }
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
    for (Instance* i : all(kindName)) i->destroy();
}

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
        if (size_t b = name.find('['); b != std::string::npos && name.back() == ']') {
            field = name.substr(0, b);
            index = std::atoi(name.c_str() + b + 1);
        }
        if (!inst.alive()) return;
        inst.set(field, value, index);
    }
}

void Game::perform(Instance* inst, int userEvent) {
    if (!inst || !inst->alive_ || !inst->active_ || userEvent < 0 || userEvent > 15) return;
    inst->onUser(userEvent);
}

void Game::performAll(std::string_view kindName, int userEvent) {
    for (Instance* i : all(kindName)) perform(i, userEvent);
}

void Game::collectGarbage() {
    markGridsUnchecked();  // every phase ends here
    if (!garbage_) return;
    garbage_ = false;
    auto gone = [](Instance* i) { return !i->alive_; };
    for (KindInstances& ix : byKind_) {
        ix.all.erase(std::remove_if(ix.all.begin(), ix.all.end(), gone), ix.all.end());
        ix.moving.erase(std::remove_if(ix.moving.begin(), ix.moving.end(), gone), ix.moving.end());
    }
    for (int slot : gridSlots_) byKind_[slot].grid.removeGone();
    for (auto it = byId_.begin(); it != byId_.end();)
        it = it->second->alive_ ? std::next(it) : byId_.erase(it);
    instances_.erase(std::remove_if(instances_.begin(), instances_.end(), [](const auto& i) { return !i->alive_; }),
                     instances_.end());
}

// ---- suspension ------------------------------------------------------------------

namespace {
bool touchesRegion(const Instance& i, const Rect& r) {
    if (i.hasMask()) return i.bbox().overlaps(r);
    return r.contains(i.x, i.y);
}
}  // namespace

void Game::deactivateRegion(double l, double t, double w, double h, bool inside, const Instance* spare) {
    Rect r{l, t, l + w, t + h};
    for (const auto& i : instances_) {
        if (!i->alive_ || i.get() == spare) continue;
        if (touchesRegion(*i, r) == inside) i->active_ = false;
    }
}

void Game::activateRegion(double l, double t, double w, double h, bool inside) {
    Rect r{l, t, l + w, t + h};
    for (const auto& i : instances_)
        if (i->alive_ && !i->active_ && touchesRegion(*i, r) == inside) i->active_ = true;
}

void Game::deactivateKind(std::string_view kindName) {
    const Kind* k = kind(kindName);
    if (!k) return;
    for (const auto& i : instances_)
        if (i->alive_ && i->kind_->isA(*k)) i->active_ = false;
}

void Game::activateKind(std::string_view kindName) {
    const Kind* k = kind(kindName);
    if (!k) return;
    for (const auto& i : instances_)
        if (i->alive_ && i->kind_->isA(*k)) i->active_ = true;
}

void Game::deactivateInstance(Instance* i) {
    if (i) i->active_ = false;
}

void Game::activateInstance(int id) {
    if (Instance* i = findAny(id)) i->active_ = true;
}

void Game::deactivateAllExcept(const std::vector<std::string>& keep, const Instance* spare) {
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
    for (const auto& i : instances_)
        if (i->alive_) i->active_ = true;
}

// ---- collisions --------------------------------------------------------------------

Instance* Game::collisionPoint(double x, double y, std::string_view kindName, const Instance* notMe) const {
    return queryKind(kindName, Rect{x, y, x, y}, notMe, [&](const Instance& i) { return collide::point(i, x, y); });
}

Instance* Game::collisionRect(double l, double t, double r, double b, std::string_view kindName,
                              const Instance* notMe) const {
    Rect box{std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
    return queryKind(kindName, box, notMe, [&](const Instance& i) { return collide::rect(i, box); });
}

Instance* Game::meetingAt(const Instance& self, double x, double y, std::string_view kindName) const {
    if (!self.hasMask()) return nullptr;
    Rect box = self.bboxAt(x, y);
    return queryKind(kindName, box, &self, [&](const Instance& i) { return collide::instances(self, x, y, i); });
}

// Still instances that moved after all are found again from the next phase on.
void Game::markGridsUnchecked() {
    for (int slot : gridSlots_) byKind_[slot].grid.markUnchecked();
}

// ---- rooms ---------------------------------------------------------------------------

RoomDef& Game::defineRoom(int number) {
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
    pendingRoom_ = number;
}

void Game::restart() { restartPending_ = true; }
void Game::end() { endPending_ = true; }

void Game::enterRoom(int number) {
    pendingRoom_ = -1;
    // Room exit for everyone, then everything not persistent goes without its destroy handler.
    for (Instance* i : phaseOrder(true)) i->onRoomEnd();
    for (const auto& i : instances_)
        if (i->alive_ && !i->persistent) {
            i->alive_ = false;
            garbage_ = true;
        }
    collectGarbage();

    auto def = roomDefs_.find(number);
    if (def != roomDefs_.end()) {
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
    std::stable_sort(tiles_.begin(), tiles_.end(), [](const TileRect& a, const TileRect& b) { return a.depth > b.depth; });
    createWalls();

    for (size_t n = 0; n < current_.instances.size(); ++n) {
        const PlacedInstance& pi = current_.instances[n];
        int id = kPlacedIdBase + number * 10000 + static_cast<int>(n);
        if (findAny(id)) continue;  // a persistent placed instance is still here
        const Kind* k = kind(pi.kind);
        if (!k) {
            debug("room " + current_.name + ": unknown object kind " + pi.kind);
            continue;
        }
        Instance* inst = spawn(*k, pi.x, pi.y, id, true);
        if (!inst->alive_) continue;
        applySettings(*inst, pi.settings);
        if (pi.code) pi.code(*inst);
    }
    for (View& v : views_)
        if (!v.followKind.empty()) {
            Instance* f = first(v.followKind);
            v.follow = f ? f->id() : -1;
        }
    if (current_.setup) current_.setup(*this);
    std::vector<Instance*> order;
    for (const auto& i : instances_)
        if (i->alive_ && i->active_) order.push_back(i.get());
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
        Instance* inst = spawn(*k, x, y, nextId_++, true, true);
        if (!inst->alive_) continue;
        inst->setMaskShape(std::move(shape));
        inst->visible = false;  // the room's tiles show the walls
    }
}

// ---- the frame ----------------------------------------------------------------------------

void Game::start() {
    if (started_) return;
    started_ = true;
    linkKinds();
    enterRoom(firstRoom_);
}

std::vector<Instance*> Game::phaseOrder(bool includeNew) const {
    std::vector<Instance*> out;
    out.reserve(instances_.size());
    bool anyPriority = false;
    for (const auto& i : instances_) {
        if (!i->alive_ || !i->active_) continue;
        if (!includeNew && i->bornFrame_ > frame_) continue;
        out.push_back(i.get());
        anyPriority |= i->kind_->priority != 0;
    }
    if (anyPriority)
        std::stable_sort(out.begin(), out.end(),
                         [](Instance* a, Instance* b) { return a->kind_->priority < b->kind_->priority; });
    return out;
}

namespace {
// Larger depth first, creation order among equals; most frames are already in order.
void sortByDepth(std::vector<Instance*>& order) {
    auto deeper = [](Instance* a, Instance* b) { return a->depth > b->depth; };
    if (!std::is_sorted(order.begin(), order.end(), deeper)) std::stable_sort(order.begin(), order.end(), deeper);
}
}  // namespace

void Game::runPhase(void (Instance::*fn)()) {
    for (Instance* i : phaseOrder(false))
        if (i->alive_ && i->active_) (i->*fn)();
    collectGarbage();
}

// Every timer of an instance counts down first, then the due ones fire in order 0..11,
// so a timer armed by another's handler counts its full length from the next frame.
void Game::runTimers() {
    for (Instance* i : phaseOrder(false)) {
        if (!i->alive_ || !i->active_) continue;
        unsigned due = 0;
        for (int n = 0; n < kAlarms; ++n) {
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
                for (int m = n; m < kAlarms; ++m)
                    if ((due & (1u << m) || m == n) && i->alarm[m] == 0) i->alarm[m] = 1;
                break;
            }
            if (i->alarm[n] != 0) continue;  // an earlier handler re-armed or stopped it
            i->alarm[n] = -1;
            i->onAlarm(n);
        }
    }
    collectGarbage();
}

void Game::runMotion() {
    constexpr double kPi = 3.14159265358979323846;
    for (Instance* i : phaseOrder(false)) {
        if (!i->path_index.empty()) {
            const PathDef* p = path(i->path_index);
            if (!p || p->points.size() < 2) {
                i->path_index.clear();
                continue;
            }
            // Walk path_speed pixels along the polyline.
            double total = 0;
            std::vector<double> seg;
            size_t n = p->points.size();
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
            i->path_position += i->path_speed / total;
            bool ended = false;
            if (i->path_position >= 1 || i->path_position <= 0) {
                ended = true;
                if (i->path_endaction == 1) i->path_position = std::fmod(i->path_position + 1, 1.0);
                else if (i->path_endaction == 2) {
                    i->path_speed = -i->path_speed;
                    i->path_position = std::clamp(i->path_position, 0.0, 1.0);
                } else i->path_position = std::clamp(i->path_position, 0.0, 1.0);
            }
            double d = i->path_position * total;
            size_t s = 0;
            while (s + 1 < seg.size() && d > seg[s]) d -= seg[s++];
            auto a = p->points[s], b = p->points[(s + 1) % n];
            double f = seg[s] > 0 ? std::clamp(d / seg[s], 0.0, 1.0) : 0;
            i->x = a.first + (b.first - a.first) * f + i->path_xoff;
            i->y = a.second + (b.second - a.second) * f + i->path_yoff;
            if (ended) {
                if (i->path_endaction == 0) i->path_index.clear();
                i->onPathEnd();
            }
            continue;
        }
        if (i->friction != 0) {
            double s = i->speed();
            if (s > 0) {
                double ns = std::max(0.0, s - i->friction);
                i->hspeed *= ns / s;
                i->vspeed *= ns / s;
            }
        }
        if (i->gravity != 0) {
            i->hspeed += std::cos(i->gravity_direction * kPi / 180) * i->gravity;
            i->vspeed -= std::sin(i->gravity_direction * kPi / 180) * i->gravity;
        }
        i->x += i->hspeed;
        i->y += i->vspeed;
    }
    collectGarbage();
}

void Game::runContacts() {
    for (Instance* i : phaseOrder(false)) {
        for (const Kind* k = i->kind_; k; k = k->parent) {
            for (const std::string& other : k->contacts) {
                if (!i->alive_ || !i->active_) break;
                for (Instance* o : all(other))
                    if (o != i && i->alive_ && i->active_ && o->alive_ && i->hasMask() && o->hasMask() &&
                        collide::instances(*i, i->x, i->y, *o))
                        i->onCollision(*o);
            }
        }
    }
    collectGarbage();
}

void Game::runAnimation() {
    for (Instance* i : phaseOrder(false)) {
        const SpriteInfo* s = i->spriteInfo();
        if (!s) continue;
        i->image_index += i->image_speed;
        double n = s->frames;
        if (i->image_index >= n - 1e-9) {
            i->image_index = std::fmod(i->image_index, n);
            i->onAnimationEnd();
        } else if (i->image_index < 0) {
            i->image_index = std::fmod(i->image_index, n) + n;
            i->onAnimationEnd();
        }
    }
    for (auto& b : backgrounds_) b.offset += b.hspeed;
    collectGarbage();
}

void Game::updateViews() {
    for (View& v : views_) {
        if (!v.enabled) continue;
        if (Instance* f = find(v.follow)) {
            if (f->x - v.x < v.hborder) v.x = f->x - v.hborder;
            if (v.x + v.w - f->x < v.hborder) v.x = f->x + v.hborder - v.w;
            if (f->y - v.y < v.vborder) v.y = f->y - v.vborder;
            if (v.y + v.h - f->y < v.vborder) v.y = f->y + v.vborder - v.h;
        }
        v.x = std::clamp(v.x, 0.0, std::max(0.0, current_.width - v.w));
        v.y = std::clamp(v.y, 0.0, std::max(0.0, current_.height - v.h));
    }
}

void Game::drawViews() {
    std::vector<Instance*> order;
    for (const auto& i : instances_)
        if (i->alive_ && i->active_ && i->visible) order.push_back(i.get());
    sortByDepth(order);
    bool anyView = views_[0].enabled || views_[1].enabled;
    for (int v = 0; v < 2; ++v) {
        if (anyView && !views_[v].enabled) continue;
        if (!anyView && v == 1) break;
        currentView_ = v;
        for (const BackgroundLayer& b : backgrounds_) {
            if (b.sprite < 0) continue;
            DrawCmd c;
            c.op = DrawOp::Background;
            c.asset = b.sprite;
            c.x = b.offset;
            c.alpha = b.alpha;
            pushDraw(std::move(c));
        }
        for (auto fn : {&Instance::onDrawBegin, &Instance::onDraw, &Instance::onDrawEnd}) {
            size_t t = 0;  // tiles go among the instances by depth, behind those at their own depth
            for (Instance* i : order) {
                if (fn == &Instance::onDraw)
                    while (t < tiles_.size() && tiles_[t].depth >= i->depth) drawTiles(tiles_[t++]);
                if (i->alive_ && i->active_ && i->visible) (i->*fn)();
            }
            if (fn == &Instance::onDraw)
                while (t < tiles_.size()) drawTiles(tiles_[t++]);
        }
    }
    currentView_ = -1;
}

void Game::drawOverlay() {
    std::vector<Instance*> order;
    for (const auto& i : instances_)
        if (i->alive_ && i->active_ && i->visible) order.push_back(i.get());
    sortByDepth(order);
    currentView_ = -1;
    for (auto fn : {&Instance::onDrawGui, &Instance::onDrawGuiEnd})
        for (Instance* i : order)
            if (i->alive_ && i->active_ && i->visible) (i->*fn)();
}

void Game::deliverSystemEvents() {
    for (int slot : input_.discoveredPads) {
        SystemEvent e{"gamepad discovered", slot};
        for (Instance* i : phaseOrder(false))
            if (i->alive_ && i->active_) i->onSystemEvent(e);
    }
}

void Game::deliverKeyPresses() {
    std::vector<Instance*> order;
    for (int k = 0; k < 256; ++k) {
        if (!input_.pressed(k)) continue;
        if (order.empty()) order = phaseOrder(false);
        for (Instance* i : order)
            if (i->alive_ && i->active_) i->onKeyPress(k);
    }
    collectGarbage();
}

void Game::measureFrameRate() {
    auto now = std::chrono::steady_clock::now();
    frameTimes_.push_back(now);
    while (frameTimes_.size() > kFps + 1) frameTimes_.pop_front();
    if (frameTimes_.size() < 2) return;
    double secs = std::chrono::duration<double>(frameTimes_.back() - frameTimes_.front()).count();
    realFps_ = secs > 0 ? (frameTimes_.size() - 1) / secs : 0;
}

void Game::deliverMouse() {
    for (int b = 0; b < 3; ++b) {
        if (!input_.mousePressed(b)) continue;
        double mx = mouseRoomX(), my = mouseRoomY();
        for (Instance* i : phaseOrder(false))
            if (i->alive_ && i->active_ && i->hasMask() && collide::point(*i, mx, my)) i->onMousePressed(b);
    }
}

void Game::step() {
    if (!started_) start();
    ++frame_;
    measureFrameRate();
    for (const auto& i : instances_) {
        i->xprevious = i->x;
        i->yprevious = i->y;
    }
    deliverSystemEvents();
    deliverMouse();
    runPhase(&Instance::onBeginStep);
    runTimers();
    deliverKeyPresses();
    runPhase(&Instance::onStep);
    runMotion();
    runContacts();
    runPhase(&Instance::onEndStep);
    runAnimation();
    updateViews();
    draws_.clear();
    inDraw_ = true;
    drawViews();
    drawOverlay();
    inDraw_ = false;
    collectGarbage();
    expireSounds();
    input_.endFrame();
    if (soundLog_.size() > kSoundLogCap) soundLog_.erase(soundLog_.begin(), soundLog_.begin() + kSoundLogCap / 2);

    // The safe point: restarts, the end and room changes happen here.
    if (restartPending_) {
        restartPending_ = false;
        for (const auto& i : instances_) i->alive_ = false;
        garbage_ = true;
        collectGarbage();
        globals_.clear();
        stopAllSounds();
        enterRoom(firstRoom_);
    }
    if (endPending_) finishGame();
    if (pendingRoom_ >= 0 && !ended_) enterRoom(pendingRoom_);
}

void Game::finishGame() {
    if (ended_) return;
    endPending_ = false;
    for (Instance* i : phaseOrder(true)) i->onGameEnd();
    ended_ = true;
}

bool Game::runFrame() {
    if (ended_) return false;
    if (backend_ && !backend_->pollInput(*this)) {  // the window was closed
        finishGame();
        return false;
    }
    step();
    if (backend_) {
        backend_->present(*this, draws_);
        backend_->waitFrame();
    }
    return !ended_;
}

// ---- drawing ---------------------------------------------------------------------------------

void Game::setFont(std::string_view name) {
    int n = assets_.fonts.number(name);
    if (n >= 0) drawFont_ = n;
}

void Game::pushDraw(DrawCmd c) {
    if (!inDraw_) return;  // drawing outside the draw passes shows nothing
    c.view = currentView_;
    draws_.push_back(std::move(c));
}

void Game::drawSprite(int spr, double frame, double x, double y) {
    drawSpriteExt(spr, frame, x, y, 1, 1, 0, kWhite, drawAlpha_);
}

void Game::drawSpriteExt(int spr, double frame, double x, double y, double xs, double ys, double angle, Colour c,
                         double alpha) {
    drawSpriteInfo(sprite(spr), frame, x, y, xs, ys, angle, c, alpha);
}

void Game::drawSpriteInfo(const SpriteInfo* s, double frame, double x, double y, double xs, double ys, double angle,
                          Colour c, double alpha) {
    if (!s || !inDraw_) return;
    DrawCmd d;
    d.op = DrawOp::Sprite;
    d.asset = s->number;
    d.frame = static_cast<int>(std::floor(frame)) % s->frames;
    if (d.frame < 0) d.frame += s->frames;
    d.x = x;
    d.y = y;
    d.xscale = xs;
    d.yscale = ys;
    d.angle = angle;
    d.colour = c;
    d.alpha = alpha;
    pushDraw(std::move(d));
}

void Game::drawTiles(const TileRect& t) {
    const SpriteInfo* s = sprite(t.sprite);
    if (!s) return;
    DrawCmd d;
    d.op = DrawOp::Tiles;
    d.asset = t.sprite;
    d.frame = ((t.frame % s->frames) + s->frames) % s->frames;
    d.x = t.x;
    d.y = t.y;
    bool once = t.w <= 0 || t.h <= 0;
    d.x2 = once ? s->width : t.w;
    d.y2 = once ? s->height : t.h;
    pushDraw(std::move(d));
}

void Game::drawSpritePart(int spr, double frame, int left, int top, int w, int h, double x, double y, double xs,
                          double ys, Colour c, double alpha) {
    const SpriteInfo* s = sprite(spr);
    if (!s) return;
    DrawCmd d;
    d.op = DrawOp::SpritePart;
    d.asset = spr;
    d.frame = std::max(0, static_cast<int>(frame)) % s->frames;
    d.partLeft = left;
    d.partTop = top;
    d.partW = w;
    d.partH = h;
    d.x = x;
    d.y = y;
    d.xscale = xs;
    d.yscale = ys;
    d.colour = c;
    d.alpha = alpha;
    pushDraw(std::move(d));
}

void Game::drawSpriteStretched(int spr, double frame, double x, double y, double w, double h, Colour c,
                               double alpha) {
    const SpriteInfo* s = sprite(spr);
    if (!s) return;
    DrawCmd d;
    d.op = DrawOp::SpriteStretched;
    d.asset = spr;
    d.frame = std::max(0, static_cast<int>(frame)) % s->frames;
    d.x = x;
    d.y = y;
    d.x2 = w;
    d.y2 = h;
    d.colour = c;
    d.alpha = alpha;
    pushDraw(std::move(d));
}

namespace {
DrawCmd shape(DrawOp op, double x1, double y1, double x2, double y2, bool outline, Colour c, double a) {
    DrawCmd d;
    d.op = op;
    d.x = x1;
    d.y = y1;
    d.x2 = x2;
    d.y2 = y2;
    d.outline = outline;
    d.colour = c;
    d.alpha = a;
    return d;
}
}  // namespace

void Game::drawRect(double x1, double y1, double x2, double y2, bool outline) {
    pushDraw(shape(DrawOp::Rect, x1, y1, x2, y2, outline, drawColour_, drawAlpha_));
}
void Game::drawRoundRect(double x1, double y1, double x2, double y2, bool outline) {
    pushDraw(shape(DrawOp::RoundRect, x1, y1, x2, y2, outline, drawColour_, drawAlpha_));
}
void Game::drawLine(double x1, double y1, double x2, double y2) {
    pushDraw(shape(DrawOp::Line, x1, y1, x2, y2, false, drawColour_, drawAlpha_));
}
void Game::drawCircle(double x, double y, double r, bool outline) {
    pushDraw(shape(DrawOp::Circle, x, y, r, r, outline, drawColour_, drawAlpha_));
}

void Game::drawText(double x, double y, std::string_view text) { drawTextExt(x, y, text, 1, 1, 0); }

void Game::drawTextColour(double x, double y, std::string_view text, Colour c, double alpha) {
    Colour oc = drawColour_;
    double oa = drawAlpha_;
    drawColour_ = c;
    drawAlpha_ = alpha;
    drawTextExt(x, y, text, 1, 1, 0);
    drawColour_ = oc;
    drawAlpha_ = oa;
}

void Game::drawTextExt(double x, double y, std::string_view text, double xs, double ys, double angle) {
    if (text.empty()) return;
    DrawCmd d;
    d.op = DrawOp::Text;
    d.asset = drawFont_;
    d.x = x;
    d.y = y;
    d.xscale = xs;
    d.yscale = ys;
    d.angle = angle;
    d.colour = drawColour_;
    d.alpha = drawAlpha_;
    d.halign = halign_;
    d.valign = valign_;
    d.text = std::string(text);
    pushDraw(std::move(d));
}

double Game::textWidth(std::string_view text) const { return fonts_.width(drawFont_, text); }
double Game::textHeight(std::string_view text) const { return fonts_.height(drawFont_, text); }
double Game::textWidth(std::string_view text, int font) const { return fonts_.width(font, text); }
double Game::textHeight(std::string_view text, int font) const { return fonts_.height(font, text); }

// ---- sound -------------------------------------------------------------------------------------

void Game::emitSound(SoundEvent e) {
    e.frame = frame_;
    if (const SoundInfo* s = assets_.sounds.byNumber(e.sound)) e.name = s->name;
    if (backend_) backend_->sound(*this, e);
    soundLog_.push_back(std::move(e));
}

int Game::playSound(int sound, int /*priority*/, bool loop) {
    const SoundInfo* s = assets_.sounds.byNumber(sound);
    if (!s) return -1;
    int handle = kSoundHandleBase + nextHandle_++;
    playing_.push_back(PlayingSound{handle, sound, s->group, loop, frame_ + s->lengthFrames()});
    SoundEvent e;
    e.op = SoundEvent::Play;
    e.handle = handle;
    e.sound = sound;
    e.loop = loop;
    e.group = s->group;
    emitSound(std::move(e));
    return handle;
}

int Game::playSound(std::string_view name, int priority, bool loop) {
    return playSound(assets_.sounds.number(name), priority, loop);
}

PlayingSound* Game::findSound(int soh) {
    for (auto& p : playing_)
        if (soh >= kSoundHandleBase ? p.handle == soh : p.sound == soh) return &p;
    return nullptr;
}
const PlayingSound* Game::findSound(int soh) const { return const_cast<Game*>(this)->findSound(soh); }

bool Game::soundIsPlaying(int soh) const { return findSound(soh) != nullptr; }

void Game::stopSound(int soh) {
    auto it = playing_.begin();
    while (it != playing_.end()) {
        if (soh >= kSoundHandleBase ? it->handle == soh : it->sound == soh) {
            SoundEvent e;
            e.op = SoundEvent::Stop;
            e.handle = it->handle;
            e.sound = it->sound;
            it = playing_.erase(it);
            emitSound(std::move(e));
        } else {
            ++it;
        }
    }
}

void Game::stopAllSounds() {
    while (!playing_.empty()) stopSound(playing_.front().handle);
}

void Game::stopGroup(int group) {
    std::vector<int> hs;
    for (auto& p : playing_)
        if (p.group == group) hs.push_back(p.handle);
    for (int h : hs) stopSound(h);
}

void Game::setPitch(int soh, double pitch) {
    for (auto& p : playing_)
        if (soh >= kSoundHandleBase ? p.handle == soh : p.sound == soh) {
            p.pitch = pitch;
            SoundEvent e;
            e.op = SoundEvent::Pitch;
            e.handle = p.handle;
            e.sound = p.sound;
            e.value = pitch;
            emitSound(std::move(e));
        }
}

void Game::setGain(int soh, double gain) {
    for (auto& p : playing_)
        if (soh >= kSoundHandleBase ? p.handle == soh : p.sound == soh) {
            p.gain = gain;
            SoundEvent e;
            e.op = SoundEvent::Gain;
            e.handle = p.handle;
            e.sound = p.sound;
            e.value = gain;
            emitSound(std::move(e));
        }
}

void Game::pauseSound(int soh) {
    for (auto& p : playing_)
        if ((soh >= kSoundHandleBase ? p.handle == soh : p.sound == soh) && !p.paused) {
            p.paused = true;
            SoundEvent e;
            e.op = SoundEvent::Pause;
            e.handle = p.handle;
            e.sound = p.sound;
            emitSound(std::move(e));
        }
}

void Game::resumeSound(int soh) {
    for (auto& p : playing_)
        if ((soh >= kSoundHandleBase ? p.handle == soh : p.sound == soh) && p.paused) {
            p.paused = false;
            SoundEvent e;
            e.op = SoundEvent::Resume;
            e.handle = p.handle;
            e.sound = p.sound;
            emitSound(std::move(e));
        }
}

void Game::setGroupGain(int group, double gain) {
    groupGain_[group & 1] = gain;
    SoundEvent e;
    e.op = SoundEvent::GroupGain;
    e.group = group & 1;
    e.value = gain;
    emitSound(std::move(e));
}

void Game::expireSounds() {
    playing_.erase(std::remove_if(playing_.begin(), playing_.end(),
                                  [&](const PlayingSound& p) {
                                      if (p.loop) return false;
                                      if (p.paused) return false;
                                      return p.endFrame <= frame_;
                                  }),
                   playing_.end());
    for (auto& p : playing_)
        if (p.paused && !p.loop) ++p.endFrame;  // a paused sound keeps its remaining length
}

// ---- input and system ------------------------------------------------------------------------

double Game::mouseRoomX() const {
    const View& v = views_[0];
    if (!v.enabled || v.portW <= 0) return input_.mouseX;
    return v.x + (input_.mouseX - v.portX) * v.w / v.portW;
}

double Game::mouseRoomY() const {
    const View& v = views_[0];
    if (!v.enabled || v.portH <= 0) return input_.mouseY;
    return v.y + (input_.mouseY - v.portY) * v.h / v.portH;
}

void Game::setFullscreen(bool on) {
    if (backend_) backend_->setFullscreen(on);
    else fullscreen_ = on;
}
bool Game::fullscreen() const { return backend_ ? backend_->fullscreen() : fullscreen_; }
void Game::setClipboard(const std::string& s) {
    if (backend_) backend_->setClipboard(s);
    else clipboard_ = s;
}
std::string Game::clipboard() const { return backend_ ? backend_->clipboard() : clipboard_; }
std::string Game::osName() const {
    if (cfg_.android) return "android";
    if (!cfg_.os.empty()) return cfg_.os;
#if defined(_WIN32)
    return "windows";
#elif defined(__APPLE__)
    return "macos";
#else
    return "linux";
#endif
}

void Game::openUrl(const std::string& url) {
    if (backend_) backend_->openUrl(url);
    debug("open link " + url);
}

void Game::debug(const std::string& message) {
    if (debugLog_.size() > 1000) debugLog_.erase(debugLog_.begin(), debugLog_.begin() + 500);
    debugLog_.push_back(message);
    if (std::getenv("GLOAMDEEP_DEBUG")) std::cerr << "[gloamdeep] " << message << "\n";
}

// ---- random ------------------------------------------------------------------------------------

double Game::random(double a, double b) {
    std::uniform_real_distribution<double> d(0.0, 1.0);
    return a + (b - a) * d(rng_);
}

int Game::irandom(int a, int b) {
    if (b < a) std::swap(a, b);
    std::uniform_int_distribution<int> d(a, b);
    return d(rng_);
}

void Game::randomize(uint64_t seed) { rng_.seed(seed); }

// ---- scripts, globals, paths -----------------------------------------------------------------------

void Game::addScript(const std::string& name, Script fn, int number) {
    if (number < 0) number = assets_.scripts.number(name);
    if (number < 0) {
        while (scripts_.count(nextScriptNumber_) || assets_.scripts.byNumber(nextScriptNumber_)) ++nextScriptNumber_;
        number = nextScriptNumber_++;
    }
    scripts_[number] = {name, std::move(fn)};
    scriptByName_[name] = number;
}

bool Game::hasScript(int number) const { return scripts_.count(number) != 0; }

int Game::scriptNumber(std::string_view name) const {
    auto it = scriptByName_.find(std::string(name));
    if (it != scriptByName_.end()) return it->second;
    return assets_.scripts.number(name);
}

Value Game::callScript(int number, const std::vector<Value>& args, Instance* self) {
    auto it = scripts_.find(number);
    if (it == scripts_.end()) {
        debug("call of unknown script " + std::to_string(number));
        return Value(0);
    }
    Script fn = it->second.second;  // the script may replace itself while running
    return fn(*this, self, args);
}

Value Game::callScript(std::string_view name, const std::vector<Value>& args, Instance* self) {
    int n = scriptNumber(name);
    if (n < 0 || !hasScript(n)) {
        debug("call of unknown script " + std::string(name));
        return Value(0);
    }
    return callScript(n, args, self);
}

Value& Game::global(std::string_view name) {
    auto it = globals_.find(name);
    if (it == globals_.end()) it = globals_.emplace(std::string(name), Value(0)).first;
    return it->second;
}

Value Game::globalOr(std::string_view name, const Value& dflt) const {
    auto it = globals_.find(name);
    return it == globals_.end() ? dflt : it->second;
}

bool Game::hasGlobal(std::string_view name) const { return globals_.find(name) != globals_.end(); }

const PathDef* Game::path(const std::string& name) const {
    auto it = paths_.find(name);
    return it == paths_.end() ? nullptr : &it->second;
}

}  // namespace gd
