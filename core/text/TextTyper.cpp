/*
 * Turns marked-up page text into placed letters for the objects that type. For each character the
 * caller moves i forward, text_mod_scan carries it past tags and an escaping backslash, and
 * add_letter then places what i points at. Tags write straight into the typer, so a setting lasts
 * until another tag or the owner changes it. The literal flag links the two calls: the scan sets
 * it and add_letter uses it up.
 */
#include "core/text/TextTyper.h"

#include <cmath>

#include "core/text/Letter.h"
#include "core/text/TextColours.h"

namespace gloam {

namespace {

// pageText returns a reference, so the empty page needs an object that outlives the call.
const std::string kEmpty;

// text_escape tests the same three characters byte by byte; the two sets must stay equal, or an
// added backslash would show up as text.
bool escapable(char32_t c) { return c == U'[' || c == U'#' || c == U'\\'; }

// Tag arguments come from texts, some of them typed by other players: never let
// a huge or broken number reach an int.
int clamp_arg(std::string_view arg, int lo, int hi) {
    // The range is checked before the cast because converting a double that does not fit an int is
    // undefined. A fraction is cut off: "2.9" gives 2.
    double v = gd::toNumber(arg);
    if (!std::isfinite(v)) return lo;
    if (v < lo) return lo;
    if (v > hi) return hi;
    return static_cast<int>(v);
}

constexpr int kMaxHold = 1000000;

// An unknown tag name does nothing, and an unknown colour, sound or font name keeps the current
// setting; the tag is still taken out of the typed text.
void apply_tag(TextTyper& t, const std::string& name, const std::string& arg) {
    gd::Game& g = t.game();
    if (name == "w") {
        t.pause = clamp_arg(arg, 0, kMaxHold);
    } else if (name == "c") {
        if (const gd::Colour* c = text_colour(arg)) t.color = *c;
    } else if (name == "t") {
        t.text_speed = clamp_arg(arg, 0, kMaxHold);
    } else if (name == "s") {
        // 0 letters per tick would leave the page untyped for ever.
        t.text_speed_2 = clamp_arg(arg, 1, 10000);
    } else if (name == "shake") {
        t.shake = clamp_arg(arg, 0, 1000);
    } else if (name == "snd") {
        // Only names of the built-in table; anything else is ignored.
        if (const gd::SoundInfo* s = g.assets().sounds.byName(arg)) t.typeSnd = s->number;
    } else if (name == "f") {
        if (const gd::FontInfo* f = g.assets().fonts.byName(arg)) t.font = f->number;
    }
}

// Reads the tag that starts at index at (0-based, at a '['). Returns false when
// the tag has no ':' or no ']' after it, which leaves the '[' as text.
bool read_tag(const std::u32string& s, size_t at, std::string& name, std::string& arg, size_t& after) {
    // The outputs are written only after both marks are found, so a failed read leaves them
    // untouched. For "[c:c_red]A" at index 0, after becomes 9, the index of the A.
    size_t colon = s.find(U':', at + 1);
    if (colon == std::u32string::npos) return false;
    size_t close = s.find(U']', colon + 1);
    if (close == std::u32string::npos) return false;
    name.clear();
    arg.clear();
    for (size_t k = at + 1; k < colon; ++k) name += gd::encodeUtf8(s[k]);
    for (size_t k = colon + 1; k < close; ++k) arg += gd::encodeUtf8(s[k]);
    after = close + 1;
    return true;
}

}  // namespace

// A page outside the list, or a box without pages, reads as empty instead of indexing out of
// range.
const std::string& TextTyper::pageText() const {
    return page >= 0 && page < static_cast<int>(text.size()) ? text[page] : kEmpty;
}

std::string text_char_at(std::string_view s, int pos) {
    if (pos < 1) return "";
    return gd::substr1(s, pos, 1);
}

std::string text_escape(std::string_view s) {
    std::string r;
    r.reserve(s.size());
    // Going byte by byte is fine in UTF-8, where these ASCII values never occur inside a longer
    // character.
    for (char c : s) {
        if (c == '[' || c == '#' || c == '\\') r += '\\';
        r += c;
    }
    return r;
}

void text_mod_scan(TextTyper& t) {
    t.literal = false;
    // Decoded first so that i counts characters, not bytes.
    std::u32string s = gd::decodeUtf8(t.pageText());
    const int n = static_cast<int>(s.size());
    // Positions count from 1; s[i - 1] is the character at i.
    if (t.i < 1 || t.i >= n) return;  // nothing there, or the last position
    // A '[' right after a '/' is plain text. This is tested for the first tag only; tags that
    // follow directly are read in the loop.
    if (s[t.i - 1] == U'[' && !(t.i >= 2 && s[t.i - 2] == U'/')) {
        std::string name, arg;
        while (t.i >= 1 && t.i <= n && s[t.i - 1] == U'[') {
            size_t after = 0;
            // A bracket that forms no tag ends the scan with i still on it, so it gets typed. Tags
            // already read keep their effect.
            if (!read_tag(s, static_cast<size_t>(t.i - 1), name, arg, after)) return;
            t.i = static_cast<int>(after) + 1;
            apply_tag(t, name, arg);
        }
    }
    // In "a\#b" with i at 2, i moves to 3 and the '#' is shown as a letter. The bound i < n keeps
    // s[i] inside the text.
    if (t.i >= 1 && t.i < n && s[t.i - 1] == U'\\' && escapable(s[t.i])) {
        ++t.i;
        t.literal = true;
    }
}

void add_letter(TextTyper& t, std::string_view letterKind) {
    gd::Game& g = t.game();
    const std::string& pg = t.pageText();
    std::string ch = text_char_at(pg, t.i);
    const bool literal = t.literal;
    // Cleared before either way out, so the escape covers one character only.
    t.literal = false;
    if (ch == "#" && !literal) {
        t.letterY += std::round((g.textHeight("A", t.font) + 2) * t.bubbleStretch);
        // On a page that opens with a bullet, a line without its own is indented by the width of
        // "* ": in "* Hi#there" the second line starts under the H.
        bool bullet = text_char_at(pg, 1) == "*";
        if (text_char_at(pg, t.i + 1) == "*" || !bullet) t.letterX = t.lineStart();
        else t.letterX = t.lineStart() + g.textWidth("* ", t.font);
        return;
    }
    auto* l = dynamic_cast<Letter*>(g.create(letterKind, t.letterX, t.letterY));
    if (l) {
        l->letter = ch;
        l->font = t.font;
        l->color = t.color;
        l->shake = t.shake;
        l->wiggle = t.wiggle;
        l->wobble = t.wobble;
        l->relative = t.relative;
        // The owner's id is what remove_letters_of matches, so letters of other typers stay.
        l->parent = t.id();
    }
    // The next position moves on even if no letter could be created, which keeps the spacing of
    // the line.
    t.letterX += g.textWidth(ch, t.font) + 1;
}

std::string strip_markup(std::string_view text) {
    std::u32string s = gd::decodeUtf8(text);
    bool changed = true;
    // Ends after the first pass that removes nothing. Each earlier pass shortens the text, so the
    // loop cannot run for ever.
    while (changed) {
        changed = false;
        std::u32string out;
        out.reserve(s.size());
        for (size_t k = 0; k < s.size();) {
            std::string name, arg;
            size_t after = 0;
            if (s[k] == U'\\' && k + 1 < s.size() && escapable(s[k + 1])) {
                out += s[k];  // stays escaped until the last pass
                out += s[k + 1];
                k += 2;
                continue;
            }
            if (s[k] == U'[' && read_tag(s, k, name, arg, after)) {
                k = after;
                changed = true;
                continue;
            }
            out += s[k++];
        }
        s = std::move(out);
    }
    std::string r;
    for (size_t k = 0; k < s.size(); ++k) {
        if (s[k] == U'\\' && k + 1 < s.size() && escapable(s[k + 1])) ++k;
        r += gd::encodeUtf8(s[k]);
    }
    return r;
}

void remove_letters_of(gd::Game& game, int parentId, std::string_view letterKind) {
    for (gd::Instance* inst : game.all(letterKind))
        if (auto* l = dynamic_cast<Letter*>(inst); l && l->parent == parentId) l->destroy();
}

}  // namespace gloam
