/*
 * Pins down the small shared helpers: text wrapping and cutting, outlined drawing, experience and
 * room labels, healing, and the toast messages. The text tests measure in a monospaced font, so a
 * width can be written as a number of characters. The drawing tests run a frame and then search
 * the draw list for the commands it left. The toast tests step frame by frame, because the length
 * of each phase is what they check.
 */
#include <set>
#include "battle/battle.h"
#include "core/draw_helpers.h"
#include "core/toasts.h"
#include "tests/core/core_fixture.h"
#include "core/roomAU.h"

using namespace gloam;

namespace {

struct Mono {
    gd::test::TestGame t{core_options()};
    // Width of one character. It is measured after the boot and the font change, since it depends
    // on the font in use.
    double w = 0;
    Mono() {
        boot_to(t, room_no(t, "room_unused_255"));
        t->setFont("bit");  // monospaced: every character has the same width
        w = t->textWidth("a");
    }
    std::string wrap(const std::string& s, double width, bool split) {
        // The 1 selects the default line break, which comes out as "#"; a string in its place is
        // inserted as the break itself.
        return string_wordwrap_width(t.game(), s, width, 1, split);
    }
};

TEST(coreHelpers, WordWrap) {
    Mono m;
    ASSERT_GT(m.w, 0);
    EXPECT_DOUBLE_EQ(m.t->textWidth("abcdefgh"), 8 * m.w);
    // "abc def " with its trailing space is exactly 8 characters, so it fills the line, and the
    // space stays in front of the break.
    EXPECT_EQ(m.wrap("abc def ghi", 8 * m.w, false), "abc def #ghi");
    // The trailing space counts towards the width: "abc def " needs 8 and only 7 fit, so the break
    // moves before "def". The remaining "def ghi" is exactly 7.
    EXPECT_EQ(m.wrap("abc def ghi", 7 * m.w, false), "abc #def ghi");
    // Without split a word longer than the line stays whole; with it, ten characters at width 4
    // become pieces of 4, 4 and 2.
    EXPECT_EQ(m.wrap("abcdefghij", 4 * m.w, false), "abcdefghij");
    EXPECT_EQ(m.wrap("abcdefghij", 4 * m.w, true), "abcd#efgh#ij");
    EXPECT_EQ(string_wordwrap_width(m.t.game(), "abc def", 4 * m.w, "\n", false), "abc \ndef");
    // Characters each wider than the width: ends, one character per line.
    EXPECT_EQ(m.wrap("abc", 0.5 * m.w, true), "a#b#c");
    EXPECT_EQ(m.wrap("", 10, true), "");
}

TEST(coreHelpers, StringLimit) {
    const std::string fifty(50, 'x');
    EXPECT_EQ(string_limit(fifty, 45, ""), std::string(45, 'x'));
    // The limit includes the tail: 7 characters plus 3 dots make 10.
    EXPECT_EQ(string_limit("abcdefghijklmno", 10, "..."), "abcdefg...");
    EXPECT_EQ(string_limit("short", 10, "..."), "short");
    // A limit shorter than the tail gives the tail alone, so the result can be longer than the
    // limit.
    EXPECT_EQ(string_limit("abcdef", 1, "..."), "...");
}

// Draws an outlined text in red in the screen overlay.
class OutlineProbe : public gd::Instance {
public:
    // The draw colour right after the helper returns, which shows whether the caller's colour was
    // put back.
    gd::Colour after = 0;
    void onDrawGui() override {
        game().setColour(gd::kRed);
        draw_text_outline(game(), 10, 10, "hi");
        after = game().colour();
    }
};

TEST(coreHelpers, OutlineDrawsEightBlackPassesThenTheColourAndKeepsIt) {
    gd::test::TestGame t(core_options());
    t->addKind<OutlineProbe>("OutlineProbe");
    boot_to(t, room_no(t, "room_unused_255"));
    auto* probe = t->create<OutlineProbe>();
    t.run(1);
    EXPECT_EQ(probe->after, gd::kRed);
    std::vector<gd::DrawCmd> passes;
    for (const gd::DrawCmd& c : t->drawList())
        if (c.op == gd::DrawOp::Text && c.text == "hi") passes.push_back(c);
    ASSERT_EQ(passes.size(), 9u);
    // A set drops duplicates, so a size of 8 means that no two black passes share a position. The
    // coloured pass comes last and lies on top of them.
    std::set<std::pair<double, double>> offsets;
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(passes[i].colour, gd::kBlack);
        offsets.insert({passes[i].x - 10, passes[i].y - 10});
    }
    EXPECT_EQ(offsets.size(), 8u);
    EXPECT_EQ(offsets.count({0, 0}), 0u);
    EXPECT_EQ(passes[8].colour, gd::kRed);
    EXPECT_DOUBLE_EQ(passes[8].x, 10);
}

