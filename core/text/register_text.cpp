/*
 * Makes the text objects and their functions available to the game by name. The kinds are
 * registered so that instances can be created from a string, and each script is a small wrapper
 * that unpacks a list of values into typed arguments, calls the C++ function and returns 0. A
 * missing argument becomes an empty string or 0 instead of an error.
 */
#include "core/text/register_text.h"

#include "core/text/Letter.h"
#include "core/text/QuestionBox.h"
#include "core/text/SpeechBubble.h"
#include "core/text/SpeechBubblePVP.h"
#include "core/text/SpeechChat.h"
#include "core/text/TextBox.h"

namespace gloam {

namespace {

std::string arg_str(const std::vector<gd::Value>& a, size_t k) { return k < a.size() ? a[k].str() : std::string(); }
double arg_num(const std::vector<gd::Value>& a, size_t k) { return k < a.size() ? a[k].num() : 0; }
// Numbers that came over the wire: keep them in range before they become ints.
int arg_int(const std::vector<gd::Value>& a, size_t k) {
    // NaN fails both comparisons and gives -1, as 3e10 does; 2.9 becomes 2. A missing argument
    // gives 0, not -1.
    double v = arg_num(a, k);
    return v > -1e9 && v < 1e9 ? static_cast<int>(v) : -1;
}
// Each argument becomes one page, in order; no arguments give an empty list.
std::vector<std::string> arg_pages(const std::vector<gd::Value>& a) {
    std::vector<std::string> pages;
    for (const gd::Value& v : a) pages.push_back(v.str());
    return pages;
}

}  // namespace

void register_text(gd::Game& game) {
    // Names must match those used at creation, such as "TextBox" in createDialogueBox and "Letter"
    // or "LetterPVP" in add_letter.
    game.addDescribed<TextBox>("TextBox");
    game.addDescribed<Letter>("Letter");
    game.addDescribed<LetterPVP>("LetterPVP");
    game.addDescribed<QuestionBox>("QuestionBox");
    game.addDescribed<QuestionCursor>("QuestionCursor");
    game.addDescribed<SpeechChat>("SpeechChat");
    game.addDescribed<SpeechBubblePVP>("SpeechBubblePVP");
    game.addDescribed<SpeechBubble>("SpeechBubble");

    // The calling instance acts as the speaker, so its sound field picks the voice.
    game.addScript("scrCreateTextBox", [](gd::Game& g, gd::Instance* self, const std::vector<gd::Value>& a) {
        scrCreateTextBox(g, self, arg_pages(a));
        return gd::Value(0);
    });
    game.addScript("scrCreateFaceBox", [](gd::Game& g, gd::Instance*, const std::vector<gd::Value>& a) {
        // Order is text, sprite, frame, voice, font. The frame stays a double; a missing sprite is
        // 0, which means no portrait.
        scrCreateFaceBox(g, arg_str(a, 0), arg_int(a, 1), arg_num(a, 2), arg_int(a, 3), arg_int(a, 4));
        return gd::Value(0);
    });
    game.addScript("scrAddQuestionEvent", [](gd::Game& g, gd::Instance* self, const std::vector<gd::Value>& a) {
        scrAddQuestionEvent(g, self, arg_str(a, 0), arg_str(a, 1), arg_str(a, 2));
        return gd::Value(0);
    });
    game.addScript("scrCreateQuestionBox", [](gd::Game& g, gd::Instance*, const std::vector<gd::Value>& a) {
        // The list is handed over unconverted, so the called function has to interpret the values
        // itself.
        scrCreateQuestionBox(g, a);
        return gd::Value(0);
    });
    game.addScript("scrBubbleChat", [](gd::Game& g, gd::Instance*, const std::vector<gd::Value>& a) {
        // The player id stays a double, so arg_int's range limit does not apply to it; font and
        // voices out of range arrive as -1.
        scrBubbleChat(g, arg_str(a, 0), arg_num(a, 1), arg_int(a, 2), arg_int(a, 3), arg_int(a, 4), arg_int(a, 5),
                      arg_int(a, 6));
        return gd::Value(0);
    });
    game.addScript("scrSpeechBubblePVP", [](gd::Game& g, gd::Instance* self, const std::vector<gd::Value>& a) {
        scrSpeechBubblePVP(g, self, arg_str(a, 0), arg_int(a, 1), arg_int(a, 2), arg_int(a, 3), arg_int(a, 4),
                           arg_int(a, 5));
        return gd::Value(0);
    });
    game.addScript("scrSpeechBubble", [](gd::Game& g, gd::Instance* self, const std::vector<gd::Value>& a) {
        scrSpeechBubble(g, self, arg_pages(a));
        return gd::Value(0);
    });
    game.addScript("scrChatFont", [](gd::Game& g, gd::Instance*, const std::vector<gd::Value>&) {
        scrChatFont(g);
        return gd::Value(0);
    });
}

}  // namespace gloam
