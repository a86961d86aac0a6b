// The monsters' own rules, each in a real battle started the way a starter starts it:
// the records and check texts against their tables, the acts that decide Spare, the
// cannons that count the Mebs, Dopple's smiles and corners, Smeet's piece, Lacrimoe's
// acts and Sagarcella's turns.
#include "battle/Enemy.h"
#include "battle/PlayerHeart.h"
#include "battle/PlayerMenuCont.h"
#include "battle/battle.h"
#include "battle/attack_patterns.h"
#include "battle/battle_texts.h"
#include "tests/battle/battle_fixture.h"

using namespace gloam;

namespace battle_test {
namespace {

// Each test starts a battle from monster kind names, then drives single steps itself: it performs
// one monster event or runs one act's script and reads the result from the monster, the menu text
// or the speech bubble. Globals such as lastAction and turn are inputs to those events, so a test
// writes them before it performs one. Events build on each other, since a flavour line can decide
// what the next speech or Spare sees. A test that needs several battles must call leave() between
// them.
class monsterRules : public ::testing::Test {
protected:
    BattleGame b;
    // Bound to a member of b, so b has to stay declared before it: members are initialised in
    // declaration order.
    gd::Game& g = b.g;

    void SetUp() override {
        b.enter(30, 200, 180);
        b.t.run(1);
    }
    // A battle against these monsters, at its first menu frame.
    std::vector<Enemy*> battle(std::vector<const char*> kinds) {
        // battle_request takes kind numbers, so the names are looked up first. EXPECT is used
        // since ASSERT needs a function returning void; after a failure this goes on and may
        // return an empty list.
        std::vector<int> numbers;
        for (const char* k : kinds) numbers.push_back(b.kindNumber(k));
        EXPECT_TRUE(battle_request(g, nullptr, numbers));
        EXPECT_TRUE(b.runToBattle(120));
        b.t.run(2);
        return g.all<Enemy>();
    }
    // Gives nullptr when no monster came up, so callers assert on the result before they use it.
    Enemy* one(const char* kind) {
        auto all = battle({kind});
        return all.empty() ? nullptr : all[0];
    }
    PlayerMenuCont* menu() { return g.first<PlayerMenuCont>(); }
    // A missing menu reads as an empty text, so it shows as a failed comparison and not as a
    // crash.
    std::string mainText() { return menu() ? menu()->get("mainText").str() : ""; }
    // The text of the newest speech bubble.
    std::string speech() {
        // Taking the last entry as the newest relies on all() listing instances in creation order.
        auto all = g.all("SpeechBubble");
        return all.empty() ? "" : all.back()->get("text", 0).str();
    }
    // Sets lastAction before the script runs, as scripts and later events may read it. The act is
    // found by its label; a label the monster lacks runs nothing and only leaves lastAction
    // changed.
    void act(Enemy* m, const char* label) {
        g.global("lastAction") = label;
        for (const ActEntry& a : m->acts)
            if (a.label == label) run_act_script(g, a.script, m);
    }
    // Leaves the battle room so the next battle may start.
    void leave() {
        // The battle is left in the middle, not ended, so its state has to be cleared by hand
        // before the room is entered again.
        g.global("gameState") = 0;
        b.enter(30, 200, 180);
        b.t.run(1);
    }
};

TEST_F(monsterRules, EveryCheckTextStartsWithTheNameInCapitalsAndItsFigures) {
    struct Case {
        const char* kind;
        const char* start;
        int starred;  // further "* " lines
    };
    // These figures belong to the texts alone. Wobbrel's text says 4 ATK 5 DEF while its record in
    // the next test holds atk 7 and def 20, so the two tables are checked apart from each other.
    // EnemyTemplate has an empty name, hence the leading blank.
    const Case cases[] = {
        {"Meb", "MEB - 2 ATK 2 DEF#* ", 2},          {"Smeet", "SMEET - 4 ATK 1 DEF#", 0},
        {"Lacrimoe", "LACRIMOE - 1 ATK 3 DEF#* ", 1}, {"Dopple", "DOPPLE - ? ATK ? DEF#* ", 1},
        {"Plimp", "PLIMP - 2 ATK 3 DEF#* ", 1},       {"Sagarcella", "SAGARCELLA - 12 ATK 12 DEF#* ", 1},
        {"EnemyTemplate", " - 1 ATK 1 DEF", 0},       {"Wobbrel", "WOBBREL - 4 ATK 5 DEF[w:7]#* ", 1},
        {"Cindral", "CINDRAL - 4 ATK 5 DEF[w:7]#", 0}, {"Tarrosk", "TARROSK - 10 ATK 10 DEF[w:7]#* ", 1},
        {"Kesslo", "KESSLO - 10 ATK 10 DEF[w:7]#* ", 1}, {"Squelmi", "SQUELMI - 4 ATK 5 DEF[w:7]#", 0},
        {"Bexlo", "BEXLO - 1 ATK 1 DEF[w:7]#", 0},     {"Pimmow", "PIMMOW - 4 ATK 0 DEF#", 0},
        {"Dummy", "DUMMY - 1 ATK 1 DEF", 0},
    };
    for (const Case& c : cases) {
        Enemy* m = one(c.kind);
        ASSERT_NE(m, nullptr) << c.kind;
        ASSERT_FALSE(m->acts.empty());
        EXPECT_EQ(m->acts[0].label, "Check");
        EXPECT_EQ(m->acts[0].script, 72);
        const std::string& t = m->acts[0].text;
        // With start position 0, rfind can match only at the very beginning, which makes this a
        // prefix test.
        EXPECT_EQ(t.rfind(c.start, 0), 0u) << c.kind << ": " << t;
        int starred = 0;
        // Counts over the whole text, including a "#* " that ends the expected start: Meb's 2 is
        // the one after DEF plus one more.
        for (size_t at = t.find("#* "); at != std::string::npos; at = t.find("#* ", at + 1)) ++starred;
        EXPECT_EQ(starred, c.starred) << c.kind << ": " << t;
        leave();
    }
}

TEST_F(monsterRules, TheTemplateMonstersHoldTheirRecords) {
    struct Case {
        const char* kind;
        int number;
        const char* name;
        double maxHP, atk, def;
        int dead, spare, fleeable;
        std::vector<std::array<int, 3>> moves;  // pattern, box width, height
        std::vector<const char*> acts;
    };
    // Dummy is the odd row out: its dead and spare sprites differ and it cannot be fled from.
    const Case cases[] = {
        {"EnemyTemplate", 170, "", 1, 1, 1, 359, 359, 1, {{4, 200, 130}}, {"Check"}},
        {"Wobbrel", 153, "Wobbrel", 50, 7, 20, 271, 271, 1, {{24, 200, 130}, {41, 200, 130}, {35, 200, 130}, {39, 100, 100}},
         {"Check", "Compliment"}},
        {"Cindral", 154, "Cindral", 50, 7, 20, 286, 286, 1, {{36, 200, 130}}, {"Check", "Joke"}},
        {"Tarrosk", 155, "Tarrosk", 100, 7, 20, 288, 288, 1, {{28, 200, 130}}, {"Check", "Flex"}},
        {"Kesslo", 156, "Kesslo", 150, 7, 20, 289, 289, 1, {{27, 200, 130}}, {"Check", "Hug"}},
        {"Squelmi", 157, "Squelmi", 40, 7, 20, 276, 276, 1, {{37, 200, 130}, {38, 100, 100}}, {"Check", "Imitate", "Flirt"}},
        {"Bexlo", 158, "Bexlo", 20, 7, 20, 285, 285, 1, {{42, 200, 130}}, {"Check", "Ditch"}},
        {"Pimmow", 171, "Pimmow", 20, 5, 4, 280, 280, 1, {{34, 200, 130}}, {"Check", "Console", "Terrorize"}},
        {"Dummy", 172, "Dummy", 1, 1, 1, 279, 278, 0, {{42, 200, 130}}, {"Check", "Talk"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(b.kindNumber(c.kind), c.number) << c.kind;
        Enemy* m = one(c.kind);
        ASSERT_NE(m, nullptr) << c.kind;
        EXPECT_EQ(m->name, c.name);
        EXPECT_EQ(m->maxHP, c.maxHP) << c.kind;
        EXPECT_EQ(m->hp, c.maxHP) << c.kind;
        EXPECT_EQ(m->atk, c.atk) << c.kind;
        EXPECT_EQ(m->def, c.def) << c.kind;
        EXPECT_EQ(m->deadSprite, c.dead) << c.kind;
        EXPECT_EQ(m->spareSprite, c.spare) << c.kind;
        EXPECT_EQ(m->fleeable, c.fleeable) << c.kind;
        // sparable and drop are 0 for each kind here, so they have no column in the table.
        EXPECT_EQ(m->sparable, 0);
        EXPECT_EQ(m->drop, 0);
        // An assertion, since the loop below indexes both lists by the same k.
        ASSERT_EQ(m->moves.size(), c.moves.size()) << c.kind;
        for (size_t k = 0; k < c.moves.size(); ++k) {
            EXPECT_EQ(m->moves[k].pattern, c.moves[k][0]) << c.kind << " row " << k;
            EXPECT_EQ(m->moves[k].boxWidth, c.moves[k][1]) << c.kind << " row " << k;
            EXPECT_EQ(m->moves[k].boxHeight, c.moves[k][2]) << c.kind << " row " << k;
            EXPECT_EQ(m->moves[k].heartX, 320);
            EXPECT_EQ(m->moves[k].heartY, 320);
        }
        ASSERT_EQ(m->acts.size(), c.acts.size()) << c.kind;
        for (size_t k = 0; k < c.acts.size(); ++k) EXPECT_EQ(m->acts[k].label, c.acts[k]) << c.kind;
        EXPECT_EQ(m->opener.size(), 3u) << c.kind;
        leave();
    }
}

TEST_F(monsterRules, KesslosThirdHugAndCindralsSecondJokeMakeThemSparable) {
    Enemy* k = one("Kesslo");
    ASSERT_NE(k, nullptr);
    // With defence at 0 the HP lost is the hug's own 3.
    menu()->def = 0;
    // The values fit steps of 0.4 held at 1: the third hug would give 1.2 and stays at 1.0.
    // Cindral's third joke below checks the same limit after two steps of 0.5.
    for (double expected : {0.4, 0.8, 1.0}) {
        const double hp = menu()->hp;
        act(k, "Hug");
        EXPECT_DOUBLE_EQ(k->sparable, expected);
        EXPECT_EQ(menu()->hp, hp - 3) << "each hug hurts by 3";
        player_heart(g)->state = 0;  // the next hug may hurt again
    }
    leave();
    Enemy* c = one("Cindral");
    ASSERT_NE(c, nullptr);
    act(c, "Joke");
    EXPECT_DOUBLE_EQ(c->sparable, 0.5);
    act(c, "Joke");
    EXPECT_DOUBLE_EQ(c->sparable, 1.0);
    act(c, "Joke");
    EXPECT_DOUBLE_EQ(c->sparable, 1.0);
}

TEST_F(monsterRules, LacrimoesComfortSharpensItsTearsAndTwoCriesMakeItSparable) {
    Enemy* l = one("Lacrimoe");
    ASSERT_NE(l, nullptr);
    act(l, "Comfort");
    EXPECT_EQ(l->atk, 2);
    EXPECT_EQ(l->acts[0].text.rfind("LACRIMOE - 2 ATK 3 DEF", 0), 0u) << l->acts[0].text;
    g.perform(l, MonSpeak);
    EXPECT_EQ(speech(), "Don't be nice to me! It makes it worse!");
    // The second cry reaches 0 and the third shows that attackSpeed stays there.
    for (double expected : {7.5, 0.0, 0.0}) {
        act(l, "Cry");
        EXPECT_EQ(l->get("attackSpeed").num(), expected);
    }
    // The cries only prepare the Spare; MonFlavour is what sets sparable, so the order of these
    // checks matters.
    EXPECT_EQ(l->sparable, 0) << "not before its own flavour line";
    g.perform(l, MonFlavour);
    EXPECT_EQ(l->sparable, 1);
    EXPECT_EQ(mainText(), "Lacrimoe is crying happy tears now.");
    // A tear hurts by atk + 1.
    PlayerHeart* h = player_heart(g);
    h->state = 0;
    const double hp = menu()->hp;
    menu()->def = 0;
    gd::Instance* tear = g.create("LacrimoeTear", h->x, h->y);
    // The parent link is set before the frame in which the tear hits. Comfort has raised atk from
    // 1 to 2, so the loss is 2 + 1 = 3.
    tear->set("parent", l->id());
    b.t.run(1);
    EXPECT_EQ(menu()->hp, hp - 3);
}

TEST_F(monsterRules, MebsCannonsFireFasterAndHitHarderTheMoreMebsThereAre) {
    // The expected gap between shots is 15, 12 and 9 frames for one, two and three Mebs, and the
    // damage 3, 4 and 5. Sixty frames leave room for two shots even at the slowest rate.
    for (int mebs = 1; mebs <= 3; ++mebs) {
        battle(std::vector<const char*>(mebs, "Meb"));
        ASSERT_EQ(g.count("Meb"), mebs);
        gd::Instance* cannon = g.create("HippoCannon", 220, 50);
        std::vector<long long> shots;
        for (int f = 0; f < 60; ++f) {
            // A shot is noticed as a rise in the projectile count over one frame.
            const int before = g.count("hippoProjectile");
            b.t.run(1);
            if (g.count("hippoProjectile") > before) shots.push_back(g.frame());
        }
        ASSERT_GE(shots.size(), 2u);
        EXPECT_EQ(shots[1] - shots[0], 18 - 3 * mebs) << mebs << " Mebs";
        for (gd::Instance* p : g.all("hippoProjectile")) {
            EXPECT_GE(p->x, 220);
            EXPECT_LE(p->x, 420);
        }
        // The cannon and its shots go first, so that the only projectile left to hurt the heart is
        // the one placed on it below.
        cannon->destroy();
        g.destroyAll("hippoProjectile");
        PlayerHeart* h = player_heart(g);
        h->state = 0;
        menu()->def = 0;
        const double hp = menu()->hp;
        g.create("hippoProjectile", h->x, h->y);
        b.t.run(1);
        EXPECT_EQ(menu()->hp, hp - (mebs + 2)) << mebs << " Mebs";
        // Only a group of three may choose the fourth, wide attack.
        std::set<int> rows;
        Enemy* m = g.all<Enemy>()[0];
        // The choice can differ from call to call, so it is sampled 200 times: row 3 has to turn
        // up for three Mebs and must not for fewer.
        for (int k = 0; k < 200; ++k) {
            g.perform(m, MonChooseAttack);
            rows.insert(m->attack_i);
        }
        EXPECT_EQ(rows.count(3), mebs >= 3 ? 1u : 0u);
        leave();
    }
}

TEST_F(monsterRules, DoppleSmilesWhenCopiedAndItsCopyStartsOppositeTheHeart) {
    Enemy* d = one("Dopple");
    ASSERT_NE(d, nullptr);
    // Dopple takes its HP and maximum from the player's own record, not from fixed figures.
    EXPECT_EQ(d->maxHP, global_cont(g)->maxHP);
    EXPECT_EQ(d->hp, global_cont(g)->hp);
    g.global("lastAction") = "Yawn";
    g.perform(d, MonSpeak);
    EXPECT_EQ(speech(), "...") << "no smile before the first flavour line";
    d->count = 0;
    for (int smiles = 1; smiles <= 3; ++smiles) {
        g.perform(d, MonFlavour);
        // MonFlavour picks the act to copy, so wantedAct is read after it and handed back as
        // lastAction before the speech. The laugh grows by one "he" per success: "heh.", "heheh.",
        // "heheheh."
        const std::string wanted = d->get("wantedAct").str();
        g.global("lastAction") = wanted;
        g.perform(d, MonSpeak);
        std::string laugh;
        for (int k = 0; k < smiles; ++k) laugh += "he";
        EXPECT_EQ(speech(), laugh + "h.");
        // No turn is played between these speeches, so the test puts count back to 0 itself.
        d->count = 0;
    }
    // The third smile alone is not enough; the flavour line after it grants the Spare.
    EXPECT_EQ(d->sparable, 0);
    g.perform(d, MonFlavour);
    EXPECT_EQ(d->sparable, 1);
    EXPECT_EQ(mainText(), "Dopple smiles your smile.");
    // Each copy starts in the box corner opposite the heart's start, whichever row is drawn.
    const double corners[4][2] = {{436, 263}, {436, 377}, {202, 263}, {202, 377}};
    std::set<int> seen;
    for (int turn = 0; turn < 12; ++turn) {
        d->count = 0;
        advanceTurn(g);
        // Waits up to 300 frames for either copy object, since which one appears depends on the
        // row drawn.
        for (int f = 0; f < 300 && !g.exists("Dopple_Atk_1") && !g.exists("Dopple_Atk_2"); ++f) b.t.run(1);
        const bool first = g.exists("Dopple_Atk_1");
        gd::Instance* copy = first ? g.first("Dopple_Atk_1") : g.first("Dopple_Atk_2");
        ASSERT_NE(copy, nullptr) << "turn " << turn;
        // Patterns 10 to 17 are rows 0 to 7. The first four use Dopple_Atk_1, the rest
        // Dopple_Atk_2, and both halves share the four corners: pattern 16 is row 6, so the second
        // object at corner 2, (202, 263).
        const int row = pattern_running(g, *d) - 10;
        ASSERT_TRUE(row >= 0 && row < 8) << row;
        EXPECT_EQ(first, row < 4);
        seen.insert(row);
        EXPECT_EQ(player_heart(g)->x, d->moves[row].heartX);
        EXPECT_EQ(player_heart(g)->y, d->moves[row].heartY);
        b.t.run(1);
        EXPECT_NEAR(copy->x, corners[row % 4][0], 2) << "row " << row;
        EXPECT_NEAR(copy->y, corners[row % 4][1], 2) << "row " << row;
        // Moves on from the attack; a copy still there in the next pass would be taken for the new
        // one.
        advanceTurn(g);
        b.t.run(1);
    }
    // Guards against a draw stuck on one or two rows, which would leave corners untested.
    EXPECT_GE(seen.size(), 3u);
}

TEST_F(monsterRules, SmeetsPieceHealsOneAndMakesItSparable) {
    Enemy* s = one("Smeet");
    ASSERT_NE(s, nullptr);
    // The act chosen last decides the attack: Pet gives row 1, Ignore row 0.
    g.global("lastAction") = "Pet";
    g.perform(s, MonChooseAttack);
    EXPECT_EQ(s->attack_i, 1);
    g.global("lastAction") = "Ignore";
    g.perform(s, MonChooseAttack);
    EXPECT_EQ(s->attack_i, 0);
    PlayerHeart* h = player_heart(g);
    menu()->hp = 10;
    gd::Instance* anchor = g.create("EnemyAttack", h->x - 26, h->y);  // the link it rides on
    gd::Instance* piece = g.create("SmeetSpecial", h->x, h->y);
    // Both links are set before the first frame, in which the piece touches the heart, heals,
    // marks its owner sparable and disappears.
    piece->set("follow", anchor->id());
    piece->set("owner", s->id());
    b.t.run(1);
    EXPECT_EQ(menu()->hp, 11);
    EXPECT_EQ(s->sparable, 1);
    EXPECT_FALSE(g.exists("SmeetSpecial"));
}

TEST_F(monsterRules, SagarcellasAttackAndFlavourFollowTheTurnNumber) {
    Enemy* s = one("Sagarcella");
    ASSERT_NE(s, nullptr);
    const char* turnLines[] = {"Sagarcella clears its throat.", "Sagarcella is getting to the good part.",
                               "Sagarcella's needles stand on end."};
    for (int turn = 1; turn <= 5; ++turn) {
        g.global("turn") = turn;
        g.perform(s, MonChooseAttack);
        // Turns 1, 2 and 3 take rows 0, 1 and 2 with patterns 20, 21 and 22; later turns stay on
        // the last row.
        EXPECT_EQ(s->attack_i, std::min(turn, 3) - 1) << "turn " << turn;
        EXPECT_EQ(s->moves[s->attack_i].pattern, 19 + std::min(turn, 3));
        g.global("lastAction") = "fight";
        g.perform(s, MonFlavour);
        if (turn < 4) {
            EXPECT_EQ(mainText(), turnLines[turn - 1]);
        }
    }
    // Turn 3's three chained lines, the last one manic.
    g.global("turn") = 3;
    // count stays 0 while more lines are to come and becomes 1 with the last, so the same event
    // performed three times walks through the chain.
    s->count = 0;
    g.perform(s, MonSpeak);
    EXPECT_EQ(speech(), "And then one day...[w:15]");
    EXPECT_EQ(s->count, 0);
    g.perform(s, MonSpeak);
    EXPECT_EQ(speech(), "...someone stopped to listen.[w:15]");
    g.perform(s, MonSpeak);
    EXPECT_EQ(s->get("emotion").i(), 5);
    EXPECT_EQ(s->get("freq").num(), 8);
    EXPECT_EQ(s->count, 1);
    // A hit into the lowest third raises the aim and the shooters on the next speech.
    s->hp = 20;
    // The hit is imitated by writing hp and shake directly; a frame has to run before the speech
    // that reads its effect.
    s->shake = 40;
    b.t.run(1);
    s->count = 0;
    g.perform(s, MonSpeak);
    EXPECT_EQ(s->get("accuracy").num(), 7);
    EXPECT_EQ(s->get("intensity").num(), 8);
}

}  // namespace
}  // namespace battle_test
