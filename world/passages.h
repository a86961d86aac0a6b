#pragma once
// The wall passage: asks whether to squeeze through and, on "Yes", leads to
// another room.
#include <string>

#include "core/Interactible.h"

namespace gloam {

class SecretPassage : public Interactible {
public:
    std::string question, text;
    int dest = 23;
    double path_x = 0, path_y = 0;
    int sound = 53;

    void onUser(int n) override;
};

// A passage that sells or gives something: an opening line, a question and, on a
// "Yes" that succeeds, a result line. Its texts are its own.
class OfferPassage : public Interactible {
public:
    std::string question, text, text2;
    int sound = 53;
    void onCreate() override;

protected:
    // The first talk: the line, then the question and a re-run of the talk.
    void ask();
};

// Sells the pet for 800 G; gone for good once the player has it.
class PetPassage : public OfferPassage {
public:
    static constexpr int kPrice = 800;
    void onCreate() override;
    void onUser(int n) override;
};

// Gives one cookie (item 8) a visit and saves at once.
class CookiePassage : public OfferPassage {
public:
    static constexpr int kItem = 8;
    int cookie = 0;
    void onUser(int n) override;
};

// Sells the key to the alternate worlds for 999 G with item 9, unlocks Quorvane,
// saves, and leads to room 96 on the talk after.
class DreamPassage : public OfferPassage {
public:
    static constexpr int kPrice = 999, kItem = 9;
    int dest = 96;
    double path_x = 160, path_y = 975;
    void onCreate() override;
    void onUser(int n) override;
};

// Removes every text box, typed letter and question box.
void clear_dialogue(gd::Game& game);

void register_passages(gd::Game& game);

}  // namespace gloam
