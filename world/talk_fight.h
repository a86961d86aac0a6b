#pragma once
// The monsters of the area rooms that ask to fight, the training dummy and the test
// battle starter. Their lines are built-in texts (data/world/builtin_texts.json).
#include <string>

#include "core/Interactible.h"

namespace gloam {

// How a member of the family answers and ends; its lines are its own.
struct TalkFightRule {
    const char* kind;
    const char* sprite;       // its look in the room
    int monster;              // the object number its battle fights
    bool lineBeforeBattle;    // the first answer opens a line and the battle starts behind it
    bool fightsOnDecline;     // the second answer fights too, with a line of its own
    bool silentDecline;       // the second answer shows nothing and frees the avatar
    bool silentAfterFlight;   // a flight is followed by no line
    bool noQuestion;          // a greeting, then every talk fights
};

// A monster that asks the player to fight: the question and its answer, the battle,
// and a closing line when the battle ends without its death.
class TalkFightMonster : public Interactible {
public:
    int sound = 53;
    int spared = 0;  // the monster survived a battle in this visit (Lacrimoe's second opening)
    void onCreate() override;
    void onUser(int n) override;

private:
    const TalkFightRule* rule = nullptr;
    void talk();
    void talk_line(const char* field);  // a one-page line with the battle queued behind it
    void afterBattle();
    bool has(const char* field) const;
    const std::string& line(const char* field) const;
};

// The training dummy: fights once; spared or fled it only talks; killed it is gone for good.
class obj_dummy : public Interactible {
public:
    int sound = 53;
    std::string text;
    void onCreate() override;
    void onUser(int n) override;
};

// The test battle starter: keys 1, 2 and 3 start a battle against that many monsters,
// once per room visit.
class IntroGuy : public gd::Instance {
public:
    int count = 0;
    void onCreate() override;
    void onRoomStart() override { count = 0; }
    void onStep() override;
};

void register_talk_fight(gd::Game& game);

}  // namespace gloam
