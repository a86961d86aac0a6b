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
    double v = arg_num(a, k);
    return v > -1e9 && v < 1e9 ? static_cast<int>(v) : -1;
}
std::vector<std::string> arg_pages(const std::vector<gd::Value>& a) {
    std::vector<std::string> pages;
    for (const gd::Value& v : a) pages.push_back(v.str());
    return pages;
}

}  // namespace

void register_text(gd::Game& game) {
    {
        auto b = game.addKind<TextBox>("TextBox");
        text_typer_fields(b);
        b.field("max_page", &TextBox::max_page)
            .field("max_i", &TextBox::max_i)
            .field("complete", &TextBox::complete)
            .field("firstFrame", &TextBox::firstFrame)
            .field("draw_box", &TextBox::draw_box)
            .field("box_x", &TextBox::box_x)
            .field("box_y", &TextBox::box_y)
            .field("face_index", &TextBox::face_index)
            .field("face_x", &TextBox::face_x)
            .field("face_y", &TextBox::face_y)
            .field("up", &TextBox::up)
            .field("controllable", &TextBox::controllable)
            .field("controlCooldown", &TextBox::controlCooldown)
            .field("clean", &TextBox::clean)
            .field("instant", &TextBox::instant)
            .field("del", &TextBox::del)
            .field("questionSegment", &TextBox::questionSegment)
            .field("parent", &TextBox::parent)
            .field("battle", &TextBox::battle)
            .field("p", &TextBox::p);
    }
    {
        auto b = game.addKind<Letter>("Letter");
        letter_fields(b);
    }
    {
        auto b = game.addKind<LetterPVP>("LetterPVP");
        letter_fields(b);
    }
    game.addKind<QuestionBox>("QuestionBox")
        .array("text", &QuestionBox::text)
        .field("i", &QuestionBox::i)
        .array("questionX", &QuestionBox::questionX)
        .array("questionY", &QuestionBox::questionY)
        .field("box_x", &QuestionBox::box_x)
        .field("box_y", &QuestionBox::box_y)
        .field("relative", &QuestionBox::relative)
        .field("draw_box", &QuestionBox::draw_box)
        .field("font", &QuestionBox::font)
        .field("typeSnd", &QuestionBox::typeSnd)
        .field("clean", &QuestionBox::clean);
    game.addKind<QuestionCursor>("QuestionCursor").field("i", &QuestionCursor::i).array("xPos", &QuestionCursor::xPos);
    game.addKind<SpeechChat>("SpeechChat")
        .field("text", &SpeechChat::text)
        .field("font", &SpeechChat::font)
        .field("typeSnd", &SpeechChat::typeSnd)
        .field("typeSnd1", &SpeechChat::typeSnd1)
        .field("typeSnd2", &SpeechChat::typeSnd2)
        .field("typeSnd3", &SpeechChat::typeSnd3)
        .field("object", &SpeechChat::object)
        .field("playerid", &SpeechChat::playerid)
        .field("char", &SpeechChat::char_)
        .field("char_time", &SpeechChat::char_time);
    {
        auto b = game.addKind<SpeechBubblePVP>("SpeechBubblePVP");
        text_typer_fields(b);
        b.field("typeSnd0", &SpeechBubblePVP::typeSnd0)
            .field("typeSnd1", &SpeechBubblePVP::typeSnd1)
            .field("typeSnd2", &SpeechBubblePVP::typeSnd2)
            .field("typeSnd3", &SpeechBubblePVP::typeSnd3)
            .field("parent", &SpeechBubblePVP::parent)
            .field("complete", &SpeechBubblePVP::complete)
            .field("offsetX", &SpeechBubblePVP::offsetX)
            .field("offsetY", &SpeechBubblePVP::offsetY)
            .field("firstChunkWidth", &SpeechBubblePVP::firstChunkWidth)
            .field("width", &SpeechBubblePVP::width);
    }
    {
        auto b = game.addKind<SpeechBubble>("SpeechBubble");
        text_typer_fields(b);
        b.field("parent", &SpeechBubble::parent);
    }

    game.addScript("scrCreateTextBox", [](gd::Game& g, gd::Instance* self, const std::vector<gd::Value>& a) {
        scrCreateTextBox(g, self, arg_pages(a));
        return gd::Value(0);
    });
    game.addScript("scrCreateFaceBox", [](gd::Game& g, gd::Instance*, const std::vector<gd::Value>& a) {
        scrCreateFaceBox(g, arg_str(a, 0), arg_int(a, 1), arg_num(a, 2), arg_int(a, 3), arg_int(a, 4));
        return gd::Value(0);
    });
    game.addScript("scrAddQuestionEvent", [](gd::Game& g, gd::Instance* self, const std::vector<gd::Value>& a) {
        scrAddQuestionEvent(g, self, arg_str(a, 0), arg_str(a, 1), arg_str(a, 2));
        return gd::Value(0);
    });
    game.addScript("scrCreateQuestionBox", [](gd::Game& g, gd::Instance*, const std::vector<gd::Value>& a) {
        scrCreateQuestionBox(g, a);
        return gd::Value(0);
    });
    game.addScript("scrBubbleChat", [](gd::Game& g, gd::Instance*, const std::vector<gd::Value>& a) {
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
