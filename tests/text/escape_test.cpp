// A backslash makes '[', '#' and itself plain letters: names typed by players show as typed.
#include <set>
#include "core/text/TextBox.h"
#include "core/text/TextTyper.h"
#include "tests/text/text_fixture.h"

namespace {

struct EscapeRow {
    std::string page, typed;
    int lines;
};

TEST(textEscape, EscapedCharactersAreTypedAsLetters) {
    // C++ halves the backslashes: the first page is a\#b. A bare # starts a line and types
    // nothing, a backslash before an ordinary letter or at the end types itself, and in the fourth
    // page the first backslash escapes the second, so the # still breaks.
    for (const EscapeRow& row : {EscapeRow{"a\\#b", "* a#b", 1}, EscapeRow{"a#b", "* ab", 2},
                                 EscapeRow{"\\[w:50]x", "* [w:50]x", 1}, EscapeRow{"\\\\#x", "* \\x", 2},
                                 EscapeRow{"end\\", "* end\\", 1}, EscapeRow{"\\a", "* \\a", 1}}) {
        SCOPED_TRACE(row.page);
        TextWorld w;
        gd::Game& g = w.g();
        TextBox* box = scrCreateTextBox(g, nullptr, {row.page});
        ASSERT_NE(box, nullptr);
        w.run(60);
        EXPECT_EQ(w.typed(), row.typed);
        // Letters of one line share a y, so the distinct heights count the lines.
        std::set<double> ys;
        for (Letter* l : w.letters()) ys.insert(l->y);
        EXPECT_EQ(static_cast<int>(ys.size()), row.lines);
        EXPECT_EQ(box->pause, 0);  // the escaped wait is no wait
    }
}

TEST(textEscape, EscapeMakesAnyNameSafe) {
    // The last name already looks escaped; it has to come back with its own backslash.
    for (const std::string name : {"[c:c_red]Bob#", "a\\b", "plain", "\\["}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(strip_markup(text_escape(name)), name);
        TextWorld w;
        scrCreateTextBox(w.g(), nullptr, {text_escape(name)});
        w.run(60);
        EXPECT_EQ(w.typed(), "* " + name);
    }
}

}  // namespace
