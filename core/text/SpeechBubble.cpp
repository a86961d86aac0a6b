/*
 * Completes a monster's speech turn without showing any text. scrSpeechBubble copies the monster's
 * text settings into the bubble, the bubble destroys itself on its first step, and onDestroy sends
 * custom event 1 to the monster and removes the letters that belong to the bubble.
 */
#include "core/text/SpeechBubble.h"

#include "core/text/text_defaults.h"

namespace gloam {

void SpeechBubble::onCreate() {
    font = kFontDuelBubble;
    typeSnd = kVoiceDefault;
    text_speed = 2;
}

void SpeechBubble::onStep() { destroy(); }

void SpeechBubble::onAlarm(int n) {
    if (n == 0) destroy();
}

void SpeechBubble::onDestroy() {
    gd::Game& g = game();
    for (SpeechBubble* o : g.all<SpeechBubble>()) o->destroy();  // each completes its own monster
    // A monster that is gone by now is simply skipped.
    if (gd::Instance* m = g.find(parent)) g.perform(m, 1);
    remove_letters_of(g, id());
}

SpeechBubble* scrSpeechBubble(gd::Game& game, gd::Instance* monster, const std::vector<std::string>& pages) {
    if (!monster) return nullptr;
    double bx = monster->x + monster->get("speechX").num();
    double by = monster->y + monster->get("speechY").num();
    auto* b = dynamic_cast<SpeechBubble*>(game.create("SpeechBubble", bx, by));
    if (!b) return nullptr;
    b->parent = monster->id();
    b->wiggle = monster->get("wiggle").i();
    b->wobble = monster->get("wobble").i();
    b->text_speed = monster->get("text_speed").i();
    b->text = pages;
    int life = monster->get("lifetime").i();
    // Without a positive lifetime no countdown is set; onStep removes the bubble in either case.
    b->alarm[0] = life > 0 ? life : -1;
    return b;
}

void SpeechBubble::describe(gd::KindBuilder<SpeechBubble>& b) {
    text_typer_fields(b);
    b.field("parent", &SpeechBubble::parent);
}

}  // namespace gloam
