/*
 * Dissolves a sprite from the top down into rising dust. A mask text lists, row by row, which
 * cells of the picture are filled; vapor_read_row decodes one row, and dust creates particles for
 * its runs. onDraw drives it all: once a frame it lets advance consume four rows, then draws the
 * part of the sprite not yet consumed. The masks are loaded at registration and handed out by
 * scr_newvapordata.
 */
#include "battle/vapor.h"

#include <nlohmann/json.hpp>

#include "platform/engine/data_file.h"

namespace gloam {

namespace {

constexpr int kMasks = 42;

struct VaporMasks {
    std::vector<std::string> masks;
};

}  // namespace

// Characters 86 to 121 skip 1 to 36 cells, and 41 to 82 are a filled run of 1 to 42 cells, each
// cell two pixels wide. "W)}" skips two cells, gives a run of one cell at column 4 and ends the
// row. `read` is left behind the end mark, ready for the next row, and runs are appended to `out`
// without clearing it. True means the picture is finished.
bool vapor_read_row(const std::string& data, size_t& read, std::vector<VaporRun>& out) {
    int column = 0;
    while (read < data.size()) {
        const unsigned char c = static_cast<unsigned char>(data[read++]);
        if (c == '}') return false;
        if (c == '~') return true;
        if (c >= 86 && c <= 121) {
            column += 2 * (c - 85);
        } else if (c >= 41 && c <= 82) {
            out.push_back(VaporRun{column, c - 40});
            column += 2 * (c - 40);
        }
    }
    return true;  // the end of the text counts as the picture end
}

void obj_vaporized_new::onCreate() {
    // Mask 0 is the default. Another mask has to be set before the first draw, because from then
    // on `myread` is a position inside the current text.
    game().callScript("scr_newvapordata", {gd::Value(0)}, this);
    myread = 0;
    line = 0;
    finishedreading = 0;
    wd = 200;
    spec = 0;
    image_speed = 0;
}

void obj_vaporized_new::dust(const VaporRun& run) {
    gd::Game& g = game();
    // A wide picture gets one particle per run, stretched to the run's cell count, which keeps the
    // number of instances down. Otherwise each cell gets its own, two pixels apart.
    if (wd > 120 && spec == 0) {
        if (gd::Instance* p = g.create("obj_whtpxlgrav", x + run.column, y + 2 * line)) p->image_xscale = run.cells;
        return;
    }
    for (int i = 0; i < run.cells; ++i) g.create("obj_whtpxlgrav", x + run.column + 2 * i, y + 2 * line + 2);
}

void obj_vaporized_new::advance() {
    if (finishedreading) return;
    std::vector<VaporRun> runs;
    // Four rows of two pixels each, so the upper edge sinks by 8 pixels a frame.
    for (int k = 0; k < 4; ++k) {
        runs.clear();
        size_t read = static_cast<size_t>(myread);
        const bool end = vapor_read_row(mydata, read, runs);
        myread = static_cast<int>(read);
        for (const VaporRun& r : runs) dust(r);
        ++line;
        if (end) {
            finishedreading = 1;
            destroy();
            return;
        }
    }
}

void obj_vaporized_new::onDraw() {
    gd::Game& g = game();
    // The rows are consumed once per frame; every view of that frame shows the same part.
    if (advancedAt_ != g.frame()) {
        advancedAt_ = g.frame();
        // Taken before advance, so the rows turning to dust in this frame are still drawn: the
        // first frame shows the sprite from 0, the second from 8.
        shownLine_ = line;
        advance();
    }
    const gd::SpriteInfo* s = g.sprite(sprite_index);
    if (!s) return;
    const int top = 2 * shownLine_;
    // The source starts `top` pixels down and is drawn equally far below y, so at a vertical scale
    // of 1 the remaining part does not move.
    g.drawSpritePart(sprite_index, image_index, 0, top, static_cast<int>(wd), s->height - top, x,
                     y + 2 * shownLine_, image_xscale, image_yscale, gd::kWhite, 1);
}

void obj_whtpxlgrav::onCreate() {
    gd::Game& g = game();
    sprite_index = g.spriteNumber("sprWhtPxl");
    image_speed = 0.2;
    // With y pointing down and angles counter-clockwise, 90 is upwards, so the dust speeds up as
    // it rises.
    gravity_direction = 90;
    gravity = g.random(0.2, 0.7);
    hspeed = g.random(-2, 2);
}

void obj_whtpxlgrav::onStep() {
    // The dust has no timer; leaving the room is what ends it.
    if (outsideRoom()) destroy();
}

void obj_vaporized_new::describe(gd::KindBuilder<obj_vaporized_new>& b) {
    b.field("mydata", &obj_vaporized_new::mydata)
        .field("myread", &obj_vaporized_new::myread)
        .field("line", &obj_vaporized_new::line)
        .field("finishedreading", &obj_vaporized_new::finishedreading)
        .field("wd", &obj_vaporized_new::wd)
        .field("spec", &obj_vaporized_new::spec);
}

void register_vapor(gd::Game& game) {
    gd::DataFile f(game.assets().dataDir(), "vapor_masks.json");
    const nlohmann::json& rows = f.rows("masks");
    f.expectRows(rows, kMasks, "masks");
    auto& masks = game.ext<VaporMasks>().masks;
    masks.assign(kMasks, std::string());
    f.eachRow(rows, [&](const nlohmann::json& j, size_t i) {
        // Masks are later picked by their position, so each row's `n` has to equal its index.
        if (j.at("n").get<size_t>() != i) throw std::runtime_error("masks out of order");
        masks[i] = j.at("data").get<std::string>();
    }, "mask");
    game.addDescribed<obj_vaporized_new>("obj_vaporized_new");
    game.addDescribed<obj_whtpxlgrav>("obj_whtpxlgrav");
    // scr_newvapordata(n): the caller's mydata becomes mask n (0..41); other numbers change nothing.
    game.addScript("scr_newvapordata", [](gd::Game& g, gd::Instance* self, const std::vector<gd::Value>& a) {
        const auto& m = g.ext<VaporMasks>().masks;
        if (!self || a.empty() || !a[0].isNumber()) return gd::Value(0);
        const double n = a[0].num();
        // The range is tested before the cast, so only a value that fits is converted; 2.5 fails
        // the last test and leaves mydata as it was.
        if (n >= 0 && n < static_cast<double>(m.size()) && n == static_cast<int>(n))
            self->set("mydata", m[static_cast<size_t>(n)]);
        return gd::Value(0);
    });
}

}  // namespace gloam
