// The monsters that ask to fight, the training dummy and the test starter: each member's
// question, answer, battle request and closing line, as the talk and the queue run them.
#include "core/Event.h"
#include "core/game_lists.h"
#include "core/text/TextBox.h"
#include "world/builtin_texts.h"
#include "tests/world/world_fixture.h"

namespace world_test {
namespace {

// Plays both sides of a fight talk by hand: it performs the talk or after-battle event on a
// monster, sets the globals that an answer or a finished battle would leave, and compares the
// opened pages with the built-in texts. Event 0 is the talk and event 1 the after-battle step.
// What a talk leaves behind is read from three places: the text box, the event queue and the
// enemyList of requested monsters. step() clears the box and the queue before it acts, but only
// asked() empties enemyList, so a test has to drain that list between two battle requests.
struct Fights : ::testing::Test {
    gd::test::TestGame t{noStart()};
    gd::Game& g = t.game();
    void SetUp() override {
        startInLobby(t);
        g.destroyAll("Interactible");
        t.run(1);
        g.create<gloam::Player>(188, 273);
        g.global("playable") = 1;
    }
    // The pages of the box a talk or an after-battle step opened, "(none)" when none.
    std::string step(gd::Instance* who, int event) {
        // Old boxes go first, or the lookup below could find one from an earlier step and report
        // its pages as new.
        g.destroyAll("TextBox");
        g.destroyAll("Letter");
        // The queue is emptied too, so that queued() afterwards holds just what this step added.
        if (auto* ev = g.first<gloam::Event>()) ev->event_list.clear();
        g.perform(who, event);
        auto* box = g.first<gloam::TextBox>();
        if (!box || box->text.empty()) return "(none)";
        std::string all;
        for (const std::string& p : box->text) {
            if (!all.empty()) all += '|';
            all += p;
        }
        return all;
    }
    // A question answered as the queue does it: the talk that asks, then its re-run.
    std::string answer(gd::Instance* who, int yes0no1) {
        // The first talk only asks, and its pages are dropped. The answer is then put in the
        // global, 0 for yes and 1 for no, and the second talk acts on it.
        step(who, 0);
        g.global("question") = yes0no1;
        g.global("gameState") = 0;  // the overworld, whatever the last answer started
        // A starter left by an earlier answer would make the later check for an immediate battle
        // pass by itself.
        g.destroyAll("CombatStarter");
        return step(who, 0);
    }
    // Builds the expected text in the form step() returns: pages joined by '|', each with the "* "
    // that the box puts in front.
    std::string pages(const char* kind, const char* field) {
        std::string all;
        for (const std::string& p : gloam::builtin_pages(g, kind, field)) {
            if (!all.empty()) all += '|';
            all += "* ";
            all += p;
        }
        return all;
    }
    // Reads and empties the list, so each call reports the monsters requested since the call
    // before; a second call in a row gives an empty list.
    std::vector<int> asked() {
        std::vector<int> out;
        for (const gd::Value& v : *gloam::list_of(g, "enemyList")) out.push_back(v.i());
        gloam::list_of(g, "enemyList")->clear();
        return out;
    }
    // What the queue holds: the step numbers in order.
    std::vector<int> queued() {
        // Unlike asked() this leaves the queue as it is; the next step() clears it.
        std::vector<int> out;
        if (auto* ev = g.first<gloam::Event>())
            for (const auto& e : ev->event_list) out.push_back(e.step);
        return out;
    }
    // Stands in for the battle's end: the kill count and the last action are set before the event
    // runs, because the monster chooses its closing line, or its removal, from them.
    std::string after(gd::Instance* who, int kills, const char* action) {
        g.global("killCount") = kills;
        g.global("lastAction") = action;
        return step(who, 1);
    }
};

// One row of expectations for a monster: the number it requests and where its talk departs from
// the plain pattern of asking, fighting on yes and declining on no.
struct Member {
    const char* kind;
    int monster;
    bool lineFirst;      // the first answer's line, the battle queued behind it
    // The refusal requests the battle as well; the decline line is still shown unless silentNo is
    // set.
    bool fightsOnNo;
    // A refusal without a line has to give control back at once, so playable is checked as 1.
    bool silentNo;
    bool silentFlight;
    // Read only when silentFlight is false; it can name the spared line where a monster has no
    // separate one for a flight.
    const char* fledField;  // the closing line after a flight
};

TEST_F(Fights, EveryMemberAsksFightsAndClosesItsWay) {
    const Member members[] = {
        {"SmeetOverworld", 133, true, false, false, true, "spared"},
        {"SagarcellaOverworld", 149, true, true, false, false, "fled"},
        {"PlimpOverworld", 144, false, false, false, false, "fled"},
        {"MebOverworld", 127, false, false, false, false, "spared"},
        {"LacrimoeOverworld", 137, false, false, true, false, "fled"},
        {"WobbrelOverworld", 153, false, false, false, false, "fled"},
    };
    for (const Member& m : members) {
        SCOPED_TRACE(m.kind);
        gd::Instance* mon = g.create(m.kind, 300, 300);
        EXPECT_EQ(step(mon, 0), pages(m.kind, "opening"));
        EXPECT_EQ(queued().size(), 2u) << "the question and the re-run wait behind the box";
        EXPECT_EQ(mon->get("speechi").num(), 1);
        // The opening moved speechi to 1. It goes back to 0 so that answer() begins with the
        // question and not with the reply.
        mon->set("speechi", gd::Value(0));
        // the first answer
        const std::string yes = answer(mon, 0);
        EXPECT_EQ(asked(), (std::vector<int>{m.monster}));
        EXPECT_EQ(yes, m.lineFirst ? pages(m.kind, "agree") : "(none)");
        // The order matters: the battle has to start before the step that closes the talk.
        const std::vector<int> behind{gloam::step::battle_start, gloam::step::triggerEntityEvent};
        if (m.lineFirst) {
            EXPECT_EQ(queued(), behind) << "the battle and the after-battle step wait behind the line";
        } else {
            EXPECT_TRUE(g.exists("CombatStarter")) << "the battle starts at once";
        }
        // Back at 0 after the answer, so the next answer() asks again without a reset by hand.
        EXPECT_EQ(mon->get("speechi").num(), 0);
        // the second answer
        const std::string no = answer(mon, 1);
        EXPECT_EQ(asked(), m.fightsOnNo ? std::vector<int>{m.monster} : std::vector<int>{});
        EXPECT_EQ(no, m.silentNo ? "(none)" : pages(m.kind, "decline"));
        if (m.silentNo) {
            EXPECT_EQ(g.global("playable").num(), 1);
        }
        // after the battle
        EXPECT_EQ(after(mon, 0, "spare"), pages(m.kind, "spared"));
        EXPECT_EQ(after(mon, 0, "flee"), m.silentFlight ? "(none)" : pages(m.kind, m.fledField));
        EXPECT_TRUE(mon->alive());
        after(mon, 1, "fight");
        EXPECT_FALSE(mon->alive()) << "killed: gone for the rest of the visit";
        EXPECT_EQ(g.global("playable").num(), 1);
    }
}

// Survival is remembered on the instance, in spared, and not in a global: a second monster created
// afterwards opens with the first text again.
TEST_F(Fights, TheLacrimoeThatSurvivedAsksAgainWithItsSecondOpening) {
    gd::Instance* mon = g.create("LacrimoeOverworld", 300, 300);
    after(mon, 0, "spare");
    EXPECT_EQ(mon->get("spared").num(), 1);
    EXPECT_EQ(step(mon, 0), pages("LacrimoeOverworld", "opening2"));
    gd::Instance* next = g.create("LacrimoeOverworld", 300, 300);  // the next visit's
    EXPECT_EQ(step(next, 0), pages("LacrimoeOverworld", "opening"));
}

TEST_F(Fights, ThePracticeMonsterGreetsThenFightsOnEveryTalk) {
    g.global("gameState") = 0;
    gd::Instance* mon = g.create("OverworldTemplate", 300, 300);
    EXPECT_EQ(step(mon, 0), pages("OverworldTemplate", "opening"));
    EXPECT_EQ(asked(), (std::vector<int>{}));
    // Two rounds show that the talk does not cycle: speechi stays at 1, and each talk repeats the
    // line and requests monster 170 anew.
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(step(mon, 0), pages("OverworldTemplate", "agree"));
        EXPECT_EQ(asked(), (std::vector<int>{170}));
        EXPECT_EQ(queued(), (std::vector<int>{gloam::step::battle_start, gloam::step::triggerEntityEvent}))
            << "the battle and the after-battle step wait behind the line";
        EXPECT_EQ(mon->get("speechi").num(), 1);
    }
}

// dummyExists carries the dummy's fate between visits: 0 before a fight, 1 once killed, 2 once it
// has survived. Creating a new dummy stands for the next visit.
TEST_F(Fights, TheDummyFightsOnceThenOnlyTalksOrIsGoneForGood) {
    g.global("dummyExists") = 0;
    g.global("gameState") = 0;
    gd::Instance* d = g.create("obj_dummy", 300, 300);
    EXPECT_EQ(step(d, 0), "(none)");
    EXPECT_EQ(asked(), (std::vector<int>{172}));
    // The fight has been requested but its after-battle step has not run, so a further talk shows
    // nothing and leaves the avatar free.
    EXPECT_EQ(step(d, 0), "(none)") << "the silent talk";
    EXPECT_EQ(g.global("playable").num(), 1);
    EXPECT_EQ(after(d, 0, "spare"), pages("obj_dummy", "dots"));
    EXPECT_EQ(g.global("dummyExists").num(), 2);
    EXPECT_EQ(step(d, 0), pages("obj_dummy", "after"));
    EXPECT_EQ(asked(), (std::vector<int>{})) << "from then on it only talks";

    gd::Instance* again = g.create("obj_dummy", 300, 300);  // the next visit
    EXPECT_EQ(step(again, 0), pages("obj_dummy", "alive"));
    // Back to the state before a fight, to follow the other branch, in which the dummy is killed.
    g.global("dummyExists") = 0;
    g.global("gameState") = 0;
    g.destroyAll("CombatStarter");
    gd::Instance* fresh = g.create("obj_dummy", 300, 300);
    step(fresh, 0);
    // Called only to empty the list; the request itself was checked above.
    asked();
    after(fresh, 1, "fight");
    EXPECT_FALSE(fresh->alive());
    EXPECT_EQ(g.global("dummyExists").num(), 1);
    gd::Instance* later = g.create("obj_dummy", 300, 300);
    // Creation may give null or an instance that is already dead; both count as gone.
    EXPECT_TRUE(!later || !later->alive()) << "a killed dummy never comes back";
}

TEST_F(Fights, TheTestStarterStartsOneBattleOfThatManyMonstersAVisit) {
    gd::Instance* guy = g.create("IntroGuy", 100, 100);
    t.run(1);
    t.press("2");
    t.run(2);
    EXPECT_EQ(guy->get("count").num(), 1);
    EXPECT_TRUE(g.exists("CombatStarter")) << "the battle starts at once";
    const std::vector<int> list = asked();
    ASSERT_EQ(list.size(), 2u);
    // The kinds can differ from run to run, so only the count, 2 for key 2, and membership in the
    // set are checked.
    for (int m : list) EXPECT_TRUE(m == 127 || m == 133 || m == 137 || m == 141 || m == 144) << m;
    // count is already 1 from the first battle, so this key must request nothing.
    t.press("3");
    t.run(2);
    EXPECT_EQ(asked(), (std::vector<int>{})) << "once a room visit";
}

}  // namespace
}  // namespace world_test
