#pragma once
// The one collision path: an instance's mask (its sprite's box, a rectangle or a polygon
// given by a room's walls) tested against another mask, a rectangle or a point, and the
// grid that finds instances that never move (walls) without walking them all.
#include <memory>
#include <utility>
#include <vector>

#include "types.h"

namespace gd {

class Instance;

// A mask that is not a sprite's box, in coordinates relative to the instance's position.
// A polygon (three points or more) also sets `box` to its bounds.
struct MaskShape {
    Rect box;  // inclusive edges, as a sprite's box
    std::vector<std::pair<double, double>> poly;
    bool isPoly() const { return poly.size() >= 3; }
    static std::shared_ptr<const MaskShape> rect(double w, double h);
    static std::shared_ptr<const MaskShape> polygon(std::vector<std::pair<double, double>> points);
};

namespace collide {
// Masks are areas: a box {l, t, r, b} covers [l, r + 1) x [t, b + 1), as sprite pixels do.
// Each test assumes both masks exist (Instance::hasMask()).
bool instances(const Instance& a, double ax, double ay, const Instance& b);
bool rect(const Instance& b, const Rect& r);
bool point(const Instance& b, double x, double y);
}  // namespace collide

// Instances that never move, bucketed by the cells their boxes cover. The owner marks it
// unchecked at the end of each phase; the next visit then sees whether a member moved after
// all (or lost its mask) and rebuilds, so such a change shows from the next phase on.
// Each cell holds its members in creation order with that order beside them, so a query
// passes over the later ones without reaching the instances themselves. Boxes meet as
// Rect::overlaps says (inclusive edges), so a box sits in the cells of its edges and those
// between. The caller tests each member's live box: a changed scale shows at once.
class StillGrid {
public:
    void add(Instance* i, long long seq) { members_.push_back({i, seq, {}}); stale_ = true; }
    void removeGone();
    void markStale() { stale_ = true; }
    void markUnchecked() { checked_ = false; }
    bool empty() const { return members_.empty(); }
    // Calls fn(instance, seq) for every member in the cells that box meets, in creation
    // order within a cell; a member spanning several cells may come more than once.
    template <class F> void visit(const Rect& box, F&& fn);

private:
    static constexpr double kCell = 128;
    struct Member {
        Instance* inst;
        long long seq;  // creation order
        Rect box;       // empty (right < left) without a mask
    };
    struct Entry {
        Instance* inst;
        long long seq;
    };
    void rebuild();
    void check();
    int cellX(double x) const { return clampCell((x - originX_) * (1 / kCell), cols_); }
    int cellY(double y) const { return clampCell((y - originY_) * (1 / kCell), rows_); }
    static int clampCell(double c, int n) { return c < 0 ? 0 : c >= n ? n - 1 : static_cast<int>(c); }

    std::vector<Member> members_;
    std::vector<unsigned> cellStart_;  // cell c holds entries_[cellStart_[c] .. cellStart_[c + 1])
    std::vector<Entry> entries_;
    double originX_ = 0, originY_ = 0;
    int cols_ = 0, rows_ = 0;
    bool stale_ = true;
    bool checked_ = false;
};

template <class F> void StillGrid::visit(const Rect& box, F&& fn) {
    if (!checked_) check();
    if (stale_) rebuild();
    if (cols_ == 0) return;
    int x0 = cellX(box.left), x1 = cellX(box.right), y0 = cellY(box.top), y1 = cellY(box.bottom);
    for (int cy = y0; cy <= y1; ++cy) {
        const unsigned* row = cellStart_.data() + static_cast<size_t>(cy) * cols_;
        for (int cx = x0; cx <= x1; ++cx)
            for (unsigned e = row[cx], end = row[cx + 1]; e < end; ++e) {
                const Entry& en = entries_[e];
                fn(en.inst, en.seq);
            }
    }
}

}  // namespace gd
