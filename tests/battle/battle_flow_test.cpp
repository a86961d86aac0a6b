// Battles from the overworld and back: the encounter's frame table, the box's round trip,
// the return to the stored point, and requests refused while a battle runs.
#include "battle/battle.h"
#include "battle/CombatStarter.h"
#include "core/Event.h"
#include "tests/battle/battle_fixture.h"

using namespace gloam;

namespace battle_test {
namespace {

std::string state_of(gd::Game& g) { return g.first<Player>()->onlineState; }

TEST(battleEncounter, FrequentModeFromTheFirstStepToTheFirstMenuFrame) {
    BattleGame b;
    gd::Game& g = b.g;
    b.enter(69, 150, 260);  // the zone of room 69: 2 steps, category 1
    g.global("encounterMode") = 2;
    g.global("step") = 0;
    b.t.down("UP");
    long long start = -1;
    for (int f = 0; f < 200 && start < 0; ++f) {
        b.t.run(1);
        if (g.exists("CombatStarter")) start = g.frame();
    }
    ASSERT_GT(start, 0) << "no encounter after 200 walking frames";
    b.t.up("UP");
    EXPECT_EQ(g.global("gameState").num(), 1);
    EXPECT_EQ(g.global("playable").num(), 0);
    EXPECT_EQ(g.global("step").num(), 0);
    EXPECT_EQ(g.global("encounter").num(), 1);
    ASSERT_EQ(b.enemyList().size(), 1u);
    const int monster = b.enemyList()[0].i();
    EXPECT_TRUE(monster == b.kindNumber("Cindral") || monster == b.kindNumber("Bexlo"));
    EXPECT_EQ(global_cont(g)->player_room, 69);

    auto at = [&](long long frame) { b.t.run(static_cast<int>(start + frame - g.frame())); };
    auto starter = [&] { return g.first<CombatStarter>(); };
    at(14);
    EXPECT_EQ(starter()->phase, 0);
    EXPECT_EQ(state_of(g), "encounter");
    at(15);
    EXPECT_EQ(starter()->phase, 1);
    at(17);
    EXPECT_EQ(starter()->opaque, 0);
    at(19);
    EXPECT_EQ(starter()->opaque, 1);
    at(26);
    EXPECT_EQ(g.global("playable").num(), 0);
    at(27);
    EXPECT_EQ(starter()->opaque, 1);
    EXPECT_EQ(g.global("playable").num(), 1);
    at(28);
    EXPECT_EQ(starter()->phase, 2);
    at(37);
    EXPECT_EQ(state_of(g), "normal");
    EXPECT_NE(starter()->x, starter()->targetX);
    at(38);
    EXPECT_EQ(starter()->phase, 3);
    EXPECT_EQ(starter()->x, starter()->targetX);
    at(52);
    EXPECT_EQ(g.roomIndex(), 69);
    at(53);  // the room changes at the end of frame 53
    EXPECT_EQ(g.roomIndex(), b.room("room_combat"));
    EXPECT_FALSE(g.exists("CombatStarter"));
    at(54);
    ASSERT_EQ(g.roomIndex(), b.room("room_combat"));
    EXPECT_EQ(g.global("encounter").num(), 0);
    EXPECT_TRUE(b.enemyList().empty());
    EXPECT_EQ(g.count<Enemy>(), 1);
    EXPECT_FALSE(b.player()->visible);
    ASSERT_NE(b.turn(), nullptr);
    EXPECT_EQ(b.turn()->turn, PlayerTurn);
    if (gd::Instance* menu = g.first("PlayerMenuCont")) {
        EXPECT_EQ(menu->get("active").num(), 1);
        EXPECT_EQ(menu->get("page").num(), 0);
        EXPECT_EQ(menu->get("x_index").num(), 0);
    }
    ASSERT_NE(b.box(), nullptr);
    EXPECT_EQ(b.box()->xPos, 37);
    EXPECT_EQ(b.box()->yPos, 255);
    EXPECT_EQ(g.view(1).x, 37);
    EXPECT_EQ(g.view(1).w, 564);
}

TEST(battleTurns, TheBoxGoesToTheAttackSizeAndBackToTheMenuBox) {
    BattleGame b;
    gd::Game& g = b.g;
    b.enter(69, 150, 260);
    ASSERT_TRUE(battle_request(g, nullptr, {b.kindNumber("Dummy")}));
    ASSERT_TRUE(b.runToBattle());
    b.t.run(1);
    advanceTurn(g);  // as a choice ends the player turn
    EXPECT_EQ(b.turn()->turn, EnemyTurn);
    EXPECT_EQ(g.global("turn").num(), 1);
    EXPECT_EQ(b.box()->state, BoxToAttack);
    gd::Instance* heart = g.first("PlayerHeart");
    EXPECT_EQ(heart->x, 320);
    EXPECT_EQ(heart->y, 320);
    // 564 -> 200 wide: nine moves of 0.3 and the snap.
    b.t.run(9);
    EXPECT_GT(b.box()->width, 200);
    b.t.run(1);
    EXPECT_EQ(b.box()->width, 200);
    EXPECT_EQ(b.box()->height, 130);
    EXPECT_EQ(b.box()->xPos, 219);
    EXPECT_EQ(b.box()->yPos, 255);
    // The Dummy skips its attack: as soon as it may attack, the box heads back.
    for (int f = 0; f < 5 && b.turn()->turn == EnemyTurn; ++f) b.t.run(1);
    EXPECT_EQ(b.turn()->turn, PlayerTurn);
    EXPECT_EQ(b.box()->state, BoxToMenu);
    EXPECT_FALSE(heart->visible);
    b.t.run(10);
    EXPECT_EQ(b.box()->width, 564);
    EXPECT_EQ(b.box()->state, BoxIdle);
    EXPECT_TRUE(heart->visible);  // the menu is open again
    EXPECT_EQ(g.view(1).w, 564);
    EXPECT_EQ(g.view(1).y, 255);
}

// A room of the overworld whose placed starter hears the battle's end (its event 1).
class AfterBattleProbe : public gd::Instance {
public:
    int calls = 0;
    double kills = -1;
    std::string action;
    void onUser(int n) override {
        if (n != 1) return;
        ++calls;
        kills = game().global("killCount").num();
        action = game().global("lastAction").str();
    }
};

TEST(battleExit, TheEnderLeavesForTheStoredRoomAndPointAndTheStarterHearsIt) {
    BattleGame b;
    gd::Game& g = b.g;
    g.addKind<AfterBattleProbe>("AfterBattleProbe");
    gd::RoomDef& r = g.defineRoom(30);
    r.place("AfterBattleProbe", 10, 10);
    Player* p = b.enter(30, 200, 180);
    b.t.run(1);
    auto* probe = g.first<AfterBattleProbe>();
    ASSERT_NE(probe, nullptr);
    const int probeId = probe->id();
    ASSERT_TRUE(battle_request(g, probe, {b.kindNumber("Dummy")}));
    ASSERT_TRUE(b.runToBattle());
    p->x = 5;  // the avatar stays at its overworld coordinates; combat_end puts it back anyway
    g.global("lastAction") = "flee";
    g.create("CombatEnder");
    b.t.run(9);
    EXPECT_EQ(g.roomIndex(), b.room("room_combat"));
    b.t.run(2);
    ASSERT_EQ(g.roomIndex(), 30);
    EXPECT_EQ(g.global("gameState").num(), 0);
    EXPECT_EQ(p->x, 200);
    EXPECT_EQ(p->y, 180);
    EXPECT_TRUE(p->visible);
    EXPECT_EQ(p->onlineState, "normal");
    auto* back = g.first<AfterBattleProbe>();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->id(), probeId);
    EXPECT_EQ(back->calls, 1);
    EXPECT_EQ(back->kills, 0);
    EXPECT_EQ(back->action, "flee");
    EXPECT_GT(g.first("CombatEnder")->get("coverOpacity").num(), 0.8);
    b.t.run(10);
    EXPECT_FALSE(g.exists("CombatEnder"));
    EXPECT_EQ(g.global("playable").num(), 1);
}

TEST(battleStart, ARequestWhileABattleRunsLeavesNoMonsterAndNoAfterBattleStep) {
    BattleGame b;
    gd::Game& g = b.g;
    b.enter(30, 200, 180);
    Player* p = b.player();
    const gd::Value dummy{static_cast<double>(b.kindNumber("Dummy"))};
    b.enemyList().push_back(dummy);
    battle_start(g);
    ASSERT_EQ(g.global("gameState").num(), 1);
    // Directly, during the transition.
    EXPECT_FALSE(battle_request(g, p, {b.kindNumber("Wobbrel")}));
    EXPECT_EQ(b.enemyList().size(), 1u);
    EXPECT_EQ(event_queue_size(g), 0);
    // Queued behind a text box: the appended monster and the after-battle entry go.
    const gd::Value pimmow{static_cast<double>(b.kindNumber("Pimmow"))};
    b.enemyList().push_back(pimmow);
    scr_add_battle_event(g, p);
    ASSERT_EQ(event_queue_size(g), 2);
    g.first<Event>()->onUser(0);  // the queue runs its next entry, the refused request
    EXPECT_EQ(b.enemyList().size(), 1u);
    EXPECT_EQ(event_queue_size(g), 0);
    ASSERT_TRUE(b.runToBattle());
    EXPECT_EQ(g.count<Enemy>(), 1);
    EXPECT_EQ(g.first<Enemy>()->name, "Dummy");
}

}  // namespace
}  // namespace battle_test
