// The player's side of a battle, driven headless frame by frame in a battle room the
// test builds: the heart, damage and healing, FIGHT's bar, items and victory.
#include <gtest/gtest.h>

#include "battle/Enemy.h"
#include "battle/EnemyHealthBar.h"
#include "battle/HPGib.h"
#include "battle/PlayerAttackCont.h"
#include "battle/PlayerHeart.h"
#include "battle/PlayerMenuCont.h"
#include "battle/VictoryObject.h"
#include "battle/attack_patterns.h"
#include "battle/battle.h"
#include "battle/battle_texts.h"
#include "core/GlobalCont.h"
#include "core/KeyCont.h"
#include "core/text/TextBox.h"
#include "player/items.h"
#include "tests/support/harness.h"

using namespace gloam;

namespace {

gd::test::Options noStart() {
    gd::test::Options o;
    o.start = false;
    return o;
}

class battlePlayerSide : public ::testing::Test {
protected:
    gd::test::TestGame t{noStart()};
    gd::Game& g = t.game();

    void SetUp() override {
        const int room = g.roomNumber("room_combat");
        gd::RoomDef& r = g.defineRoom(room);
        r.instances.clear();
        r.walls.clear();
        r.tiles.clear();
        r.setup = nullptr;
        r.width = 640;
        r.height = 480;
        r.views[0].enabled = true;
        g.global("Level") = 1;
        g.setFirstRoom(room);
        g.start();
        if (!g.exists("GlobalCont")) g.create("GlobalCont");
        if (!g.exists("KeyCont")) g.create("KeyCont");
        global_cont(g)->hp = 20;
        t.run(1);
    }
    PlayerMenuCont* menu() { return g.first<PlayerMenuCont>(); }
    std::string firstPage() {
        TextBox* b = g.first<TextBox>();
        return b && !b->text.empty() ? b->text[0] : "";
    }
    std::vector<std::string> gibTexts() {
        std::vector<std::string> out;
        for (HPGib* h : g.all<HPGib>()) out.push_back(h->hp);
        return out;
    }
};

TEST_F(battlePlayerSide, DamageRoundsAndTheHeartBlinksThirtyThreeFramesWithoutBeingHurt) {
    PlayerMenuCont* m = g.create<PlayerMenuCont>();
    PlayerHeart* h = g.create<PlayerHeart>(320, 320);
    ASSERT_TRUE(m && h);
    struct Case {
        double amount, hpAfter;
        const char* shown;
    };
    // A hit below 1 still costs 1; others round to the nearest whole number.
    for (Case c : {Case{0.4, 19, "-1"}, Case{2.4, 17, "-2"}}) {
        damage_player(g, c.amount);
        EXPECT_EQ(m->hp, c.hpAfter) << c.amount;
        ASSERT_FALSE(gibTexts().empty());
        EXPECT_EQ(gibTexts().back(), c.shown);
        EXPECT_EQ(h->state, 1);
        damage_player(g, 5);  // blinking: nothing at all
        EXPECT_EQ(m->hp, c.hpAfter);
        t.run(32);
        EXPECT_EQ(h->state, 1) << "still blinking after 32 frames";
        t.run(1);
        EXPECT_EQ(h->state, 0);
        EXPECT_EQ(h->image_alpha, 1);
    }
    damage_player(g, 0);
    EXPECT_EQ(h->state, 0) << "a hit of 0 does nothing";
    damage_player(g, 50);
    EXPECT_EQ(m->hp, 0) << "never below 0";
}

TEST_F(battlePlayerSide, AnItemHealsAndSaysHowMuchOrThatTheHPIsFullThenTheTurnEnds) {
    item_add(g, 3);  // Ketchup heals 5
    item_add(g, 2);  // Hot Chocolate heals 10
    load_item_list(g);
    global_cont(g)->hp = 12;
    PlayerMenuCont* m = g.create<PlayerMenuCont>();
    g.create<PlayerHeart>(48, 454);
    t.run(1);
    // ITEM, then the first item: healed by 5.
    m->x_index = 2;
    m->perform(0);
    ASSERT_EQ(m->page, PageItem);
    m->perform(0);
    EXPECT_EQ(m->hp, 17);
    EXPECT_EQ(firstPage(), "* You use Ketchup[w:15] Taste like# a cheap tomato.#(HP healed by 5).");
    EXPECT_EQ(g.global("lastAction").str(), "Ketchup");
    EXPECT_EQ(getItemDisplay(g, 0).str(), "Hot Chocolate") << "the slot used is the one removed";
    EXPECT_TRUE(g.exists("PlayerItemCont"));
    // Reading the text ends the turn: the controller goes.
    for (int k = 0; k < 200 && g.exists("TextBox"); k += 5) {
        t.press("Z");
        t.run(5);
    }
    t.run(2);
    EXPECT_FALSE(g.exists("PlayerItemCont"));
    // The next item fills the HP: the full amount shows, and the text says it is full.
    m->active = 1;
    m->page = PageItem;
    m->x_index = m->y_index = 0;
    m->load_menu_nav(PageItem);
    m->perform(0);
    EXPECT_EQ(m->hp, m->maxHP);
    EXPECT_EQ(gibTexts().back(), "+10");
    EXPECT_NE(firstPage().find("#(HP maxed out)."), std::string::npos) << firstPage();
}

TEST_F(battlePlayerSide, ACursorLeftToRunOffTheBarMisses) {
    g.create<PlayerMenuCont>();
    gd::Instance* target = g.create("Camera", 320, 190);  // anything standing where the monster would
    auto* seq = g.create<PlayerAttackCont>(320, 320);
    seq->target = target->id();
    t.run(10 + 49 + 1);
    EXPECT_TRUE(g.exists("Miss"));
    EXPECT_EQ(g.global("lastAction").str(), "miss");
    EXPECT_EQ(seq->state, 1);
    t.run(20);
    EXPECT_FALSE(g.exists("PlayerAttackCont")) << "faded out in 20 frames";
}

// A stand-in for the monster: it keeps the hit points the attack writes by name.
struct TestTarget : gd::Instance {};

TEST_F(battlePlayerSide, ACentreHitAtLevelOneDeals24AndKillsAWeakTarget) {
    g.create<PlayerMenuCont>();
    g.addKind<TestTarget>("TestTarget").freeFields();
    gd::Instance* target = g.create("TestTarget", 320, 190);
    target->set("hp", 20);
    target->set("maxHP", 20);
    auto* seq = g.create<PlayerAttackCont>(320, 320);
    seq->target = target->id();
    t.run(10 + 24);  // the cursor's 24th update leaves it at 308
    t.press("Z");
    t.run(1);  // its 25th: x 320
    EXPECT_EQ(seq->damage, 24);
    t.run(10);
    EXPECT_EQ(g.global("lastAction").str(), "fight");
    auto* bar = g.first<EnemyHealthBar>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->startHP, 20);
    EXPECT_EQ(bar->newHP, -4);
    EXPECT_EQ(target->get("hp").num(), 0);
}

