// The battle menu's choices from the overworld and back, by key presses frame by frame:
// a refused spare, an act that makes the monster sparable, the spare that wins, a kill
// with its rewards, and a flight that the starter's after-battle event sees.
#include "battle/PlayerMenuCont.h"
#include "battle/VictoryObject.h"
#include "battle/battle.h"
#include "core/text/TextBox.h"
#include "tests/battle/battle_fixture.h"

using namespace gloam;

namespace battle_test {
namespace {

// Stands in room 30 as the battle's starter. It copies the globals at the moment user event 1
// arrives, so the tests check what a starter can read then, not what the globals hold later.
class AfterBattle : public gd::Instance {
public:
    // Counted so that a second delivery of the event fails the tests as surely as a missing one.
    int calls = 0;
    // Starts at -1 so that an event that never ran cannot pass for a battle with zero kills.
    double kills = -1;
    std::string action;
    void onUser(int n) override {
        if (n != 1) return;
        ++calls;
        kills = game().global("killCount").num();
        action = game().global("lastAction").str();
    }
};

class battleMenuFlow : public ::testing::Test {
protected:
    BattleGame b;
    gd::Game& g = b.g;

    void SetUp() override {
        // The kind and its place in room 30 have to be set up before enter goes to that room,
        // since the room refers to the kind by name.
        g.addKind<AfterBattle>("AfterBattle");
        g.defineRoom(30).place("AfterBattle", 10, 10);
        b.enter(30, 200, 180);
        b.t.run(1);
    }
    // Passes the placed AfterBattle as the starter, then lets two frames run in the battle room
    // before the first key.
    void start(const char* monster) {
        ASSERT_TRUE(battle_request(g, g.first("AfterBattle"), {b.kindNumber(monster)}));
        ASSERT_TRUE(b.runToBattle());
        b.t.run(2);
    }
    PlayerMenuCont* menu() { return g.first<PlayerMenuCont>(); }
    // Each key costs two frames, so checks that follow it see the state after both.
    void key(const char* k) {
        b.t.press(k);
        b.t.run(2);
    }
    // Confirms text boxes until none is left (generous bound).
    void readTexts() {
        // Stops at an open menu too, because one more Z there would choose a button.
        for (int k = 0; k < 60 && g.exists("TextBox") && !menuOpen(); ++k) key("Z");
    }
    // An active menu on a sub-page does not count, and outside battle menu() may be null.
    bool menuOpen() { return menu() && menu()->active == 1 && menu()->page == PageMain; }
    // Runs until the menu is open again after the monsters' turn.
    bool runToMenu(int maxFrames = 600) {
        // Checks before it runs a frame, so an already open menu returns true with no time passed.
        for (int k = 0; k < maxFrames; ++k) {
            if (menuOpen() && b.turn() && b.turn()->turn == PlayerTurn) return true;
            b.t.run(1);
        }
        return false;
    }
    // Steps only to the right until x_index matches, so button must be an index that RIGHT can
    // reach. The tests use 1 for acts and 3 for mercy.
    void chooseButton(int button) {
        while (menu()->x_index != button) key("RIGHT");
        key("Z");
    }
    AfterBattle* after() { return g.first<AfterBattle>(); }
    // Gives the first text entry, or an empty string without a box, so a missing box fails a
    // comparison instead of crashing.
    std::string boxText() {
        TextBox* t = g.first<TextBox>();
        return t && !t->text.empty() ? t->text[0] : "";
    }
};

TEST_F(battleMenuFlow, ARefusedSpareThenTalkingMakesTheDummySparableAndTheSpareWins) {
    start("Dummy");
    // Taken before the battle, with 0 when unset, so the final check measures only this spare.
    const double spares = g.globalOr("spares", 0).num();
    chooseButton(3);
    ASSERT_EQ(menu()->page, PageMercy);
    key("Z");  // Spare: the Dummy is not ready
    EXPECT_EQ(g.count<Enemy>(), 1);
    EXPECT_EQ(g.global("lastAction").str(), "spare");
    ASSERT_TRUE(runToMenu()) << "the monsters took their turn";
    chooseButton(1);
    ASSERT_EQ(menu()->page, PageAct);
    key("Z");  // the Dummy's acts
    ASSERT_EQ(menu()->page, PageActOptions);
    key("RIGHT");
    key("Z");  // Talk
    EXPECT_EQ(boxText(), "* You talk to the Dummy.#* It doesn't seem much for conversation.");
    EXPECT_EQ(g.first<Enemy>()->sparable, 1);
    readTexts();
    ASSERT_TRUE(runToMenu()) << "the act ended the turn";
    chooseButton(3);
    key("Z");  // Spare
    EXPECT_EQ(g.count<Enemy>(), 0);
    ASSERT_TRUE(g.exists("VictoryObject"));
    b.t.run(1);
    // rfind from position 0 matches only a prefix, which leaves the amounts earned open.
    EXPECT_EQ(boxText().rfind("* YOU WON!#* You earned ", 0), 0u) << boxText();
    EXPECT_NE(boxText().find(" gold."), std::string::npos);
    EXPECT_EQ(g.global("spares").num(), spares + 1);
    readTexts();
    ASSERT_TRUE(b.t.runUntilRoom(30, 120));
    b.t.run(2);
    EXPECT_EQ(after()->calls, 1);
    EXPECT_EQ(after()->kills, 0);
    EXPECT_EQ(after()->action, "spare");
}

TEST_F(battleMenuFlow, AFlightLeavesAndTheAfterBattleEventSeesFlee) {
    start("Wobbrel");
    chooseButton(3);
    // On the mercy page the cursor starts on Spare, and Flee is one step below.
    key("DOWN");
    key("Z");  // Flee: Wobbrel lets the player go
    EXPECT_EQ(g.global("lastAction").str(), "flee");
    ASSERT_TRUE(b.t.runUntilRoom(30, 120));
    b.t.run(2);
    EXPECT_EQ(after()->calls, 1);
    EXPECT_EQ(after()->action, "flee");
    EXPECT_EQ(after()->kills, 0);
}

TEST_F(battleMenuFlow, TheDummyCannotBeFledAndSaysSo) {
    start("Dummy");
    chooseButton(3);
    key("DOWN");
    key("Z");
    EXPECT_EQ(boxText(), "* You can't flee from#this battle!");
    EXPECT_TRUE(g.exists("NoRunObject"));
    readTexts();
    EXPECT_TRUE(runToMenu()) << "the refusal ended the turn";
    EXPECT_EQ(g.roomIndex(), b.room("room_combat"));
}

TEST_F(battleMenuFlow, KillingTheDummyPaysItsRewardAndLeaves) {
    g.global("Level") = 1;
    g.global("EXP") = 0;
    start("Dummy");
    key("Z");  // FIGHT
    key("Z");  // the Dummy
    ASSERT_TRUE(g.exists("PlayerAttackCont"));
    for (int k = 0; k < 40 && !g.exists("PlayerAttack"); ++k) b.t.run(1);
    // Holds the key back until x reaches 300. The loop also ends if the PlayerAttack disappears or
    // 60 frames pass.
    for (int k = 0; k < 60 && g.first("PlayerAttack") && g.first("PlayerAttack")->x < 300; ++k) b.t.run(1);
    key("Z");
    for (int k = 0; k < 120 && !g.exists("VictoryObject"); ++k) b.t.run(1);
    ASSERT_TRUE(g.exists("VictoryObject"));
    EXPECT_EQ(g.global("lastAction").str(), "fight");
    EXPECT_EQ(g.global("killCount").num(), 1);
    b.t.run(1);
    EXPECT_EQ(boxText().rfind("* YOU WON!#* You earned ", 0), 0u) << boxText();
    readTexts();
    ASSERT_TRUE(b.t.runUntilRoom(30, 120));
    b.t.run(2);
    // The kill must still be counted when the starter's event runs back in room 30.
    EXPECT_EQ(after()->kills, 1);
    EXPECT_EQ(after()->action, "fight");
}

}  // namespace
}  // namespace battle_test
