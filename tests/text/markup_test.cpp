// The markup scan and the typing clock, one page per row, typed by a real box.
#include <optional>

#include "tests/text/text_fixture.h"

namespace {

struct TypedLetter {
    std::string ch;
    long long frame;  // 1 = the box's first update
    gd::Colour colour;
    int font;
    double shake;
    double x, y;
};

struct TypeOut {
    std::vector<TypedLetter> letters;
    std::vector<int> plays;
    long long completeFrame = -1;
};

TextBox* label(TextWorld& w, const std::string& page, int voice) {
    auto* box = dynamic_cast<TextBox*>(w.g().create("TextBox", 30, 170));
    box->relative = 0;
    box->wobble = 0;
    box->font = 15;
    box->typeSnd = voice;
    box->text = {page};
    return box;
}

TypeOut type_out(TextWorld& w, TextBox* box, int frames) {
    TypeOut out;
    int id = box->id();
    size_t mark = w.soundMark();
    long long start = w.frame();
    std::vector<int> seen;
    for (int f = 0; f < frames; ++f) {
        w.run();
        for (Letter* l : w.letters()) {
            if (l->parent != id || std::find(seen.begin(), seen.end(), l->id()) != seen.end()) continue;
            seen.push_back(l->id());
            out.letters.push_back({l->letter, w.frame() - start, l->color, l->font, l->shake, l->anchorX, l->anchorY});
        }
        auto* b = w.g().findAs<TextBox>(id);
        if (b && b->complete && out.completeFrame < 0) out.completeFrame = w.frame() - start;
    }
    out.plays = w.playsSince(mark);
    return out;
}

struct MarkupCase {
    const char* name;
    std::string page;
    int voice;
    std::vector<std::string> chars;
    std::vector<long long> frames;
    std::vector<int> plays;
    long long complete = -1;              // checked when >= 0
    std::optional<gd::Colour> colour;     // of every letter
    std::optional<int> font;              // of the last letter
    std::optional<double> shake;          // of the last letter