TEST_F(battlePlayerSide, AModeSwitchRipplesThenTheHeartTakesTheModeAndTheGreenMask) {
    g.create<PlayerMenuCont>();
    PlayerHeart* h = g.create<PlayerHeart>(320, 320);
    g.addKind<TestTarget>("TestTarget").freeFields();
    gd::Instance* monster = g.create("TestTarget", 320, 190);
    monster->set("targetState", ModeShield);
    h->active = 0;  // as the attack's mode check leaves it
    pattern_start(g, *monster, pattern::player_heart_switch);
    EXPECT_EQ(h->ripple, 1) << "the ripple starts at the first moment";
    EXPECT_EQ(h->currentState, ModeFree) << "the mode comes with the next moment";
    int frames = 0;
    while (h->active == 0 && frames < 60) t.run(1), ++frames;
    ASSERT_EQ(h->active, 1) << "the switch ends with the heart active";
    EXPECT_EQ(h->currentState, ModeShield);
    EXPECT_EQ(h->ripple, 1) << "an inactive heart's ripple waits";
    t.run(1);
    EXPECT_EQ(h->mask_index, g.spriteNumber("sprGreenMask"));
    const gd::SpriteInfo* green = g.assets().sprites.byName("sprGreenMask");
    const gd::SpriteInfo* red = g.assets().sprites.byName("sprHeartMask");
    ASSERT_TRUE(green && red);
    EXPECT_GT(green->bboxRight - green->bboxLeft, red->bboxRight - red->bboxLeft) << "the circle, not the heart, is hit";
    bool drawnLarger = false;
    for (const gd::DrawCmd& d : g.drawList())
        drawnLarger = drawnLarger || (d.asset == h->sprite_index && d.xscale > 1 && d.alpha < 0.8);
    EXPECT_TRUE(drawnLarger) << "the ripple is drawn as a growing, fading heart";
    t.run(15);
    EXPECT_EQ(h->ripple, 0) << "16 active frames fade it out";
    EXPECT_DOUBLE_EQ(h->rippleAlpha, 0.8);
}

