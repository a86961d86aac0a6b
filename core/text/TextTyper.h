#pragma once
// What every typing object (text boxes, question segments, duel bubbles) shares:
// the typing fields, the markup scan and the letter placement.
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/game.h"

namespace gloam {

class TextTyper : public gd::Instance {
public:
    std::vector<std::string> text;  // the pages
    int page = 0;
    int i = 0;  // position (from 1) of the last character handled on the page
    int font = 0;
    gd::Colour color = gd::kWhite;
    double shake = 0;
    int wiggle = 0;
    int wobble = 1;
    int relative = 1;
    int face = 0;
    double letterX = 0, letterY = 0;
    double bubbleStretch = 1;
    int pause = 0;
    int text_speed = 0;
    int text_speed_2 = 1;
    int typeSnd = 52;
    bool literal = false;  // the character at i came escaped: shown as it is

    const std::string& pageText() const;
    // Left edge for a new line: x, plus the portrait margin when there is one.
    virtual double lineStart() const { return x; }
};

// Registers the typing fields on a kind built on TextTyper.
template <class T>
void text_typer_fields(gd::KindBuilder<T>& b) {
    b.template array<std::string>("text", &TextTyper::text);
    b.template field<int>("page", &TextTyper::page);
    b.template field<int>("i", &TextTyper::i);
    b.template field<int>("font", &TextTyper::font);
    b.template field<gd::Colour>("color", &TextTyper::color);
    b.template field<double>("shake", &TextTyper::shake);
    b.template field<int>("wiggle", &TextTyper::wiggle);
    b.template field<int>("wobble", &TextTyper::wobble);
    b.template field<int>("relative", &TextTyper::relative);
    b.template field<int>("face", &TextTyper::face);
    b.template field<double>("letterX", &TextTyper::letterX);
    b.template field<double>("letterY", &TextTyper::letterY);
    b.template field<double>("bubbleStretch", &TextTyper::bubbleStretch);
    b.template field<int>("pause", &TextTyper::pause);
    b.template field<int>("text_speed", &TextTyper::text_speed);
    b.template field<int>("text_speed_2", &TextTyper::text_speed_2);
    b.template field<int>("typeSnd", &TextTyper::typeSnd);
}

// A backslash before '[', '#' or another backslash shows that character as it is
// (no tag, no line break). Texts that carry names typed by players escape them.
std::string text_escape(std::string_view s);

// Character at position pos (from 1) of a text; "" outside it.
std::string text_char_at(std::string_view s, int pos);

// The markup scan at position i of the current page; moves i past the tags read.
void text_mod_scan(TextTyper& t);

// Places the character at position i: "#" breaks the line, anything else
// becomes a letter of the given kind ("Letter" or "LetterPVP").
void add_letter(TextTyper& t, std::string_view letterKind = "Letter");
inline void add_letter_pvp(TextTyper& t) { add_letter(t, "LetterPVP"); }

// Text with every tag the scan would read taken out, repeated until none is left,
// so text from other players cannot reach the markup.
std::string strip_markup(std::string_view s);

// Removes every letter of that kind whose parent is the given object.
void remove_letters_of(gd::Game& game, int parentId, std::string_view letterKind = "Letter");

}  // namespace gloam
