// The world's own talkers and passages, talked to as the avatar's probe and the
// question's re-run do.
#include <algorithm>

#include "core/Event.h"
#include "core/text/TextBox.h"
#include "player/Player.h"
#include "player/items.h"
#include "world/builtin_texts.h"
#include "world/passages.h"
#include "world/talkers.h"
#include "tests/world/world_fixture.h"

namespace world_test {
namespace {

// Drives talkers and passages in a real headless game and checks what each talk shows and what it
// changes in gold, items and the avatar's freedom. Each test gets its own game from the fixture. A
// single talk performs event 0 on an instance and reads the box it opened, while an answered talk
// runs the asking talk, sets the answer by hand and talks again. Instances keep their place in
// their cycle between talks, so the order of calls within a test matters. One test goes the long
// way with key presses, to show that the real queue comes to the same result.
struct Talks : ::testing::Test {
    gd::test::TestGame t{noStart()};
    gd::Game& g = t.game();
    void SetUp() override {
        startInLobby(t);
        g.destroyAll("Interactible");  // nothing of the Lobby's own answers the avatar's keys
        t.run(1);
        g.create<gloam::Player>(188, 273);
        g.global("playable") = 1;
    }
    // The pages of the one box the talk opened, "(none)" when none.
    std::string talk(gd::Instance* who) {
        // Old boxes go first, so the box found after the perform is the one this talk opened.
        g.destroyAll("TextBox");
        g.destroyAll("Letter");
        g.perform(who, 0);
        auto* box = g.first<gloam::TextBox>();
        // A box without pages counts as no box. A box with a blank page is something else: it
        // reads "* ", not "(none)".
        if (!box || box->text.empty()) return "(none)";
        std::string all;
        // Pages are joined with a bar, so a box with pages "* A" and "* B" reads "* A|* B".
        for (const std::string& p : box->text) all += (all.empty() ? "" : "|") + p;
        return all;
    }
    // A passage's talk answered as the queue does it: the talk that asks queues the
    // question and its own re-run; the re-run reads the answer.
    std::string answer(gd::Instance* who, int yes0no1) {
        EXPECT_NE(talk(who), "(none)");
        auto* ev = g.first<gloam::Event>();
        EXPECT_TRUE(ev && ev->event_list.size() >= 2) << "the question and the re-run are queued";
        // With the queue emptied the game cannot ask the question itself. The answer is set
        // directly and the last talk takes the place of the queued re-run.
        if (ev) ev->event_list.clear();
        g.destroyAll("TextBox");
        g.global("question") = yes0no1;
        return talk(who);
    }
    int plays(std::string_view name) {
        // Counts over the whole sound log, so a caller takes the number before an action and
        // expects one more after it.
        int n = 0;
        for (const auto& e : g.soundLog()) n += e.op == gd::SoundEvent::Play && e.sound == g.soundNumber(name);
        return n;
    }
    std::string page(const char* kind, const char* field, int p = 0) {
        // Talkers put "* " before their text, so it is added here too. A page that does not exist
        // throws and fails the test.
        return "* " + gloam::builtin_pages(g, kind, field).at(static_cast<size_t>(p));
    }
};

TEST_F(Talks, EveryTalkerKindRunsItsCycle) {
    const std::string rock = page("obj_rock", "text"), cheese = page("obj_cheese", "text");
    const std::string hello = page("FlindevarOverworld", "greeting");
    const std::string colours = page("FlindevarOverworld", "explanation", 0) + "|" +
                                page("FlindevarOverworld", "explanation", 1);
    struct Row {
        const char* kind;
        std::vector<std::pair<const char*, const char*>> settings;
        std::vector<std::string> talks;  // what talks 1, 2, ... show
    };
    // The lists show the cycle: one talk for each text slot, blank ones included, then a silent
    // talk, then the start again. obj_npc_3 with only its first text set gives "* A", two blank
    // boxes, silence, and "* A" again.
    const std::vector<Row> rows = {
        {"obj_npc", {{"text", "Hi"}}, {"* Hi", "(none)", "* Hi"}},
        {"obj_npc_sign", {{"text", "North"}}, {"* North", "(none)", "* North"}},
        {"obj_npc_2", {{"text", "A"}, {"text2", "B"}}, {"* A", "* B", "(none)", "* A"}},
        {"obj_npc_3", {{"text", "A"}}, {"* A", "* ", "* ", "(none)", "* A"}},
        {"obj_npc_4", {{"text4", "D"}}, {"* ", "* ", "* ", "* D", "(none)"}},
        {"obj_npc_5", {{"text5", "E"}}, {"* ", "* ", "* ", "* ", "* E", "(none)", "* "}},
        {"obj_rock", {}, {rock, "(none)", rock}},
        {"obj_cheese", {}, {cheese, "(none)", cheese}},
        {"FlindevarOverworld", {}, {hello, colours, hello, colours}},
        {"obj_dog", {{"text", "Woof."}}, {"* Woof.", "* ", "(none)", "* Woof."}},
        {"TuvrisOverworld", {}, {"(none)", "(none)"}},
    };
    for (const Row& r : rows) {
        // One instance serves the whole row, because its place in the cycle has to carry over from
        // talk to talk.
        gd::Instance* who = g.create(r.kind, 300, 300);
        ASSERT_NE(who, nullptr) << r.kind;
        for (auto [f, v] : r.settings) who->set(f, gd::Value(v));
        for (size_t k = 0; k < r.talks.size(); ++k) {
            g.global("playable") = 1;
            EXPECT_EQ(talk(who), r.talks[k]) << r.kind << " talk " << k + 1;
            // TuvrisOverworld is left out because its talks are all silent, so it has no silent
            // talk that closes a cycle.
            if (r.talks[k] == "(none)" && std::string(r.kind) != "TuvrisOverworld") {
                EXPECT_EQ(g.global("playable").num(), 1) << r.kind << ": the silent talk frees the avatar";
            }
        }
        who->destroy();
        t.run(1);
    }
    gd::Instance* rockI = g.create("obj_rock", 300, 310);
    EXPECT_EQ(rockI->depth, -310) << "the rock sorts by y from its creation";
    EXPECT_EQ(g.create("obj_dog", 0, 0)->get("sound").num(), 50) << "the dog's cleared voice types silently";
    EXPECT_DOUBLE_EQ(g.create("FlindevarOverworld", 0, 0)->image_speed, 0.2);
}

TEST_F(Talks, TheRareObjectIsThereOnFortyOneInEightHundredTwentyOneAndLaughsOnePage) {
    // The fixed seed makes the count the same on every run.
    g.randomize(2024);
    int kept = 0;
    const int kTries = 8210;
    // An absent object may come back as null or as an instance already dead, so both are tested
    // before it counts as kept.
    for (int k = 0; k < kTries; ++k)
        if (gd::Instance* n = g.create("obj_null", 100, 100); n && n->alive()) {
            ++kept;
            n->destroy();
        }
    t.run(1);
    EXPECT_NEAR(kept, kTries * 41 / 821, 40) << kept;  // 410 expected; 3 sigma is about 60

    const std::string laugh = gloam::null_laugh();
    EXPECT_EQ(laugh.size(), 2097152u);
    const std::string shown = gloam::null_laugh_page(laugh);
    EXPECT_LE(shown.size(), 80u);
    EXPECT_EQ(shown.substr(0, 6), "HAHAHA");
    EXPECT_EQ(std::count(shown.begin(), shown.end(), '#'), 2) << "three lines: one page";
}

TEST_F(Talks, PetPassageSellsOnceForEightHundred) {
    g.global("pets") = 0;
    // One below the price: 799 is refused and stays 799, while 800 further down is taken and
    // leaves 0.
    g.global("G") = 799;
    gd::Instance* pet = g.create("PetPassage", 300, 300);
    EXPECT_EQ(answer(pet, 0), "(none)") << "too little gold: nothing shown";
    EXPECT_EQ(g.global("G").num(), 799);
    EXPECT_EQ(g.global("pets").num(), 0);
    EXPECT_EQ(g.global("playable").num(), 1);
    // An answered talk uses two steps of the cycle, and this silent third one brings it back to
    // the start. Without it the next answer() would begin on the silent step and fail its check
    // for a question.
    EXPECT_EQ(talk(pet), "(none)") << "the talk after an answer only starts over";
    EXPECT_EQ(answer(pet, 1), "(none)");
    EXPECT_EQ(talk(pet), "(none)");

    g.global("G") = 800;
    EXPECT_EQ(answer(pet, 0), page("PetPassage", "text2"));
    EXPECT_EQ(g.global("G").num(), 0);
    EXPECT_EQ(g.global("pets").num(), 1);
    EXPECT_EQ(g.global("playable").num(), 1) << "free while the result box shows";
    g.destroyAll("TextBox");
    g.global("playable") = 1;
    // Performed directly, with the box gone and the avatar set free just before, so a change to
    // either could only come from this call.
    g.perform(pet, 0);
    EXPECT_EQ(g.global("playable").num(), 1) << "a sold seller does not even freeze the avatar";
    EXPECT_EQ(g.first<gloam::TextBox>(), nullptr);
    gd::Instance* again = g.create("PetPassage", 300, 300);
    EXPECT_TRUE(!again || !again->alive()) << "the seller is gone at every later visit";
}

TEST_F(Talks, CookieJarGivesOneCookieAVisitAndSaves) {
    gd::Instance* jar = g.create("CookiePassage", 300, 300);
    EXPECT_EQ(answer(jar, 0), page("CookiePassage", "text2"));
    EXPECT_EQ(gloam::inventory_of(g).item[0][3].num(), 8);
    EXPECT_EQ(jar->get("cookie").num(), 1);
    EXPECT_EQ(talk(jar), "(none)");
    EXPECT_EQ(answer(jar, 0), "(none)") << "one cookie a visit";
    // The second slot is still empty, so the refused try added nothing.
    EXPECT_EQ(gloam::inventory_of(g).item[1][3].num(), 0);
    talk(jar);

    gd::Instance* next = g.create("CookiePassage", 300, 300);  // the next visit's jar
    // Eight adds fill the backpack even from empty, so the cookie already held makes no
    // difference.
    for (int k = 0; k < 8; ++k) gloam::item_add(g, 1);
    const int hurt = plays("sndPlayerHurt");
    EXPECT_EQ(answer(next, 0), "(none)") << "a full backpack gets nothing";
    EXPECT_EQ(plays("sndPlayerHurt"), hurt + 1);
    EXPECT_EQ(next->get("cookie").num(), 0);
    EXPECT_EQ(g.global("playable").num(), 1);
}

TEST_F(Talks, AJarAskedByKeysGivesItsCookieOnYes) {
    // Played as a player would: Z at the jar in front, Z to close its line, Z on "Yes".
    auto* p = g.first<gloam::Player>();
    // Twelve below the avatar, within reach of its probe.
    gd::Instance* jar = g.create("CookiePassage", p->x, p->y + 12);
    t.run(12);  // the avatar's confirm key is live 10 frames after its creation
    ASSERT_EQ(p->probe(), jar) << "the avatar faces the jar";
    t.press("Z");
    t.run(2);
    auto* box = g.first<gloam::TextBox>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text[0], page("CookiePassage", "question"));
    t.run(90);
    t.press("Z");
    // Waits for the cursor itself, up to 90 frames, as the question comes only after the line has
    // closed.
    for (int k = 0; k < 90 && !g.exists("QuestionCursor"); ++k) t.run(1);
    ASSERT_TRUE(g.exists("QuestionCursor")) << "the question follows the line";
    t.run(10);
    t.press("Z");
    for (int k = 0; k < 90 && jar->get("cookie").num() == 0; ++k) t.run(1);
    EXPECT_EQ(jar->get("cookie").num(), 1) << "the re-run read the answer";
    EXPECT_EQ(gloam::inventory_of(g).item[0][3].num(), 8);
    box = g.first<gloam::TextBox>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text[0], page("CookiePassage", "text2"));
    // Two talks have run, the asking one and the re-run, just as answer() does them by hand.
    EXPECT_EQ(jar->get("speechi").num(), 2);
}

