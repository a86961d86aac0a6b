/*
 * Runs talks that ask a Yes/No question and act on the reply. A talk with speechi 0 opens the line
 * and the question; the next onUser(0) reads the global question, where 0 is Yes and a missing
 * value counts as No. SecretPassage handles the whole cycle itself, while OfferPassage leaves the
 * reply to its kinds through answer. Apart from a dream door purchase, which waits for one more
 * talk, each path through the reply sets playable back to 1.
 */
#include "world/passages.h"

#include "core/Event.h"
#include "core/player_helpers.h"
#include "core/text/QuestionBox.h"
#include "online/zov_save.h"
#include "player/items.h"
#include "player/talk_boxes.h"
#include "world/builtin_texts.h"

namespace gloam {

void clear_dialogue(gd::Game& game) {
    // A kind that is not registered is skipped, so this also works in a game without all four.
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
        // Yes leaves speechi at 0. No sets it to 2, so the next talk only clears up and the
        // question comes back on the one after.
        if (g.globalOr("question", 1).num() == 0) FadeSwitchSequence(g, dest, path_x, path_y, 0.2);
        else speechi = 2;
    } else {
        clear_dialogue(g);
        g.global("playable") = 1;
        speechi = 0;
    }
}

void OfferPassage::onCreate() {
    Interactible::onCreate();
    sound = 53;
    // Texts are looked up by kind name, so renaming a kind also means renaming its text entries.
    question = builtin_text(game(), kind().name, "question");
    text = builtin_text(game(), kind().name, "text");
    text2 = builtin_text(game(), kind().name, "text2");
    const std::string& k = kind().name;
    sprite_index = game().spriteNumber(k == "PetPassage" ? "sprPetSeller" : k == "CookiePassage" ? "sprCookieJar" : "sprDreamDoor");
}

void OfferPassage::onUser(int n) {
    if (n != 0 || !talks()) return;
    gd::Game& g = game();
    player_stop(g);
    if (speechi == 0) {
        talk_text_box(g, this, question, sound);
        scrAddQuestionEvent(g, this, text, "Yes", "No");
        speechi = 1;
    } else if (speechi == 1) {
        // Reset before answer, which then picks the following state, so this order must stay.
        speechi = 0;
        answer(g.globalOr("question", 1).num() == 0);
    } else if (speechi == 2) {
        if (reset_clears) clear_dialogue(g);
        g.global("playable") = 1;
        speechi = 0;
    } else {
        onward();
    }
}

namespace {

double gold(gd::Game& g) { return g.globalOr("G", 0).num(); }

}  // namespace

void PetPassage::onCreate() {
    OfferPassage::onCreate();
    if (game().globalOr("pets", 0).num() == 1) destroy();
}

// onCreate removes a seller whose pet is already owned; this silences one that sold its pet during
// the current visit.
bool PetPassage::talks() const { return game().globalOr("pets", 0).num() != 1; }

void PetPassage::answer(bool yes) {
    gd::Game& g = game();
    clear_dialogue(g);
    // Exactly 800 G is enough and leaves 0; with 799 a Yes ends like a No, without a result line.
    if (yes && gold(g) >= kPrice) {
        g.global("pets") = 1;
        talk_text_box(g, this, text2, sound);
        g.global("G") = gold(g) - kPrice;
    }
    speechi = 2;
    g.global("playable") = 1;
}

void CookiePassage::answer(bool yes) {
    gd::Game& g = game();
    clear_dialogue(g);
    speechi = 2;
    // item_add changes the backpack, so it is tested last: a No, or a Yes after the cookie was
    // given, does not reach it. If it does not return 1, cookie stays 0 and a later Yes can try
    // again.
    if (yes && cookie == 0 && item_add(g, kItem) == 1) {
        talk_text_box(g, this, text2, sound);
        cookie = 1;
        zov_autosave(g, this, 0);
    }
    g.global("playable") = 1;
}

void DreamPassage::onCreate() {
    OfferPassage::onCreate();
    if (game().globalOr("Quorvane", 0).num() == 1) destroy();
}

void DreamPassage::answer(bool yes) {
    gd::Game& g = game();
    if (yes && gold(g) >= kPrice) {
        item_add(g, kItem);  // a full backpack loses the item; the door opens all the same
        clear_dialogue(g);
        talk_text_box(g, this, text2, sound);
        speechi = 3;
        g.global("G") = gold(g) - kPrice;
        g.global("Quorvane") = 1;
        // Saved last, after the price is paid and Quorvane is set.
        zov_autosave(g, this, 0);
        return;  // the avatar stays frozen until the box closes
    }
    clear_dialogue(g);
    g.global("playable") = 1;
    speechi = 2;
    // Here yes means that the gold was short, as a successful purchase has already returned above.
    if (yes) g.playSound("sndPlayerHurt", 1, false);
}

void DreamPassage::onward() {
    gd::Game& g = game();
    clear_dialogue(g);
    speechi = 0;
    g.global("playable") = 1;
    FadeSwitchSequence(g, dest, path_x, path_y, 0.2);
}

namespace {

// Shared by the offer kinds, whose texts and sound are members inherited from OfferPassage.
template <class T>
void offer(gd::KindBuilder<T>& b) {
    b.template field<std::string>("question", &T::question)
        .template field<std::string>("text", &T::text)
        .template field<std::string>("text2", &T::text2)
        .template field<int>("sound", &T::sound);
}

}  // namespace

void register_passages(gd::Game& game) {
    { auto b = game.addKind<PetPassage>("PetPassage", "Interactible"); offer(b); }
    {
        auto b = game.addKind<CookiePassage>("CookiePassage", "Interactible");
        offer(b);
        b.field("cookie", &CookiePassage::cookie);
    }
    {
        auto b = game.addKind<DreamPassage>("DreamPassage", "Interactible");
        offer(b);
        b.field("dest", &DreamPassage::dest).field("path_x", &DreamPassage::path_x).field("path_y", &DreamPassage::path_y);
    }
    {
        auto b = game.addKind<SecretPassage>("SecretPassage", "Interactible");
        b.field("question", &SecretPassage::question)
            .field("text", &SecretPassage::text)
            .field("dest", &SecretPassage::dest)
            .field("path_x", &SecretPassage::path_x)
            .field("path_y", &SecretPassage::path_y)
            .field("sound", &SecretPassage::sound);
    }
}

}  // namespace gloam
