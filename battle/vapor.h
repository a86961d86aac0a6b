#pragma once
// The dust effect: a picture dissolves from the top down into rising white dust, four rows
// of a stored mask (run-length rows of 2 x 2 pixel cells) each frame.
#include <string>
#include <vector>

#include "platform/engine/game.h"

namespace gloam {

// One white run of a mask row: where it starts (pixels from the left) and its cells.
struct VaporRun {
    int column = 0;
    int cells = 0;
};

// Reads one mask row from `read` on, up to its row end ("}") or the picture end ("~", or the
// end of the text), leaving `read` past it; the row's white runs go to `out`. True when the
// row ended the picture.
bool vapor_read_row(const std::string& data, size_t& read, std::vector<VaporRun>& out);

// The dust effect obj_vaporized_new: set its sprite, frame and scale (and its top-left x, y).
class obj_vaporized_new : public gd::Instance {
public:
    static void describe(gd::KindBuilder<obj_vaporized_new>& b);
    std::string mydata;
    int myread = 0, line = 0, finishedreading = 0;
    double wd = 200;
    int spec = 0;
    void onCreate() override;
    void onDraw() override;
    // Turns the next four rows into dust; once per frame, however many views draw it.
    void advance();

private:
    long long advancedAt_ = -1;
    int shownLine_ = 0;
    void dust(const VaporRun& run);
};

// A dust particle: drifts sideways and falls upward until its animation ends.
class obj_whtpxlgrav : public gd::Instance {
public:
    static void describe(gd::KindBuilder<obj_whtpxlgrav>&) {}
    void onCreate() override;
    void onStep() override;
    void onAnimationEnd() override { destroy(); }
};

void register_vapor(gd::Game& game);

}  // namespace gloam
