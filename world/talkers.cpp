#include "world/talkers.h"

#include "core/player_helpers.h"
#include "player/talk_boxes.h"

namespace gloam {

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

namespace {

template <int N>
class NumberedTalker : public TextTalker {
public:
    NumberedTalker() { count = N; }
};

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
    game.addKind<SwapTuvrisNpc>("obj_swaptuvris_npc", "testNPC");
    game.addKind<ErrorTuvrisNpc>("obj_errortuvris_npc", "testNPC");
    game.addKind<CrossTuvrisNpc>("obj_CrossTuvrisNpc", "testNPC");
}

}  // namespace gloam
