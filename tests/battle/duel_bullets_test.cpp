// The duel patterns' bullets and heal pickups against the heart, headless in a battle room
// the test builds: what each hurts by, the heal pickup at full HP, the mode switch that
// first changes the heart and then starts the pattern again with its pickups.
#include <gtest/gtest.h>

#include "battle/Enemy.h"
#include "battle/PlayerHeart.h"
#include "battle/PlayerMenuCont.h"
#include "battle/attack_patterns.h"
#include "battle/pvp_bullets.h"
#include "core/GlobalCont.h"
#include "tests/support/harness.h"

using namespace gloam;

namespace {

class duelBullets : public ::testing::Test {
protected:
    gd::test::TestGame t{[] {
        gd::test::Options o;
        o.start = false;
        return o;
    }()};
    gd::Game& g = t.game();
    PlayerMenuCont* menu = nullptr;
    PlayerHeart* heart = nullptr;

    void SetUp() override {
        const int room = g.roomNumber("room_combat");
        gd::RoomDef& r = g.defineRoom(room);
        r.instances.clear();
        r.setup = nullptr;
        r.width = 640;
        r.height = 480;
        g.setFirstRoom(room);
        g.start();
        if (!g.exists("GlobalCont")) g.create("GlobalCont");
        global_cont(g)->hp = 20;
        menu = g.create<PlayerMenuCont>();
        heart = g.create<PlayerHeart>(320, 320);
        t.run(1);
        menu->hp = 20;
        menu->maxHP = 20;
        // The menu no longer leads the heart: it stands in the box's middle.
        menu->active = 0;
        heart->x = 320;
        heart->y = 320;
    }
    // One bullet of `kind` carrying dmg, dropped on the heart for one frame.
    double hurtBy(const char* kind, double dmg) {
        heart->state = 0;
        const double before = menu->hp;
        gd::Instance* b = g.create(kind, heart->x, heart->y);
        b->set("dmg", dmg);
        t.run(1);
        g.destroyAll("EnemyAttack");
        t.run(1);
        return before - menu->hp;
    }
};

TEST_F(duelBullets, EachBulletHurtsByItsDamageAndTheKnifeByHalf) {
    struct Case {
        const char* kind;
        double dmg, hurt;
    };
    const Case cases[] = {
        {"stickAttack", 2, 2}, {"fireAttack", 2, 2}, {"boneAttack", 2, 2}, {"axeAttack", 2, 2},
        {"nullAttack", 2, 2},  {"knifeAttack", 2, 1}, {"knifeAttack", 4, 2}, {"knifeAttack", 3, 2},
        {"knifeAttack", 1, 1}, {"stickAttack", 0, 0}, {"knifeAttack", 0, 0}, {"petalAttack", 1, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(hurtBy(c.kind, c.dmg), c.hurt) << c.kind << " " << c.dmg;
}

TEST_F(duelBullets, TheDuelsActScriptsAnswerToTheirNumbers) {
    for (const char* name : {"act_skipturn", "act_pvpcheck", "act_pvptalk"})
        EXPECT_TRUE(g.hasScript(g.scriptNumber(name))) << name;
    EXPECT_EQ(g.scriptNumber("act_pvpcheck"), 74);
}

TEST_F(duelBullets, AHealPickupAtFullHPIsTakenAndLeavesTheMaximum) {
    for (double hp : {19.0, 20.0}) {
        menu->hp = hp;
        g.create<healAttack>(heart->x, heart->y);
        t.run(1);
        EXPECT_EQ(menu->hp, 20) << hp;
        t.run(1);
        EXPECT_FALSE(g.exists("healAttack")) << "taken";
    }
}

TEST_F(duelBullets, AGravityPatternSwitchesTheHeartFirstThenStartsAgainWithItsPickups) {
    auto* m = g.create<Enemy>(320, 150);
    m->moves = {AttackEntry{29, 200, 130, 320, 320}};
    m->attack_i = 0;
    heart->active = 1;
    heart->currentState = ModeFree;
    pattern_start(g, *m, 29);
    EXPECT_EQ(pattern_running(g, *m), pattern::player_heart_switch);
    EXPECT_FALSE(g.exists("boneAttack"));
    EXPECT_FALSE(g.exists("healAttack"));
    for (int k = 0; k < 30 && !g.exists("boneAttack"); ++k) t.run(1);
    EXPECT_EQ(heart->currentState, ModeGravity);
    EXPECT_EQ(pattern_running(g, *m), 29);
    EXPECT_EQ(g.count("boneAttack"), 2);
    EXPECT_EQ(g.count("healAttack"), 5);
}

}  // namespace