struct TestMonster : Enemy {};

TEST_F(battlePlayerSide, ActsWithAFixedLineAddItAsTheSecondPageOrTheSpeech) {
    g.addKind<TestMonster>("TestMonster", "Enemy").freeFields();  // takes the fields of the acts' monsters
    auto* monster = dynamic_cast<Enemy*>(g.create("TestMonster", 320, 190));
    ASSERT_NE(monster, nullptr);
    struct Case {
        int script;
        const char* secondPage;
    };
    for (Case c : {Case{79, "* Meb blushes and looks away."}, Case{81, "* Smeet purrs. It seems to like you."},
                   Case{84, "* You float along with Plimp.#* It bobs higher than before."},
                   Case{85, "* You offer Plimp a fruit.#* Its eyes light up."}}) {
        remove_battle_texts(g);
        TextBox* box = battle_text(g, 50, 270, "* The act.", 0, 1);
        ASSERT_NE(box, nullptr);
        run_act_script(g, c.script, monster);
        ASSERT_EQ(box->text.size(), 2u) << c.script;
        EXPECT_EQ(box->text[1], c.secondPage) << c.script;
    }
    run_act_script(g, 87, monster);
    EXPECT_EQ(monster->response, std::vector<std::string>(4, "Oh...#th-thank you![w:15]"));
    EXPECT_EQ(monster->sparable, 1);
}

TEST_F(battlePlayerSide, AKillOfTheDummyRaisesThreeLevelsAndSaysSo) {
    g.global("lastAction") = "fight";
    g.global("lastName") = "Dummy";
    g.global("EXP") = 0;
    g.global("G") = 0;
    auto* v = g.create<VictoryObject>();
    ASSERT_NE(v, nullptr);
    // 100 XP: 10 to level 2, 20 to 3, 40 to 4; level 4 needs 80.
    EXPECT_EQ(g.global("Level").num(), 4);
    EXPECT_EQ(g.global("EXP").num(), 30);
    EXPECT_GE(v->gold, 2);
    EXPECT_LE(v->gold, 49);
    EXPECT_EQ(g.global("G").num(), v->gold);
    EXPECT_EQ(firstPage(), "* YOU WON!#* You earned 100 XP and " + gd::Value(v->gold).str() +
                               " gold.#* Your KARVOTH increased.");
}

