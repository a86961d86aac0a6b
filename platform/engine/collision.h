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

// Instances that never move, bucketed by the cells their boxes cover. Members are kept
// in creation order. The owner marks it stale when its members change; check() rebuilds
// it when a member has moved after all (seen at the next phase, not mid-handler).
class StillGrid {
public:
    void add(Instance* i) { members_.push_back({i, {}}); stale_ = true; }
    void removeGone();
    void markStale() { stale_ = true; }
    void markUnchecked() { checked_ = false; }
    bool empty() const { return members_.empty(); }
    // Calls fn(instance) for every member whose cell range meets box, possibly more than once.
    template <class F> void visit(const Rect& box, F&& fn);

private:
    static constexpr double kCell = 128;
    void rebuild();
    void check();
    int cellX(double x) const { return clampCell((x - originX_) * (1 / kCell), cols_); }
    int cellY(double y) const { return clampCell((y - originY_) * (1 / kCell), rows_); }
    static int clampCell(double c, int n) { return c < 0 ? 0 : c >= n ? n - 1 : static_cast<int>(c); }

    std::vector<std::pair<Instance*, Rect>> members_;
    std::vector<std::vector<Instance*>> cells_;
    double originX_ = 0, originY_ = 0;
    int cols_ = 0, rows_ = 0;
    bool stale_ = true;
    bool checked_ = false;
};

template <class F> void StillGrid::visit(const Rect& box, F&& fn) {
    if (!checked_) check();
    if (stale_) rebuild();
    if (cols_ == 0) return;
    int x0 = cellX(box.left), x1 = cellX(box.right + 1), y0 = cellY(box.top), y1 = cellY(box.bottom + 1);
    for (int cy = y0; cy <= y1; ++cy)
        for (int cx = x0; cx <= x1; ++cx)
            for (Instance* i : cells_[static_cast<size_t>(cy) * cols_ + cx]) fn(i);
}

}  // namespace gd
