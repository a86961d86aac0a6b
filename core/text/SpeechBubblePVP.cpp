/*
 * Types a line of duel talk letter by letter inside a three-part bubble. onStep paces the typing
 * through del, typing_step reveals one character with a voice, and onEndStep counts a pause down.
 * scrSpeechBubblePVP fills in text, font and voices and arms timer 0, whose alarm removes the
 * bubble; onDestroy then takes its letters along. A new bubble removes the earlier ones, so one is
 * shown at a time.
 */
#include "core/text/SpeechBubblePVP.h"

#include "core/text/SpeechChat.h"
#include "core/text/text_defaults.h"

namespace gloam {

namespace {
constexpr int kDuelBubbleFrames = 200;
}

void SpeechBubblePVP::onCreate() {
    font = kFontDuelBubble;
    color = gd::kBlack;
    text_speed = 2;
    text_speed_2 = 1;
    shake = 0;
    wiggle = 0;
    wobble = 0;
    relative = 1;
    bubbleStretch = 1.1;
    face = 0;
    // Shifted before letterX is taken, so the letters start from the moved bubble: x 100 gives 118
    // for both.
    x += 18;
    letterX = x;
    letterY = y;
    for (SpeechBubblePVP* o : game().all<SpeechBubblePVP>())
        if (o != this) o->destroy();
}

void SpeechBubblePVP::typing_step() {
    gd::Game& g = game();
    if (firstFrame) {
        max_i = gd::length(pageText());
        del = 0;
        firstFrame = 0;
    }
    if (i >= max_i) {
        complete = 1;
        return;
    }
    // i moves on before the scan; if the scan sets a pause, i is stepped back so the same position
    // is tried again when the pause is over.
    ++i;
    text_mod_scan(*this);
    if (pause != 0) {
        --i;
        return;
    }
    std::string ch = text_char_at(pageText(), i);
    add_letter_pvp(*this);
    const int voices[4] = {typeSnd0, typeSnd1, typeSnd2, typeSnd3};
    bool silent = false;
    // One silent voice among the four mutes the whole line, not just its share of the random
    // picks.
    for (int v : voices) silent |= v == kVoiceSilent;
    if (!silent && ch != " ") g.playSound(voices[g.irandom(0, 3)]);
}

void SpeechBubblePVP::onStep() {
    width = 150;
    if (del == 0) {
        for (int k = 0; k < text_speed_2; ++k)
            if (pause == 0 && complete == 0) typing_step();
        // With text_speed 2, del is set to 2, drops to 1 in this step and to 0 in the next, so
        // typing happens every second step.
        if (complete == 0) del = text_speed;
    }
    if (del > 0) --del;
}

void SpeechBubblePVP::onEndStep() {
    if (pause > 0) --pause;
}

void SpeechBubblePVP::onAlarm(int n) {
    if (n == 0) destroy();
}

void SpeechBubblePVP::onDestroy() {
    gd::Game& g = game();
    remove_letters_of(g, id(), "LetterPVP");
    // Each SpeechBubble destroyed here also sends its monster custom event 1.
    g.destroyAll("SpeechBubble");
}

void SpeechBubblePVP::onDrawEnd() {
    gd::Game& g = game();
    int spr = g.spriteNumber("sprBubbleParts");
    g.drawSprite(spr, 0, x - 28, y + 35);
    g.drawSpriteExt(spr, 1, x + 2, y + 35, width, 1, 0, gd::kWhite, 1);
    // The middle part starts at x + 2 with a stretch of 150, so the right cap sits at x + 152; a
    // different width must move the cap too.
    g.drawSprite(spr, 2, x + 152, y + 35);
}

SpeechBubblePVP* scrSpeechBubblePVP(gd::Game& game, gd::Instance* opponent, const std::string& text, int font,
                                    int voice0, int voice1, int voice2, int voice3) {
    if (!opponent) opponent = game.first("PlayerEnemy");
    if (!opponent) return nullptr;
    double bx = opponent->x + opponent->get("speechX").num();
    double by = opponent->y + opponent->get("speechY").num();
    auto* b = dynamic_cast<SpeechBubblePVP*>(game.create("SpeechBubblePVP", bx, by));
    if (!b) return nullptr;
    b->text = {strip_markup(text)};
    b->parent = opponent->id();
    b->font = checked_font(game, font, kFontDuelBubble);
    b->typeSnd0 = checked_voice(game, voice0);
    b->typeSnd1 = checked_voice(game, voice1);
    b->typeSnd2 = checked_voice(game, voice2);
    b->typeSnd3 = checked_voice(game, voice3);
    b->alarm[0] = kDuelBubbleFrames;
    return b;
}

void SpeechBubblePVP::describe(gd::KindBuilder<SpeechBubblePVP>& b) {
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

}  // namespace gloam
