/*
 * Runs a two-answer question as a small state machine. The first begin step opens the question
 * segment, and each custom event 0 then moves i on: answer 1, answer 2, the cursor, and finally
 * the box's own removal. The cursor stores the chosen index in the global question and sends that
 * last event. Removing the box clears its segments and the cursor and, when clean is 1, lets the
 * event queue go on.
 */
#include "core/text/QuestionBox.h"

#include "core/Event.h"
#include "core/KeyCont.h"
#include "core/core_util.h"
#include "core/text/TextBox.h"
#include "core/text/speaker_info.h"
#include "core/text/text_defaults.h"

namespace gloam {

void QuestionBox::onCreate() {
    // Places only the box sprite; the segments and the cursor take their positions from the box's
    // x and y.
    if (text_box_on_top(game())) {
        box_x = 16;
        box_y = 5;
    } else {
        box_x = 16;
        box_y = 160;
    }
}

// A text list shorter than three entries reads as empty strings instead of running past the end.
std::string QuestionBox::part(size_t k) const { return k < text.size() ? text[k] : std::string(); }

void QuestionBox::createSegment(double sx, double sy, const std::string& page) {
    auto* seg = dynamic_cast<TextBox*>(game().create("TextBox", sx, sy));
    if (!seg) return;
    // parent and questionSegment are the marks by which onDestroy finds this box's own segments
    // again.
    seg->parent = id();
    seg->questionSegment = 1;
    seg->relative = 0;
    seg->clean = 0;
    seg->wobble = 0;
    seg->font = font;
    seg->typeSnd = typeSnd;
    seg->controllable = 0;
    seg->text = {page};
}

void QuestionBox::onBeginStep() {
    if (i != 0) return;
    i = 1;
    createSegment(x, y, part(0));
}

void QuestionBox::onUser(int n) {
    if (n != 0) return;
    switch (i) {
        case 1:
            i = 2;
            // With the box at (30, 170) the answers start at (55, 195) and (180, 195).
            createSegment(x + questionX[0], y + questionY[0], part(1));
            break;
        case 2:
            i = 3;
            createSegment(x + questionX[1], y + questionY[1], part(2));
            break;
        case 3:
            if (auto* c = dynamic_cast<QuestionCursor*>(game().create("QuestionCursor", x + 15, y + 33))) {
                // For a box at x = 30 the cursor stops are 45 and 170, each 10 to the left of its
                // answer.
                c->xPos = {x + 15, x + 140};
            }
            i = 4;
            break;
        case 4:
            destroy();
            break;
        default:
            break;
    }
}

void QuestionBox::onDestroy() {
    gd::Game& g = game();
    for (TextBox* seg : g.all<TextBox>())
        if (seg->questionSegment == 1 && seg->parent == id()) seg->destroy();
    g.destroyAll("QuestionCursor");
    if (clean == 1) nextEvent(g);
}

void QuestionBox::onDrawGuiEnd() {
    if (draw_box != 1) return;
    gd::Game& g = game();
    g.drawSprite(g.spriteNumber("sprTextBox"), 0, box_x, box_y);
}

void QuestionCursor::onEndStep() {
    gd::Game& g = game();
    const int n = static_cast<int>(xPos.size());
    if (n == 0) return;
    if (key_pressed(g, InputAction::right)) {
        i = (i + 1) % n;
        x = xPos[i];
    }
    if (key_pressed(g, InputAction::left)) {
        // Adding n keeps the index from going negative: from 0 with two stops, (0 + 2 - 1) % 2 is
        // 1, so left wraps to the last.
        i = (i + n - 1) % n;
        x = xPos[i];
    }
    if (key_pressed(g, InputAction::primary)) {
        // Set before the event, because that event destroys the box and moves the queue on, and
        // later steps must find the answer stored.
        g.global("question") = i;
        g.performAll("QuestionBox", 0);
    }
}

void QuestionCursor::onDrawGuiEnd() {
    gd::Game& g = game();
    gd::Instance* avatar = find_player(g);
    gd::Colour tint = gd::kWhite;
    int frame = 1;
    if (avatar) {
        SpeakerInfo info = speaker_info(avatar);
        double c = info.NameColor;
        // A NameColor outside 0..kWhite is not a usable colour, so the heart stays white.
        tint = c >= 0 && c <= gd::kWhite ? static_cast<gd::Colour>(c) : gd::kWhite;
        frame = info.skin_soul_type == 0 ? 1 : 0;
    }
    double dy = text_box_on_top(g) ? kTopShift : 0;
    g.drawSpriteExt(g.spriteNumber("sprHeartOverworld"), frame, x, y - dy, 1, 1, 0, tint, 1);
}

void scrAddQuestionEvent(gd::Game& game, gd::Instance* asker, const std::string& question,
                         const std::string& answer1, const std::string& answer2) {
    event_append(game, step::scrCreateQuestionBox, {question, answer1, answer2});
    // Queued behind the question, so the asker's event runs after the answer is stored.
    event_append(game, step::triggerEntityEvent, {asker ? asker->id() : 0, 0});
}

QuestionBox* scrCreateQuestionBox(gd::Game& game, const std::vector<gd::Value>& args) {
    // Missing queue arguments become empty strings.
    auto arg = [&](size_t k) { return k < args.size() ? args[k].str() : std::string(); };
    auto* q = dynamic_cast<QuestionBox*>(game.create("QuestionBox", 30, 170));
    if (!q) return nullptr;
    q->relative = 0;
    q->draw_box = 1;
    q->font = kFontDialogue;
    q->text = {"* " + arg(0), arg(1), arg(2)};
    return q;
}

void QuestionBox::describe(gd::KindBuilder<QuestionBox>& b) {
    b.array("text", &QuestionBox::text)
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
}

void QuestionCursor::describe(gd::KindBuilder<QuestionCursor>& b) {
    b.field("i", &QuestionCursor::i).array("xPos", &QuestionCursor::xPos);
}

}  // namespace gloam
