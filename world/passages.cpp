#include "world/passages.h"

#include "core/Event.h"
#include "core/player_helpers.h"
#include "core/text/QuestionBox.h"
#include "player/talk_boxes.h"

namespace gloam {

void clear_dialogue(gd::Game& game) {
    for (const char* k : {"TextBox", "Letter", "QuestionBox", "QuestionCursor"})
        if (game.kind(k))
            for (gd::Instance* i : game.all(k)) i->destroy();
}

void SecretPassage::onUser(int n) {
    if (n != 0) return;
    gd::Game& g = game();
    player_stop(g);
    if (speechi == 0) {
        talk_text_box(g, this, question, sound);
        scrAddQuestionEvent(g, this, text, "Yes", "No");
        speechi = 1;
    } else if (speechi == 1) {
        speechi = 0;
        clear_dialogue(g);
        g.global("playable") = 1;
        if (g.globalOr("question", 1).num() == 0) FadeSwitchSequence(g, dest, path_x, path_y, 0.2);
        else speechi = 2;
    } else {
        clear_dialogue(g);
        g.global("playable") = 1;
        speechi = 0;
    }
}

void register_passages(gd::Game& game) {
    {
        auto b = game.addKind<SecretPassage>("SecretPassage", "Interactible");
        b.field("question", &SecretPassage::question)
            .field("text", &SecretPassage::text)
            .field("dest", &SecretPassage::dest)
            .field("path_x", &SecretPassage::path_x)
            .field("path_y", &SecretPassage::path_y)
            .field("sound", &SecretPassage::sound);
    }
    {
        auto b = game.addKind<CombatController>("CombatController");
        b.field("steps", &CombatController::steps).field("category", &CombatController::category);
    }
}

}  // namespace gloam
