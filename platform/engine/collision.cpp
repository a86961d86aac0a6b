/*
 * Decides whether masks meet, and keeps the grid that narrows down which still instances to ask.
 * The collide functions compare bounding boxes first and go on to polygon geometry only if a
 * polygon is involved, after shifting its points to room coordinates. StillGrid works lazily:
 * adding or removing members only marks it stale, and the next visit() runs check() and rebuild()
 * as needed before it reads the cells.
 */
#include "collision.h"

#include <algorithm>
#include <cmath>

#include "instance.h"

namespace gd {

// Edges are inclusive: a 16 by 8 mask gets the box 0, 0, 15, 7, and areaOf adds the 1 back.
std::shared_ptr<const MaskShape> MaskShape::rect(double w, double h) {
    auto s = std::make_shared<MaskShape>();
    s->box = Rect{0, 0, w - 1, h - 1};
    return s;
}

std::shared_ptr<const MaskShape> MaskShape::polygon(std::vector<std::pair<double, double>> points) {
    auto s = std::make_shared<MaskShape>();
    if (!points.empty()) {
        double l = points[0].first, r = l, t = points[0].second, b = t;
        for (const auto& [x, y] : points) {
            l = std::min(l, x);
            r = std::max(r, x);
            t = std::min(t, y);
            b = std::max(b, y);
        }
        s->box = Rect{l, t, r - 1, b - 1};  // the polygon covers [l, r) like a box of r - l pixels
    }
    s->poly = std::move(points);
    return s;
}

namespace {
using Pt = std::pair<double, double>;
using Poly = std::vector<Pt>;

struct Area {  // open rectangle (l, r) x (t, b)
    double l, t, r, b;
};
// The box 0..15 becomes the open span (0, 16), so a polygon that only touches x = 16 does not meet
// it.
Area areaOf(const Rect& box) { return Area{box.left, box.top, box.right + 1, box.bottom + 1}; }

// Needs a polygon mask, so callers ask isPoly first. The position is a parameter so that an
// instance can be tried somewhere other than where it stands.
Poly placed(const Instance& i, double px, double py) {
    Poly out;
    const Poly& rel = *i.maskPoly();
    out.reserve(rel.size());
    for (const auto& [x, y] : rel) out.emplace_back(px + x, py + y);
    return out;
}

// Counts the edges to the right of the point; an odd count means inside. In a square from 0 to 10,
// (5, 5) has one edge to its right and (-5, 5) has two. Comparing both ends with the same > counts
// a shared corner consistently and skips level edges, which would divide by zero.
bool inside(const Poly& p, double x, double y) {  // even-odd rule
    bool in = false;
    for (size_t a = 0, b = p.size() - 1; a < p.size(); b = a++) {
        const Pt& u = p[a];
        const Pt& v = p[b];
        if ((u.second > y) != (v.second > y) &&
            x < (v.first - u.first) * (y - u.second) / (v.second - u.second) + u.first)
            in = !in;
    }
    return in;
}

// The sign tells on which side of the line from o to a the point b lies; zero means on the line.
double cross(const Pt& o, const Pt& a, const Pt& b) {
    return (a.first - o.first) * (b.second - o.second) - (a.second - o.second) * (b.first - o.first);
}

// Each segment's ends must lie strictly on opposite sides of the other. A touching end or a shared
// line gives a zero and does not count.
bool crosses(const Pt& a, const Pt& b, const Pt& c, const Pt& d) {  // proper crossing only
    double d1 = cross(c, d, a), d2 = cross(c, d, b), d3 = cross(a, b, c), d4 = cross(a, b, d);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

bool edgesCross(const Poly& p, const Poly& q) {
    for (size_t a = 0; a < p.size(); ++a)
        for (size_t c = 0; c < q.size(); ++c)
            if (crosses(p[a], p[(a + 1) % p.size()], q[c], q[(c + 1) % q.size()])) return true;
    return false;
}

// The centre test catches shapes that only touch the border. A diamond with its points at the
// middle of each side of a 10 by 10 box has no point strictly inside, holds no box corner and
// makes no proper crossing, yet it contains (5, 5).
bool polyArea(const Poly& p, const Area& r) {
    for (const auto& [x, y] : p)
        if (x > r.l && x < r.r && y > r.t && y < r.b) return true;
    Poly box{{r.l, r.t}, {r.r, r.t}, {r.r, r.b}, {r.l, r.b}};
    for (const auto& [x, y] : box)
        if (inside(p, x, y)) return true;
    if (inside(p, (r.l + r.r) / 2, (r.t + r.b) / 2)) return true;
    return edgesCross(p, box);
}

// Points are tested both ways because a polygon wholly within the other crosses no edge. The edge
// test is for shapes such as two crossed bars, where neither has a point inside the other.
bool polyPoly(const Poly& p, const Poly& q) {
    for (const auto& [x, y] : p)
        if (inside(q, x, y)) return true;
    for (const auto& [x, y] : q)
        if (inside(p, x, y)) return true;
    return edgesCross(p, q);
}

bool isPoly(const Instance& i) { return i.maskPoly() != nullptr; }
}  // namespace

namespace collide {

// Tests a as if it stood at (ax, ay), with b where it is now. When just one is a polygon, the
// other's box becomes the area.
bool instances(const Instance& a, double ax, double ay, const Instance& b) {
    Rect ra = a.bboxAt(ax, ay), rb = b.bbox();
    if (!ra.overlaps(rb)) return false;
    bool pa = isPoly(a), pb = isPoly(b);
    if (!pa && !pb) return true;
    if (pa && pb) return polyPoly(placed(a, ax, ay), placed(b, b.x, b.y));
    return pa ? polyArea(placed(a, ax, ay), areaOf(rb)) : polyArea(placed(b, b.x, b.y), areaOf(ra));
}

bool rect(const Instance& b, const Rect& r) {
    if (!b.bbox().overlaps(r)) return false;
    return !isPoly(b) || polyArea(placed(b, b.x, b.y), areaOf(r));
}

bool point(const Instance& b, double x, double y) {
    if (!b.bbox().contains(x, y)) return false;
    return !isPoly(b) || inside(placed(b, b.x, b.y), x, y);
}

}  // namespace collide

// ---- the grid of instances that never move ---------------------------------------

void StillGrid::removeGone() {
    // Asks each member through its raw pointer, so dead instances must still be in memory when
    // this runs. The entries hold the same pointers, hence the rebuild after a removal.
    size_t before = members_.size();
    members_.erase(std::remove_if(members_.begin(), members_.end(), [](const Member& m) { return !m.inst->alive(); }),
                   members_.end());
    if (members_.size() != before) stale_ = true;
}

namespace {
// A missing mask gives right < left, the mark that keeps a member out of the cells.
Rect gridBox(const Instance& i) { return i.hasMask() ? i.bbox() : Rect{0, 0, -1, -1}; }
}  // namespace

// Compares live boxes with those saved by the last rebuild, once per markUnchecked(), and stops at
// the first difference. A stale grid needs no comparison, as it will be rebuilt anyway.
void StillGrid::check() {
    checked_ = true;
    if (stale_) return;
    for (const Member& m : members_) {
        Rect now = gridBox(*m.inst);
        if (now.left != m.box.left || now.top != m.box.top || now.right != m.box.right || now.bottom != m.box.bottom) {
            stale_ = true;
            return;
        }
    }
}

// Leaves cols_ at 0 when no member has a mask, which visit() takes as nothing to find.
void StillGrid::rebuild() {
    stale_ = false;
    checked_ = true;
    cellStart_.clear();
    entries_.clear();
    cols_ = rows_ = 0;
    bool any = false;
    double l = 0, t = 0, r = 0, b = 0;
    for (Member& m : members_) {
        m.box = gridBox(*m.inst);
        const Rect& box = m.box;
        if (box.right < box.left) continue;  // no mask, no cell
        if (!any) {
            l = box.left, t = box.top, r = box.right, b = box.bottom;
            any = true;
        }
        l = std::min(l, box.left);
        t = std::min(t, box.top);
        r = std::max(r, box.right + 1);
        b = std::max(b, box.bottom + 1);
    }
    if (!any) return;
    constexpr int kMaxSide = 1024;  // a huge room gets coarser cells through the clamp
    originX_ = l;
    originY_ = t;
    // A span of 300 gives ceil(300 / 128) + 1 = 4 columns. Past the limit, cellX and cellY put
    // members and queries alike in the last column or row, so none are missed.
    cols_ = std::clamp(static_cast<int>(std::ceil((r - l) / kCell)) + 1, 1, kMaxSide);
    rows_ = std::clamp(static_cast<int>(std::ceil((b - t) / kCell)) + 1, 1, kMaxSide);
    // Two passes over the members: count each cell's entries, then place them, so every
    // cell's entries lie side by side in creation order.
    size_t cells = static_cast<size_t>(cols_) * rows_;
    cellStart_.assign(cells + 1, 0);
    auto eachCell = [&](const Rect& box, auto&& fn) {
        int x0 = cellX(box.left), x1 = cellX(box.right), y0 = cellY(box.top), y1 = cellY(box.bottom);
        for (int cy = y0; cy <= y1; ++cy)
            for (int cx = x0; cx <= x1; ++cx) fn(static_cast<size_t>(cy) * cols_ + cx);
    };
    // Counting into c + 1 lets the running sum turn counts into starts: counts 2, 0, 3 become 0,
    // 2, 2, 5, so cell 2 holds entries 2 to 4.
    for (const Member& m : members_)
        if (m.box.right >= m.box.left) eachCell(m.box, [&](size_t c) { ++cellStart_[c + 1]; });
    for (size_t c = 0; c < cells; ++c) cellStart_[c + 1] += cellStart_[c];
    entries_.resize(cellStart_[cells]);
    // The next free slot of each cell, kept as a copy because visit() needs cellStart_ unchanged.
    std::vector<unsigned> fill(cellStart_.begin(), cellStart_.end() - 1);
    for (const Member& m : members_)
        if (m.box.right >= m.box.left)
            eachCell(m.box, [&](size_t c) { entries_[fill[c]++] = Entry{m.inst, m.seq}; });
}

}  // namespace gd