TEST_F(battlePlayerSide, TheCursorWrapsOnTheButtonsAndTurnsTheItemPages) {
    for (int id : {1, 2, 3, 4, 5}) item_add(g, id);
    load_item_list(g);
    PlayerMenuCont* m = g.create<PlayerMenuCont>();
    PlayerHeart* h = g.create<PlayerHeart>(48, 454);
    t.run(1);
    auto key = [&](const char* k) {
        t.press(k);
        t.run(2);
    };
    key("LEFT");
    EXPECT_EQ(m->x_index, 3) << "left from FIGHT wraps to MERCY";
    EXPECT_EQ(h->x, 516);
    key("RIGHT");
    EXPECT_EQ(m->x_index, 0) << "right from MERCY wraps to FIGHT";
    key("UP");
    key("DOWN");
    EXPECT_EQ(m->x_index, 0);
    EXPECT_EQ(m->y_index, 0);
    m->x_index = 2;
    key("Z");
    ASSERT_EQ(m->page, PageItem);
    EXPECT_EQ(m->page_length, 2);
    key("RIGHT");
    key("RIGHT");
    EXPECT_EQ(m->page_ii, 1) << "right from the right column opens the second page";
    EXPECT_EQ(m->x_index, 0);
    EXPECT_EQ(m->rows(), 1);
    key("RIGHT");
    EXPECT_EQ(m->page_ii, 0) << "beside the only entry: back to the first page";
    m->page_ii = 1;
    m->page_init();
    key("LEFT");
    EXPECT_EQ(m->page_ii, 0);
    EXPECT_EQ(m->x_index, 1) << "the first page, in its right column";
    m->x_index = 0;
    key("LEFT");
    EXPECT_EQ(m->page_ii, 0);
    EXPECT_EQ(m->x_index, 1) << "the first column of the first page wraps to its right column";
    key("X");
    EXPECT_EQ(m->page, PageMain);
    EXPECT_EQ(m->x_index, 2) << "cancel rests on the button of the page left";
}

TEST_F(battlePlayerSide, TheHPBarsColourByTheShareLeft) {
    PlayerMenuCont* m = g.create<PlayerMenuCont>();
    struct Case {
        double hp;
        gd::Colour colour;
    };
    m->maxHP = 20;
    for (Case c : {Case{20, 32768}, Case{10, 65535}, Case{5, 4235519}, Case{4, 65535}}) {
        m->hp = c.hp;
        t.run(1);
        bool found = false;
        for (const gd::DrawCmd& d : g.drawList())
            if (d.op == gd::DrawOp::Rect && d.x == 275 && d.y == 400 && d.colour == c.colour) found = true;
        EXPECT_TRUE(found) << c.hp;
    }
}

TEST_F(battlePlayerSide, NextEXPFollowsItsTable) {
    EXPECT_EQ(nextEXP(1), 10);
    EXPECT_EQ(nextEXP(18), 19000);
    EXPECT_EQ(nextEXP(19), 20000);
    EXPECT_EQ(nextEXP(28), 20000);
    EXPECT_EQ(nextEXP(29), 50000);
    EXPECT_EQ(nextEXP(0), 50000);
}

TEST_F(battlePlayerSide, DeathBreaksTheHeartThenGameOverReloadsThePlayer) {
    PlayerMenuCont* m = g.create<PlayerMenuCont>();
    g.create<PlayerHeart>(320, 320);
    t.run(1);
    m->hp = 0;
    t.run(1);
    PlayerHeart* h = g.first<PlayerHeart>();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->alive, 0);
    EXPECT_EQ(g.first<PlayerMenuCont>(), nullptr) << "the menu is frozen";
    bool gibs = false;
    for (int k = 0; k < 120 && !g.exists("GameOver"); ++k) {
        t.run(1);
        gibs = gibs || g.exists("HeartGib");
    }
    EXPECT_TRUE(gibs);
    EXPECT_FALSE(g.exists("PlayerHeart"));
    ASSERT_TRUE(g.exists("GameOver"));
    EXPECT_TRUE(t.runUntilRoomSeen(g.roomNumber("room_init"), 80));
}

}  // namespace
