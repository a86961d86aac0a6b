#pragma once
// The talkers of the area rooms: text talkers with one to five texts, the sound
// talker and the face talkers built on testNPC.
#include <string>

#include "core/Interactible.h"
#include "player/testNPC.h"

namespace gd {
class Game;
}

namespace gloam {

// A talker with N texts (`text`, `text2` ... `textN`), one per talk; the talk after
// the last shows nothing and starts the cycle over.
class TextTalker : public Interactible {
public:
    std::string text, text2, text3, text4, text5;
    int sound = 53;
    int count = 1;  // how many of the texts the kind has

    void onUser(int n) override;
};

// Plays its sound on every talk and does nothing else.
class SoundTalker : public Interactible {
public:
    int sound = 50;  // the silent sound until a room sets one
    void onCreate() override;
    void onUser(int n) override;
};

// A testNPC with its own voice and facing sprites and one empty page.
class FaceTalker : public testNPC {
public:
    int voice = 54;
    int sprites[4] = {1080, 1086, 1085, 1081};
    void onCreate() override;
};

// A one-text talker whose text is its own (the rock, the cheese): depth -y from its creation on.
class BuiltinTalker : public TextTalker {
public:
    void onCreate() override;
};

// Explains the name-tag colours: a greeting and a two-page explanation, in turn,
// with no silent talk between.
class FlindevarOverworld : public Interactible {
public:
    int sound = 53;
    void onCreate() override;
    void onUser(int n) override;
};

// A standing figure; it answers no talk.
class TuvrisOverworld : public gd::Instance {
public:
    void onCreate() override;
    void onStep() override;
};

// A dog: a two-text talker whose texts its room may set, typing silently.
class obj_dog : public TextTalker {
public:
    obj_dog() { count = 2; }
    void onCreate() override;
};

// The rare object: exists on 41 of 821 draws at each room entry and laughs when talked to.
class obj_null : public Interactible {
public:
    int sound = 53;
    void onCreate() override;
    void onStep() override {}
    void onUser(int n) override;
};

// The laugh of obj_null ("HA" doubled twenty times) and the one page of it a box shows.
std::string null_laugh();
std::string null_laugh_page(const std::string& laugh);

void register_talkers(gd::Game& game);

}  // namespace gloam
