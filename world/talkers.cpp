/*
 * Gives room objects their answers to a talk, from plain texts and a lone sound to figures with
 * facing sprites. Text talkers use `speechi` as an index into their texts and free the avatar once
 * the index runs past `count`; Flindevar uses it as a two-way switch instead. Values that differ
 * between kinds sharing a class come in through template arguments and are stored by constructors,
 * so they are in place before onCreate runs. The registration at the end ties each class to its
 * kind names and exposes the fields.
 */
#include "world/talkers.h"

#include "core/player_helpers.h"
#include "core/text/TextBox.h"
#include "player/talk_boxes.h"
#include "world/builtin_texts.h"

namespace gloam {

// With `count` 2, the first talk shows `text`, the second `text2`, and the third opens no box,
// sets `playable` and returns to 0. An index below zero also ends up in that reset. `count` must
// not exceed 5, the size of the pointer array.
void TextTalker::onUser(int n) {
    if (n != 0) return;
    player_stop(game());
    if (speechi >= 0 && speechi < count) {
        const std::string* texts[] = {&text, &text2, &text3, &text4, &text5};
        talk_text_box(game(), this, *texts[speechi], sound);
        ++speechi;
    } else {
        game().global("playable") = 1;
        speechi = 0;
    }
}

void SoundTalker::onCreate() {
    Interactible::onCreate();
    sound = 50;
}

void SoundTalker::onUser(int n) {
    if (n == 0) game().playSound(sound, 0, false);
}

// The base creation runs first so that the values below replace whatever it set. The lists each
// hold one entry for the single page; a second page would need an entry in every one of them.
// `sprites` is ordered down, up, left, right.
void FaceTalker::onCreate() {
    testNPC::onCreate();
    text = {""};
    face = {520};
    face_index = {0};
    font = {4};
    sound = {voice};
    code = {0};
    sprite_down = sprites[0];
    sprite_up = sprites[1];
    sprite_left = sprites[2];
    sprite_right = sprites[3];
    sprite_index = sprite_down;
    fade_away = 0;
}

void BuiltinTalker::onCreate() {
    TextTalker::onCreate();
    text = builtin_text(game(), kind().name, "text");
    // Any kind other than obj_rock gets the cheese sprite, so a further kind registered with this
    // class needs its own case here, besides a "text" entry under its name.
    sprite_index = game().spriteNumber(kind().name == "obj_rock" ? "sprRock" : "sprCheese");
    scr_depth(*this);
}

void FlindevarOverworld::onCreate() {
    Interactible::onCreate();
    sound = 53;
    image_speed = 0.2;
    sprite_index = game().spriteNumber("sprFlindevar");
}

// Both branches open a box, and the third talk is the greeting again.
void FlindevarOverworld::onUser(int n) {
    if (n != 0) return;
    gd::Game& g = game();
    player_stop(g);
    if (speechi == 0) {
        scrCreateTextBox(g, this, builtin_pages(g, "FlindevarOverworld", "greeting"));
        speechi = 1;
    } else {
        scrCreateTextBox(g, this, builtin_pages(g, "FlindevarOverworld", "explanation"));
        speechi = 0;
    }
}

void TuvrisOverworld::onCreate() {
    image_speed = 0;
    sprite_index = game().spriteNumber("sprTuvrisOverworld");
}
// Depth is refreshed on every step here, whereas the rock and the cheese set it once at creation.
void TuvrisOverworld::onStep() { scr_depth(*this); }

// The text engine has no empty voice: the dog's cleared voice types silently.
void obj_dog::onCreate() {
    // Creation wipes both texts, so anything put in them earlier is lost. TextTalker goes by
    // `count` and not by content, so a text left empty still takes its turn.
    text.clear();
    text2.clear();
    sound = 50;
    TextTalker::onCreate();
    image_speed = 0.2;
    sprite_index = game().spriteNumber("sprDog");
}

// Each pass doubles the length, from 2 to 4 to 8 and so on, ending at 2 * 2^20 = 2,097,152
// characters.
std::string null_laugh() {
    std::string laugh = "HA";
    for (int k = 0; k < 20; ++k) laugh += laugh;
    return laugh;
}

// Two megabytes of letters would sit in the typewriter for hours: one page of the
// laugh, three lines, is what the box shows.
std::string null_laugh_page(const std::string& laugh) {
    constexpr size_t kLine = 24;
    std::string page;
    // The size check ends the loop before substr could be given a start beyond the end. A laugh of
    // 30 characters gives lines of 24 and 6; the full one gives three lines of 24 with two '#'
    // between them, 74 characters in all.
    for (size_t line = 0; line < 3 && line * kLine < laugh.size(); ++line) {
        if (line) page += '#';
        page += laugh.substr(line * kLine, kLine);
    }
    return page;
}

void obj_null::onCreate() {
    Interactible::onCreate();
    sprite_index = game().spriteNumber("sprNullThing");
    scr_depth(*this);
    // Draws 0 to 40 keep the object, about 5 percent of creations.
    if (game().irandom(0, 820) >= 41) destroy();
}

// `speechi` plays no part, so every talk shows the same page. The whole laugh is built anew each
// time, though only its first 72 characters are used.
void obj_null::onUser(int n) {
    if (n != 0) return;
    player_stop(game());
    talk_text_box(game(), this, null_laugh_page(null_laugh()), sound);
}

namespace {

template <int N>
class NumberedTalker : public TextTalker {
public:
    NumberedTalker() { count = N; }
};

// Registers just the texts the kind really shows: N = 3 exposes `text`, `text2`, `text3` and
// `sound`. A plain `if` is enough because all five strings exist in TextTalker for every N, so the
// unused branches still compile.
template <int N>
void text_fields(gd::KindBuilder<NumberedTalker<N>>& b) {
    using T = NumberedTalker<N>;
    b.template field<std::string>("text", &T::text).template field<int>("sound", &T::sound);
    if (N >= 2) b.template field<std::string>("text2", &T::text2);
    if (N >= 3) b.template field<std::string>("text3", &T::text3);
    if (N >= 4) b.template field<std::string>("text4", &T::text4);
    if (N >= 5) b.template field<std::string>("text5", &T::text5);
}

using OneText = NumberedTalker<1>;
using TwoTexts = NumberedTalker<2>;
using ThreeTexts = NumberedTalker<3>;
using FourTexts = NumberedTalker<4>;
using FiveTexts = NumberedTalker<5>;

// The arguments are the voice, then the down, up, left and right sprites. FaceTalkerOf<87, 637,
// 638, 640, 639> therefore faces left with 640 and right with 639; the numbers need not ascend.
template <int Voice, int D, int U, int L, int R>
class FaceTalkerOf : public FaceTalker {
public:
    FaceTalkerOf() {
        voice = Voice;
        sprites[0] = D;
        sprites[1] = U;
        sprites[2] = L;
        sprites[3] = R;
    }
};

}  // namespace

using SwapTuvrisNpc = FaceTalkerOf<57, 843, 844, 845, 846>;
using ErrorTuvrisNpc = FaceTalkerOf<87, 637, 638, 640, 639>;
using CrossTuvrisNpc = FaceTalkerOf<54, 1080, 1086, 1085, 1081>;

void register_talkers(gd::Game& game) {
    { auto b = game.addKind<OneText>("obj_npc", "Interactible"); text_fields(b); }
    { auto b = game.addKind<OneText>("obj_npc_sign", "Interactible"); text_fields(b); }
    { auto b = game.addKind<TwoTexts>("obj_npc_2", "Interactible"); text_fields(b); }
    { auto b = game.addKind<ThreeTexts>("obj_npc_3", "Interactible"); text_fields(b); }
    { auto b = game.addKind<FourTexts>("obj_npc_4", "Interactible"); text_fields(b); }
    { auto b = game.addKind<FiveTexts>("obj_npc_5", "Interactible"); text_fields(b); }
    { auto b = game.addKind<SoundTalker>("obj_npc_sound", "Interactible"); b.field("sound", &SoundTalker::sound); }
    { auto b = game.addKind<BuiltinTalker>("obj_rock", "Interactible"); b.field<std::string>("text", &BuiltinTalker::text).field<int>("sound", &BuiltinTalker::sound); }
    { auto b = game.addKind<BuiltinTalker>("obj_cheese", "Interactible"); b.field<std::string>("text", &BuiltinTalker::text).field<int>("sound", &BuiltinTalker::sound); }
    { auto b = game.addKind<FlindevarOverworld>("FlindevarOverworld", "Interactible"); b.field("sound", &FlindevarOverworld::sound); }
    game.addKind<TuvrisOverworld>("TuvrisOverworld");
    {
        // The parent kind is obj_npc_2, but the C++ class derives straight from TextTalker, which
        // is why obj_dog sets `count` itself and its fields are listed by hand.
        auto b = game.addKind<obj_dog>("obj_dog", "obj_npc_2");
        b.field<std::string>("text", &obj_dog::text).field<std::string>("text2", &obj_dog::text2).field<int>("sound", &obj_dog::sound);
    }
    { auto b = game.addKind<obj_null>("obj_null", "Interactible"); b.field("sound", &obj_null::sound); }
    game.addKind<SwapTuvrisNpc>("obj_swaptuvris_npc", "testNPC");
    game.addKind<ErrorTuvrisNpc>("obj_errortuvris_npc", "testNPC");
    game.addKind<CrossTuvrisNpc>("obj_CrossTuvrisNpc", "testNPC");
}

}  // namespace gloam
