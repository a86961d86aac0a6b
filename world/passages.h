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
// "Yes" that succeeds, a result line. Its texts are its own. Every kind talks in one
// cycle: talk 0 asks (the line, then the question and a re-run of the talk), the re-run
// sets speechi to 0 and gives the kind's answer, speechi 2 is a talk that only frees
// the avatar and starts over, speechi 3 the talk after a purchase that leads on.
class OfferPassage : public Interactible {
public:
    std::string question, text, text2;
    int sound = 53;
    void onCreate() override;
    void onUser(int n) override;

protected:
    // The answer to the question, read by the re-run; it sets speechi to what follows.
    virtual void answer(bool yes) = 0;
    // The talk after a purchase (speechi 3); only the dream door has one.
    virtual void onward() {}
    // False while the passage answers no talk at all (a sold pet seller).
    virtual bool talks() const { return true; }
    // Whether the talk that only starts over also clears the dialogue.
    bool reset_clears = true;
};

// Sells the pet for 800 G; gone for good once the player has it.
class PetPassage : public OfferPassage {
public:
    static constexpr int kPrice = 800;
    void onCreate() override;

protected:
    void answer(bool yes) override;
    bool talks() const override;
};

// Gives one cookie (item 8) a visit and saves at once.
class CookiePassage : public OfferPassage {
public:
    static constexpr int kItem = 8;
    int cookie = 0;

protected:
    void answer(bool yes) override;
};

// Sells the key to the alternate worlds for 999 G with item 9, unlocks Quorvane,
// saves, and leads to room 96 on the talk after.
class DreamPassage : public OfferPassage {
public:
    static constexpr int kPrice = 999, kItem = 9;
    int dest = 96;
    double path_x = 160, path_y = 975;
    DreamPassage() { reset_clears = false; }
    void onCreate() override;

protected:
    void answer(bool yes) override;
    void onward() override;
};

// Removes every text box, typed letter and question box.
void clear_dialogue(gd::Game& game);

void register_passages(gd::Game& game);

}  // namespace gloam