    MarkupCase(const char* n, std::string p, int v, std::vector<std::string> ch, std::vector<long long> fr,
               std::vector<int> pl, long long comp = -1, std::optional<gd::Colour> col = std::nullopt,
               std::optional<int> fo = std::nullopt, std::optional<double> sh = std::nullopt)
        : name(n), page(std::move(p)), voice(v), chars(std::move(ch)), frames(std::move(fr)), plays(std::move(pl)),
          complete(comp), colour(col), font(fo), shake(sh) {}
};

const gd::Colour kRedC = 255, kLimeC = 65280;

const std::vector<MarkupCase> kCases = {
    // Voice for letters only; the hold takes the tick it was read in plus its 15 frames.
    {"hold", "* ab[w:15]c", 53, {"*", " ", "a", "b", "c"}, {1, 2, 3, 4, 20}, {53, 53, 53}},
    {"unknown_colour_keeps", "[c:c_red]a[c:c_pink]b", 53, {"a", "b"}, {1, 2}, {53, 53}, -1, kRedC},
    {"chained_tags", "[c:c_lime][shake:2]a", 50, {"a"}, {1}, {}, -1, kLimeC, std::nullopt, 2.0},
    {"bracket_after_slash", "/[w:5]x", 50, {"/", "[", "w", ":", "5", "]", "x"}, {1, 2, 3, 4, 5, 6, 7}, {}},
    {"bracket_last", "ab[", 50, {"a", "b", "["}, {1, 2, 3}, {}},
    {"unterminated_tag", "[w5 a", 50, {"[", "w", "5", " ", "a"}, {1, 2, 3, 4, 5}, {}},
    // A page ending in a hold: no empty letter; complete at the first step after the hold.
    {"page_ends_in_hold", "* ab[w:3]", 53, {"*", " ", "a", "b"}, {1, 2, 3, 4}, {53, 53}, 8},
    // A page ending in another tag: one empty letter, still voiced.
    {"page_ends_in_tag", "ab[c:c_blue]", 53, {"a", "b", ""}, {1, 2, 3}, {53, 53, 53}, 4},
    {"voice_tag", "[snd:sndTimidDemon]ab", 53, {"a", "b"}, {1, 2}, {116, 116}},
    {"voice_tag_unknown_name", "[snd:../sndTimidDemon]ab", 53, {"a", "b"}, {1, 2}, {53, 53}},
    {"font_tag_and_unknown_font", "[f:fnt_8]a[f:nope]b", 50, {"a", "b"}, {1, 2}, {}, -1, std::nullopt, 8},
    {"ticks_every_t", "[t:3]abc", 50, {"a", "b", "c"}, {1, 4, 7}, {}},
    {"steps_per_tick_from_next_tick", "[s:2]abcd", 50, {"a", "b", "c", "d"}, {1, 2, 2, 3}, {}},
    {"negative_hold_is_none", "a[w:-5]b", 50, {"a", "b"}, {1, 2}, {}},
    {"zero_steps_per_tick_still_types", "[s:0]ab", 50, {"a", "b"}, {1, 2}, {}},
    {"silent_voice", "* ab", 50, {"*", " ", "a", "b"}, {1, 2, 3, 4}, {}},
    {"empty_page", "", 53, {}, {}, {}, 1},
};

class textMarkup : public ::testing::TestWithParam<MarkupCase> {};

TEST_P(textMarkup, TypesAsTheScanSays) {
    const MarkupCase& c = GetParam();
    TextWorld w;
    TextBox* box = label(w, c.page, c.voice);
    TypeOut out = type_out(w, box, 40);
    std::vector<std::string> chars;
    std::vector<long long> frames;
    for (auto& l : out.letters) {
        chars.push_back(l.ch);
        frames.push_back(l.frame);
    }
    EXPECT_EQ(chars, c.chars);
    EXPECT_EQ(frames, c.frames);
    EXPECT_EQ(out.plays, c.plays);
    if (c.complete >= 0) {
        EXPECT_EQ(out.completeFrame, c.complete);
    }
    if (c.colour) {
        for (auto& l : out.letters) EXPECT_EQ(l.colour, *c.colour) << l.ch;
    }
    if (c.font) {
        EXPECT_EQ(out.letters.back().font, *c.font);
    }
    if (c.shake) {
        EXPECT_DOUBLE_EQ(out.letters.back().shake, *c.shake);
    }
}

INSTANTIATE_TEST_SUITE_P(textPages, textMarkup, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// "#" continues under the text after the bullet, except before another bullet
// or on a page without one.
TEST(textMarkupLines, LineBreaksIndentUnderTheBullet) {
    struct Row {
        std::string page;
        bool indented;
    };
    for (const Row& row : {Row{"* ab#cd", true}, Row{"* ab#* cd", false}, Row{"ab#cd", false}}) {
        TextWorld w;
        gd::Game& g = w.g();
        TextBox* box = label(w, row.page, 50);
        double x0 = box->x, y0 = box->y;
        TypeOut out = type_out(w, box, 20);
        // The first letter of the second line.
        const TypedLetter* second = nullptr;
        for (auto& l : out.letters)
            if (l.y > y0) {
                second = &l;
                break;
            }
        ASSERT_NE(second, nullptr) << row.page;
        double indent = row.indented ? g.textWidth("* ", 15) : 0;
        EXPECT_DOUBLE_EQ(second->x, x0 + indent) << row.page;
        EXPECT_DOUBLE_EQ(second->y, y0 + std::round(g.textHeight("A", 15) + 2)) << row.page;
    }
}

TEST(textMarkupStrip, TextFromOthersLosesEveryTag) {
    EXPECT_EQ(strip_markup("hi [snd:sndTimidDemon]there"), "hi there");
    // Read as the scan reads it: "[[w:1]" is one tag; no "[" is left to start another.
    EXPECT_EQ(strip_markup("[[w:1]w:999]x"), "w:999]x");
    EXPECT_EQ(strip_markup("a [ b"), "a [ b");
    EXPECT_EQ(strip_markup("/[c:c_red]x"), "/x");
}

}  // namespace
