// A battle against each monster, started by the runner's battle command and played by key
// presses from the first menu to a win: the acts that make it sparable and Spare, or FIGHT.
#include "battle/Enemy.h"
#include "battle/PlayerMenuCont.h"
#include "battle/VictoryObject.h"
#include "core/text/TextBox.h"
#include "tests/battle/battle_fixture.h"

using namespace gloam;

namespace battle_test {
namespace {

struct Plan {
    const char* monster;
    std::vector<int> acts;  // act rows to choose, in order, before Spare; empty: FIGHT until it falls
};
void PrintTo(const Plan& p, std::ostream* os) { *os << p.monster; }

class monsterBattle : public ::testing::TestWithParam<Plan> {
protected:
    BattleGame b;
    gd::Game& g = b.g;

    void SetUp() override {
        b.enter(30, 200, 180);
        b.t.run(1);
    }
    PlayerMenuCont* menu() { return g.first<PlayerMenuCont>(); }
    void key(const char* k) {
        b.t.press(k);
        b.t.run(2);
    }
    bool menuOpen() { return menu() && menu()->active == 1 && menu()->page == PageMain; }
    bool won() { return g.exists("VictoryObject") || g.roomIndex() == 30; }
    // Until the menu opens again (after the monsters' turn) or the battle is won.
    bool runToMenu(int maxFrames = 900) {
        for (int k = 0; k < maxFrames; ++k) {
            if (won()) return true;
            if (g.exists("TextBox") && g.first<TextBox>()->get("controllable").i() == 1) key("Z");
            if (menuOpen() && b.turn() && b.turn()->turn == PlayerTurn) return true;
            b.t.run(1);
        }
        return false;
    }
    void chooseButton(int button) {
        for (int k = 0; k < 8 && menu()->x_index != button; ++k) key("RIGHT");
        key("Z");
    }
    void act(int row) {
        chooseButton(1);
        key("Z");  // the one monster
        if (row % 2) key("RIGHT");
        for (int k = 0; k < row / 2; ++k) key("DOWN");
        key("Z");
    }
    void spare() {
        chooseButton(3);
        key("Z");
    }
    void fight() {
        chooseButton(0);
        key("Z");
        for (int k = 0; k < 40 && !g.exists("PlayerAttack"); ++k) b.t.run(1);
        for (int k = 0; k < 60 && g.first("PlayerAttack") && g.first("PlayerAttack")->x < 300; ++k) b.t.run(1);
        key("Z");
    }
};

TEST_P(monsterBattle, FromTheFirstMenuToAWin) {
    const Plan& p = GetParam();
    b.t.script(std::string("0 battle ") + p.monster);
    ASSERT_TRUE(b.runToBattle(120)) << p.monster;
    b.t.run(2);
    ASSERT_EQ(g.count<Enemy>(), 1);
    EXPECT_EQ(g.first<Enemy>()->kind().name, p.monster);
    menu()->hp = menu()->maxHP = 999;  // the test is about winning, not about dodging
    int turns = 0;
    for (int turn = 0; turn < 40 && !won(); ++turn, ++turns) {
        ASSERT_TRUE(runToMenu()) << p.monster << ": the menu did not come back in turn " << turn;
        if (won()) break;
        const Enemy* m = g.first<Enemy>();
        if (m->sparable == 1 && !p.acts.empty()) spare();
        else if (turn < static_cast<int>(p.acts.size())) act(p.acts[turn]);
        else fight();
        b.t.run(1);
    }
    ASSERT_TRUE(won()) << p.monster;
    EXPECT_EQ(g.count<Enemy>(), 0);
    EXPECT_EQ(g.global("lastAction").str(), p.acts.empty() ? "fight" : "spare") << p.monster;
    RecordProperty("turns", turns);
}

INSTANTIATE_TEST_SUITE_P(everyMonster, monsterBattle,
                         ::testing::Values(Plan{"Meb", {2}}, Plan{"Smeet", {}}, Plan{"Lacrimoe", {}}, Plan{"Dopple", {}},
                                           Plan{"Plimp", {}}, Plan{"Sagarcella", {1}}, Plan{"EnemyTemplate", {}},
                                           Plan{"Wobbrel", {1}}, Plan{"Cindral", {1, 1}}, Plan{"Tarrosk", {1, 1}},
                                           Plan{"Kesslo", {1, 1, 1}}, Plan{"Squelmi", {2}}, Plan{"Bexlo", {1}},
                                           Plan{"Pimmow", {1}}, Plan{"Dummy", {1}}),
                         [](const ::testing::TestParamInfo<Plan>& i) { return std::string(i.param.monster); });

}  // namespace
}  // namespace battle_test
