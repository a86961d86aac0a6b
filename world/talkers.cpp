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
void add_text_talker(gd::Game& game, const char* name) {
    using T = NumberedTalker<N>;
    auto b = game.addKind<T>(name, "Interactible");
    b.template field<std::string>("text", &T::text).template field<int>("sound", &T::sound);
    if (N >= 2) b.template field<std::string>("text2", &T::text2);
    if (N >= 3) b.template field<std::string>("text3", &T::text3);
    if (N >= 4) b.template field<std::string>("text4", &T::text4);
    if (N >= 5) b.template field<std::string>("text5", &T::text5);
}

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

void register_talkers(gd::Game& game) {
    add_text_talker<1>(game, "obj_npc");
    add_text_talker<1>(game, "obj_npc_sign");
    add_text_talker<2>(game, "obj_npc_2");
    add_text_talker<3>(game, "obj_npc_3");
    add_text_talker<4>(game, "obj_npc_4");
    add_text_talker<5>(game, "obj_npc_5");
    {
        auto b = game.addKind<SoundTalker>("obj_npc_sound", "Interactible");
        b.field("sound", &SoundTalker::sound);
    }
    game.addKind<FaceTalkerOf<57, 843, 844, 845, 846>>("obj_swaptuvris_npc", "testNPC");
    game.addKind<FaceTalkerOf<87, 637, 638, 640, 639>>("obj_errortuvris_npc", "testNPC");
    game.addKind<FaceTalkerOf<54, 1080, 1086, 1085, 1081>>("obj_CrossTuvrisNpc", "testNPC");
}

}  // namespace gloam
