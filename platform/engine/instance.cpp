/*
 * Gives an instance its life and death, access to fields by name, its collision mask, and its
 * motion. Field changes don't touch the mask: the queries compare the cached inputs with the
 * current fields and call computeMask() when they differ, which calls turnMask() for a real turn.
 * Motion is stored as hspeed and vspeed, and speed and direction are worked out from them, with a
 * remembered direction for an instance at rest. Lookups of kinds, sprites, paths and other
 * instances go through the game.
 */
#include "instance.h"

#include <cmath>

#include "game.h"

namespace gd {

namespace {
constexpr double kPi = 3.14159265358979323846;
double degToRad(double d) { return d * kPi / 180.0; }
}  // namespace

bool Instance::isA(std::string_view kindName) const {
    const Kind* k = game_->kind(kindName);
    return k && kind_->isA(*k);
}

void Instance::destroy() {
    if (!alive_) return;
    // Cleared before the handler runs, so a destroy() call from inside onDestroy returns at once.
    // The object itself still exists during the handler.
    alive_ = false;
    game_->instanceStore().markGarbage();
    onDestroy();
}

void Instance::perform(int userEvent) { game_->perform(this, userEvent); }

void Instance::drawSelf() {
    if (sprite_index < 0) return;
    game_->drawSpriteInfo(spriteInfo(), image_index, x, y, image_xscale, image_yscale, image_angle, image_blend,
                          image_alpha);
}


// Built-in names win over the kind's declared fields, and those win over free-form vars. set()
// must keep the same order, or a value could be written to one place and read from another.
Value Instance::get(std::string_view name, int index) const {
    if (name == "x") return x;
    if (name == "y") return y;
    if (name == "xprevious") return xprevious;
    if (name == "yprevious") return yprevious;
    if (name == "xstart") return xstart;
    if (name == "ystart") return ystart;
    if (name == "depth") return depth;
    if (name == "visible") return visible;
    if (name == "persistent") return persistent;
    if (name == "sprite_index") return sprite_index;
    if (name == "image_index") return image_index;
    if (name == "image_speed") return image_speed;
    if (name == "image_xscale") return image_xscale;
    if (name == "image_yscale") return image_yscale;
    if (name == "image_angle") return image_angle;
    if (name == "image_blend") return static_cast<double>(image_blend);
    if (name == "image_alpha") return image_alpha;
    if (name == "mask_index") return mask_index;
    if (name == "hspeed") return hspeed;
    if (name == "vspeed") return vspeed;
    if (name == "speed") return speed();
    if (name == "direction") return direction();
    if (name == "gravity") return gravity;
    if (name == "gravity_direction") return gravity_direction;
    if (name == "friction") return friction;
    if (name == "id") return id_;
    // An index out of range, including the default -1, reads as -1, the same as a timer that is
    // off.
    if (name == "alarm") return (index >= 0 && index < kAlarms) ? alarm[index] : -1;
    if (const FieldDef* f = kind_->field(name)) return f->get(*this, index);
    // An indexed free-form value has a flat key: hp with index 2 is stored under hp[2]. set()
    // builds the same key. One that was never set reads 0.
    std::string key(name);
    if (index >= 0) key += "[" + std::to_string(index) + "]";
    auto it = vars.find(key);
    return it == vars.end() ? Value(0) : it->second;
}

void Instance::set(std::string_view name, const Value& v, int index) {
    double d = v.num();
    if (name == "x") x = d;
    else if (name == "y") y = d;
    else if (name == "depth") depth = d;
    else if (name == "visible") visible = v.truthy();
    else if (name == "persistent") persistent = v.truthy();
    else if (name == "sprite_index") sprite_index = static_cast<int>(d);
    else if (name == "image_index") image_index = d;
    else if (name == "image_speed") image_speed = d;
    else if (name == "image_xscale") image_xscale = d;
    else if (name == "image_yscale") image_yscale = d;
    else if (name == "image_angle") image_angle = d;
    else if (name == "image_blend") image_blend = static_cast<Colour>(d);
    else if (name == "image_alpha") image_alpha = d;
    else if (name == "mask_index") mask_index = static_cast<int>(d);
    else if (name == "hspeed") hspeed = d;
    else if (name == "vspeed") vspeed = d;
    else if (name == "speed") setSpeed(d);
    else if (name == "direction") setDirection(d);
    else if (name == "gravity") gravity = d;
    else if (name == "gravity_direction") gravity_direction = d;
    else if (name == "friction") friction = d;
    else if (name == "alarm") {
        if (index >= 0 && index < kAlarms) alarm[index] = static_cast<int>(d);
    } else if (const FieldDef* f = kind_->field(name)) {
        f->set(*this, v, index);
    } else {
        // Reports the unknown name when checking is on; if that call returns, the value is stored
        // as usual.
        if (game_->fieldCheck() && !kind_->takesFreeFields()) game_->undeclaredField(*kind_, name);
        std::string key(name);
        if (index >= 0) key += "[" + std::to_string(index) + "]";
        vars[key] = v;
    }
}

void Instance::computeMask() const {
    MaskCache& m = maskCache_;
    // The inputs are recorded before any early return, so an instance without a sprite row counts
    // as cached too and isn't worked out again on each query.
    m.sprite = sprite_index;
    m.mask = mask_index;
    m.xs = image_xscale;
    m.ys = image_yscale;
    m.angle = image_angle;
    m.shape = maskShape_.get();
    m.has = false;
    m.reach = 0;
    m.box = Rect{};
    m.poly.clear();
    double l, t, r, b;
    if (maskShape_) {
        l = maskShape_->box.left;
        t = maskShape_->box.top;
        // Box edges are inclusive pixels, so 1 is added to get the true extent before scaling.
        // Edges 0 and 15 mean 16 pixels; at scale 2 that is 32, and scaledBox takes the 1 off
        // again for a right edge of 31.
        r = maskShape_->box.right + 1;
        b = maskShape_->box.bottom + 1;
    } else {
        int s = mask_index >= 0 ? mask_index : sprite_index;
        // A mask_index of 0 or more replaces the sprite as the source of the box. With no row
        // found, the mask stays absent and the box empty.
        const SpriteInfo* info = mask_index == kNoMask || s < 0 ? nullptr : game_->sprite(s);
        if (!info) return;
        // Measured from the origin: a box left of 2 with an origin at 8 gives -6.
        l = info->bboxLeft - info->originX;
        r = info->bboxRight + 1 - info->originX;
        t = info->bboxTop - info->originY;
        b = info->bboxBottom + 1 - info->originY;
        if (info->look == "none") {  // "none" sprites draw nothing and touch nothing, but keep a box
            m.box = scaledBox(l, t, r, b);
            return;
        }
    }
    m.box = scaledBox(l, t, r, b);
    m.has = true;
    if (maskShape_ && maskShape_->isPoly())
        for (const auto& [px, py] : maskShape_->poly) m.poly.emplace_back(px * image_xscale, py * image_yscale);
    // The farthest corner pairs the larger horizontal and vertical distances. Sides at -8, 8, -6
    // and 6 with scale 1 give hypot(8, 6) = 10. Turning doesn't change this, so reachBox can use
    // it before a new angle is worked out.
    const double rx = std::max(std::fabs(l), std::fabs(r)) * std::fabs(image_xscale);
    const double ry = std::max(std::fabs(t), std::fabs(b)) * std::fabs(image_yscale);
    m.reach = std::hypot(rx, ry);
    for (const auto& [px, py] : m.poly) m.reach = std::max(m.reach, std::hypot(px, py));
    // Full turns such as 360 or -720 are left out, so the mask stays as it is.
    if (image_angle != 0 && std::fmod(image_angle, 360.0) != 0) turnMask(l, t, r, b);
}

// Turns the mask counter-clockwise (y down) about the origin: the corners of the scaled box,
// or the scaled polygon, become the polygon and its bounds the box. At a right angle a box
// stays a box, only its bounds turn.
void Instance::turnMask(double l, double t, double r, double b) const {
    MaskCache& m = maskCache_;
    const double a = image_angle * kPi / 180.0;
    double c = std::cos(a), s = std::sin(a);
    const double quarter = std::fmod(std::fabs(image_angle), 90.0);
    // Only a plain box gets the quarter-turn treatment; a polygon keeps its points at any angle.
    const bool right = m.poly.empty() && (quarter == 0);
    if (right) {  // exact quarter turns: no rounding dust in the bounds
        // The cosine of 90 degrees comes out as a tiny non-zero number, which would shift the
        // bounds by a hair. Rounding makes it exactly 0.
        c = std::round(c);
        s = std::round(s);
    }
    if (m.poly.empty())
        m.poly = {{l * image_xscale, t * image_yscale},
                  {r * image_xscale, t * image_yscale},
                  {r * image_xscale, b * image_yscale},
                  {l * image_xscale, b * image_yscale}};
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (size_t k = 0; k < m.poly.size(); ++k) {
        auto& [px, py] = m.poly[k];
        // At 90 degrees c is 0 and s is 1, so the point (10, 0) goes to (0, -10), which is up on
        // screen. Both results are computed before px is overwritten, since each needs the old
        // pair.
        const double nx = px * c + py * s, ny = -px * s + py * c;
        px = nx;
        py = ny;
        // The first point seeds the bounds. Starting from 0 would stretch the box to the origin
        // even when the mask lies away from it.
        if (k == 0 || nx < minX) minX = nx;
        if (k == 0 || nx > maxX) maxX = nx;
        if (k == 0 || ny < minY) minY = ny;
        if (k == 0 || ny > maxY) maxY = ny;
    }
    // Back to inclusive right and bottom edges, as in scaledBox.
    m.box = Rect{minX, minY, maxX - 1, maxY - 1};
    // After a quarter turn the bounds describe the mask fully, and an empty polygon tells callers
    // to use the box.
    if (right) m.poly.clear();
}

const SpriteInfo* Instance::spriteInfo() const {
    // The row is looked up again only when the sprite number changes; a missing row is remembered
    // as well.
    if (infoFor_ != sprite_index) {
        infoFor_ = sprite_index;
        info_ = sprite_index >= 0 ? game_->sprite(sprite_index) : nullptr;
    }
    return info_;
}

Rect Instance::scaledBox(double l, double t, double r, double b) const {
    l *= image_xscale;
    r *= image_xscale;
    t *= image_yscale;
    b *= image_yscale;
    // A negative scale mirrors the box and swaps its sides: -4 and 12 at scale -1 become 4 and
    // -12, then -12 and 4, so the inclusive right edge is 3.
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    return Rect{l, t, r - 1, b - 1};
}

bool Instance::placeMeeting(double px, double py, std::string_view kindName) const {
    return game_->meetingAt(*this, px, py, kindName) != nullptr;
}

Instance* Instance::instancePlace(double px, double py, std::string_view kindName) const {
    return game_->meetingAt(*this, px, py, kindName);
}

bool Instance::outsideRoom() const {
    // Without a mask the position alone is tested. The comparisons are strict, so an instance just
    // touching the room's edge is still inside.
    Rect b = hasMask() ? bbox() : Rect{x, y, x, y};
    return b.right < 0 || b.bottom < 0 || b.left > game_->roomWidth() || b.top > game_->roomHeight();
}

double Instance::speed() const { return std::hypot(hspeed, vspeed); }

double Instance::direction() const {
    if (hspeed == 0 && vspeed == 0) return 0;
    // The sign of vspeed is turned because y grows downwards: vspeed -1 alone is 90 degrees.
    // Moving down gives -90, returned as 270.
    double d = std::atan2(-vspeed, hspeed) * 180.0 / kPi;
    return d < 0 ? d + 360 : d;
}

void Instance::motionSet(double dir, double spd) {
    hspeed = std::cos(degToRad(dir)) * spd;
    vspeed = -std::sin(degToRad(dir)) * spd;
    // Clears rounding dust, so motion at 90 degrees has an hspeed of exactly 0 and tests for rest
    // work.
    if (std::fabs(hspeed) < 1e-9) hspeed = 0;
    if (std::fabs(vspeed) < 1e-9) vspeed = 0;
}

void Instance::setSpeed(double s) {
    double d = direction();
    // At rest the speeds hold no direction, so the last one set is used: setDirection(90) and then
    // setSpeed(4) gives vspeed -4. A moving instance keeps its actual direction.
    if (speed() == 0 && dirMemo_ >= 0) d = dirMemo_;
    motionSet(d, s);
}

void Instance::setDirection(double d) {
    // Brought into 0 up to 360, so -90 becomes 270. It must not be negative, because a negative
    // memo means that no direction was set.
    dirMemo_ = std::fmod(std::fmod(d, 360) + 360, 360);
    motionSet(dirMemo_, speed());
}

void Instance::pathStart(const std::string& path, double spd, int endAction, bool relative) {
    const PathDef* p = game_->path(path);
    // An unknown or empty path changes nothing, so a path already running goes on.
    if (!p || p->points.empty()) return;
    path_index = path;
    path_position = 0;
    path_speed = spd;
    path_endaction = endAction;
    // A relative path is shifted to begin where the instance stands: first point (100, 50) and
    // position (130, 50) give offsets 30 and 0. Otherwise the path's own coordinates hold.
    path_xoff = relative ? x - p->points.front().first : 0;
    path_yoff = relative ? y - p->points.front().second : 0;
    // Leftover speed is dropped when the path takes over.
    hspeed = vspeed = 0;
}

// An empty name means no path. Position, speed and offsets keep their values until the next
// pathStart.
void Instance::pathEnd() { path_index.clear(); }

}  // namespace gd