TEST(coreHelpers, NextExpAndRoomLabels) {
    // Levels 19 to 28 share one value, and levels below 1 get the same 50000 as level 29.
    const std::pair<double, int> exp[] = {{1, 10}, {2, 20}, {9, 2300}, {18, 19000}, {19, 20000},
                                          {28, 20000}, {29, 50000}, {0, 50000}, {-3, 50000}};
    for (auto [level, need] : exp) EXPECT_EQ(nextEXP(level), need) << level;
    Mono m;
    EXPECT_EQ(roomAU(m.t.game(), room_no(m.t, "room_brisselm_town")), "QUILLMARSH??");
    EXPECT_EQ(roomAU(m.t.game(), room_no(m.t, "room_town_church")), "QUILLMARSH??");
    // The spawn point gets a different label from the town although both room names begin alike.
    EXPECT_EQ(roomAU(m.t.game(), room_no(m.t, "room_brisselm_spawnpoint")), "GLOAMDEEP");
    EXPECT_EQ(roomAU(m.t.game(), room_no(m.t, "room_combat")), "GLOAMDEEP");
}

TEST(coreHelpers, HealPlayerOverworld) {
    Mono m;
    gd::Game& g = m.t.game();
    GlobalCont* gc = global_cont(g);
    // maxHP is worked out from the level during a frame, so one must run before healing can stop
    // at the new maximum of 20.
    g.global("Level") = 1;
    m.t.run(1);
    gc->hp = 10;
    heal_player(g, 5);
    EXPECT_EQ(gc->hp, 15);
    heal_player(g, 50);
    EXPECT_EQ(gc->hp, 20);
    // The pet's experience while the pet menu is open.
    g.global("petMenu") = 1;
    // Here the healed amount becomes experience, and one call can pass several levels: 70 - 20 -
    // 40 = 10. Both steps cost twice what nextEXP gives for levels 1 and 2.
    g.global("petlevel") = 1;
    g.global("petxp") = 0;
    heal_player(g, 70);  // 20 to level 2, 40 to level 3, 10 left
    EXPECT_EQ(g.global("petlevel").num(), 3);
    EXPECT_EQ(g.global("petxp").num(), 10);
    EXPECT_EQ(gc->hp, 20);
}

// ---- toasts ----------------------------------------------------------------------

TEST(coreToasts, FadeInHoldFadeOutAndGo) {
    Mono m;
    gd::Game& g = m.t.game();
    zov_popup(g, "Saved", gd::kYellow);
    PopUp* p = g.first<PopUp>();
    ASSERT_NE(p, nullptr);
    // Placed from the size of the view, centred across and 70 below the middle.
    EXPECT_DOUBLE_EQ(p->x, g.view(0).w / 2);
    EXPECT_DOUBLE_EQ(p->y, g.view(0).h / 2 + 70);
    m.t.run(19);
    EXPECT_LT(p->image_alpha, 1);
    m.t.run(1);  // full after 20 frames
    EXPECT_DOUBLE_EQ(p->image_alpha, 1);
    m.t.run(34);  // held 35 frames in all
    // f is 1 while the toast is held and 2 from frame 55, when the fade out starts.
    EXPECT_EQ(p->f, 1);
    EXPECT_DOUBLE_EQ(p->image_alpha, 1);
    m.t.run(1);
    EXPECT_EQ(p->f, 2);
    m.t.run(19);  // clear 20 frames after the fade out began
    EXPECT_DOUBLE_EQ(p->image_alpha, 0);
    // The toast is invisible from frame 74 but exists until frame 109, so counting PopUp objects
    // does not tell whether one can be seen.
    m.t.run(34);
    EXPECT_EQ(g.count<PopUp>(), 1);
    m.t.run(1);
    EXPECT_EQ(g.count<PopUp>(), 0);
}

TEST(coreToasts, FontByRoomAndGoneWithTheRoom) {
    Mono m;
    gd::Game& g = m.t.game();
    auto toastFonts = [&] {
        std::set<int> fonts;
        // Matches the outline passes as well as the coloured one, so a single font in the set
        // means that both use the same. "Hi#two" is found too, because its lines are drawn
        // separately.
        for (const gd::DrawCmd& c : g.drawList())
            if (c.op == gd::DrawOp::Text && c.text == "Hi") fonts.insert(c.asset);
        return fonts;
    };
    g.gotoRoom(room_no(m.t, "room_menu"));  // a menu room without a service host to lose
    m.t.run(1);
    zov_popup(g, "Hi#two", gd::kRed);
    m.t.run(3);
    EXPECT_EQ(toastFonts(), std::set<int>{g.assets().fonts.number("bit")});
    int lines = 0;
    for (const gd::DrawCmd& c : g.drawList())
        if (c.op == gd::DrawOp::Text && c.colour == gd::kRed) ++lines;
    EXPECT_EQ(lines, 2);  // "Hi" and "two", each over its outline
    // The toast is only a few frames old here, so it is the room change that removes it and not
    // the end of its time.
    g.gotoRoom(room_no(m.t, "room_ruins_puzzle1"));
    m.t.run(1);
    EXPECT_EQ(g.count<PopUp>(), 0);
    zov_popup(g, "Hi", gd::kRed);
    m.t.run(3);
    EXPECT_EQ(toastFonts(), std::set<int>{g.assets().fonts.number("bit_overworld")});
}

}  // namespace