TEST_F(Talks, DreamDoorTakesNineNinetyNineUnlocksAndLeadsToRoom96) {
    g.global("Quorvane") = 0;
    g.global("G") = 998;
    gd::Instance* door = g.create("DreamPassage", 300, 300);
    const int hurt = plays("sndPlayerHurt");
    EXPECT_EQ(answer(door, 0), "(none)");
    EXPECT_EQ(plays("sndPlayerHurt"), hurt + 1) << "too little gold hurts";
    EXPECT_EQ(g.global("G").num(), 998);
    EXPECT_EQ(talk(door), "(none)");

    g.global("G") = 999;
    for (int k = 0; k < 8; ++k) gloam::item_add(g, 1);  // full: the item is lost, the door opens anyway
    EXPECT_EQ(answer(door, 0), page("DreamPassage", "text2"));
    EXPECT_EQ(g.global("G").num(), 0);
    EXPECT_EQ(g.global("Quorvane").num(), 1);
    // Unlike the pet seller, which frees the avatar at once, the door holds it because the room
    // change follows.
    EXPECT_EQ(g.global("playable").num(), 0) << "frozen until the box closes";
    // This talk also destroys the result box, so no key press is needed before the wait for room
    // 96.
    EXPECT_EQ(talk(door), "(none)");
    EXPECT_TRUE(t.runUntilRoom(96, 300));
    if (auto* p = g.first<gloam::Player>()) {
        EXPECT_EQ(p->x, 160);
        EXPECT_EQ(p->y, 975);
    }
    gd::Instance* later = g.create("DreamPassage", 0, 0);
    EXPECT_TRUE(!later || !later->alive()) << "absent once the area is unlocked";
}

}  // namespace
}  // namespace world_test
