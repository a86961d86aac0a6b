// The dust masks: the row reader on a hand-written fixture, the stored masks' sizes, and the
// effect that turns four rows a frame into dust and is gone after the picture end.
#include <gtest/gtest.h>

#include "battle/vapor.h"
#include "tests/battle/battle_fixture.h"

using namespace gloam;

namespace {

std::vector<std::vector<std::pair<int, int>>> rows_of(const std::string& data, bool& ended, int maxRows = 100) {
    std::vector<std::vector<std::pair<int, int>>> out;
    size_t read = 0;
    ended = false;
    for (int k = 0; k < maxRows && !ended; ++k) {
        std::vector<VaporRun> runs;
        ended = vapor_read_row(data, read, runs);
        auto& row = out.emplace_back();
        for (const VaporRun& r : runs) row.emplace_back(r.column, r.cells);
    }
    return out;
}

TEST(vaporMask, TheReaderTurnsRunsIntoCellsRowByRow) {
    bool ended = false;
    // Row 0: 2 clear, 3 white, 36 clear, 1 white. Row 1: only clear. Row 2: a line break
    // inside the row and codes that give no cells (T, U, ', (). Then "}~~~".
    const auto rows = rows_of("W+y)}VVV}V*\r\nTU'()}~~~", ended);
    ASSERT_TRUE(ended);
    ASSERT_EQ(rows.size(), 4u);  // the closing empty row counts
    EXPECT_EQ(rows[0], (std::vector<std::pair<int, int>>{{4, 3}, {82, 1}}));
    EXPECT_TRUE(rows[1].empty());
    EXPECT_EQ(rows[2], (std::vector<std::pair<int, int>>{{2, 2}, {6, 1}}));
    EXPECT_TRUE(rows[3].empty());
    // The end of the text counts as the picture end; the longest white code is 42 cells.
    const auto open = rows_of("R", ended);
    EXPECT_TRUE(ended);
    EXPECT_EQ(open[0], (std::vector<std::pair<int, int>>{{0, 42}}));
}

TEST(vaporMask, TheStoredMasksHaveTheirSizesAndTheEffectLastsItsPasses) {
    battle_test::BattleGame b;
    gd::test::TestGame& t = b.t;
    gd::Game& g = b.g;
    b.enter(30, 200, 180);
    t.run(1);
    gd::Instance* probe = g.create("obj_vaporized_new", 0, 0);
    ASSERT_NE(probe, nullptr);
    const std::string mask0 = probe->get("mydata").str();
    // Mask 0: 57 cells wide, 101 rows and the closing empty row.
    bool ended = false;
    const auto rows = rows_of(mask0, ended, 1000);
    ASSERT_TRUE(ended);
    EXPECT_EQ(rows.size(), 102u);
    int widest = 0;
    for (const auto& r : rows)
        for (auto [c, n] : r) widest = std::max(widest, c / 2 + n);
    EXPECT_EQ(widest, 57);
    for (int n : {1, 41}) {
        g.callScript("scr_newvapordata", {gd::Value(n)}, probe);
        EXPECT_NE(probe->get("mydata").str(), mask0) << n;
    }
    const std::string last = probe->get("mydata").str();
    for (int n : {42, -1}) {
        g.callScript("scr_newvapordata", {gd::Value(n)}, probe);
        EXPECT_EQ(probe->get("mydata").str(), last) << n;
    }
    probe->destroy();
    t.run(1);
    // The effect: four rows a frame however many views draw it, so mask 0 lasts 26 frames,
    // and its dust goes on.
    for (int v : {0, 1}) {
        gd::View& view = g.view(v);
        view.enabled = true;
        view.x = view.y = 0;
        view.w = view.portW = 640;
        view.h = view.portH = 480;
    }
    gd::Instance* e = g.create("obj_vaporized_new", 100, 50);
    e->sprite_index = g.spriteNumber("sprCactus");
    const int id = e->id();
    // Each frame shows the picture below the rows consumed before it, in both views.
    auto shownTops = [&] {
        std::vector<int> tops;
        for (const gd::DrawCmd& c : g.drawList())
            if (c.op == gd::DrawOp::SpritePart && c.asset == e->sprite_index) tops.push_back(c.partTop);
        return tops;
    };
    t.run(1);
    EXPECT_EQ(shownTops(), (std::vector<int>{0, 0}));
    t.run(1);
    EXPECT_EQ(shownTops(), (std::vector<int>{8, 8}));
    int frames = 2;
    for (; frames < 40 && g.find(id); ++frames) t.run(1);
    EXPECT_EQ(frames, 26);
    EXPECT_GT(g.count("obj_whtpxlgrav"), 0);
    for (gd::Instance* p : g.all("obj_whtpxlgrav")) EXPECT_GE(p->image_xscale, 1);
}

}  // namespace
