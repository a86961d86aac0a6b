// The talkers, the wall passage and the rooms' own set-up code in the real rooms.
#include "core/text/TextBox.h"
#include "platform/service/svc.h"
#include "world/passages.h"
#include "world/room_setup.h"
#include "world/talkers.h"
#include "tests/support/service_fixture.h"
#include "tests/world/world_fixture.h"

namespace world_test {
namespace {

// Talks to placed or created characters in a running game and checks what each talk shows, how far
// its counter moves and whether the avatar is free afterwards. The fixture stands an avatar in the
// Lobby and calls the talk event directly, without keys. Many talkers share one pattern: a text
// per talk, then a silent talk that gives control back and starts over. The passage and room tests
// build their own games instead, because what they check comes from entering a particular room.
struct Lobby : ::testing::Test {
    gd::test::TestGame t{noStart()};
    gd::Game& g = t.game();
    void SetUp() override {
        startInLobby(t);
        g.create<gloam::Player>(188, 273);
        g.global("playable") = 1;
    }
    // The page of the one box open, "" when none.
    std::string talk(gd::Instance* who) {
        g.destroyAll("TextBox");
        g.destroyAll("Letter");
        // Set before each talk because an open box leaves it at 0; the value read afterwards then
        // belongs to this talk alone.
        g.global("playable") = 1;
        g.perform(who, 0);
        auto* box = g.first<gloam::TextBox>();
        // Only the first page is compared; the talkers tested through this helper show one text at
        // a time.
        return box && !box->text.empty() ? box->text[0] : std::string("(none)");
    }
};

TEST_F(Lobby, TextTalkersShowEachTextThenATalkOfNothing) {
    gd::Instance* one = g.create("obj_npc", 300, 300);
    one->set("text", gd::Value("Hi"));
    gd::Instance* three = g.create("obj_npc_3", 300, 340);
    three->set("text", gd::Value("A"));  // text2 and text3 left unset
    EXPECT_EQ(talk(one), "* Hi");
    EXPECT_EQ(g.global("playable").num(), 0);
    EXPECT_EQ(talk(one), "(none)");
    EXPECT_EQ(g.global("playable").num(), 1);
    EXPECT_EQ(talk(one), "* Hi");
    // Unset texts still take their turn as empty pages, so the round is three texts, one silent
    // talk, then the first text again.
    const std::vector<std::string> want{"* A", "* ", "* ", "(none)", "* A"};
    for (const std::string& w : want) EXPECT_EQ(talk(three), w);
}

TEST_F(Lobby, FaceTalkerShowsOnePagePerTalkAndTurns) {
    // Created at y 200, above the avatar at y 273, so turning towards it means the downward
    // sprite.
    auto* f = dynamic_cast<gloam::testNPC*>(g.create("obj_CrossTuvrisNpc", 188, 200));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->sprite_index, 1080);
    EXPECT_EQ(f->sound, std::vector<int>{54});
    EXPECT_EQ(f->text, std::vector<std::string>{""});
    auto* s = dynamic_cast<gloam::testNPC*>(g.create("obj_swaptuvris_npc", 188, 200));
    EXPECT_EQ(s->sprite_index, 843);
    EXPECT_EQ(s->sound, std::vector<int>{57});
    // The list begins with one empty page; writing by index replaces it and grows the list to
    // eleven.
    for (int p = 0; p < 11; ++p) f->set("text", gd::Value("page " + std::to_string(p)), p);
    for (int p = 0; p < 11; ++p) {
        // Cleared before each talk, so that finding sprite_down afterwards proves this talk turned
        // the character.
        f->sprite_index = 0;
        g.destroyAll("TextBox");
        g.perform(f, 0);
        EXPECT_EQ(f->speechi, p + 1);
        EXPECT_EQ(f->sprite_index, f->sprite_down) << "the avatar stands below";
    }
    f->sprite_index = 0;
    g.destroyAll("TextBox");
    // The twelfth talk finds no page left: speechi goes from 11 back to 0 and the avatar is set
    // free.
    g.perform(f, 0);
    EXPECT_EQ(f->speechi, 0);
    EXPECT_EQ(f->sprite_index, 0);  // the silent talk does not turn
    EXPECT_EQ(g.global("playable").num(), 1);
}

TEST_F(Lobby, SoundTalkerOnlyPlaysItsSound) {
    gd::Instance* s = g.create("obj_npc_sound", 300, 300);
    EXPECT_EQ(s->get("sound").num(), 50);
    // Replaces the default 50, so the plays counted below show that the talk reads the field at
    // that moment.
    s->set("sound", gd::Value(115));
    g.soundLog().clear();
    g.perform(s, 0);
    g.perform(s, 0);
    int plays = 0;
    for (const gd::SoundEvent& e : g.soundLog()) plays += e.op == gd::SoundEvent::Play && e.sound == 115;
    EXPECT_EQ(plays, 2);
    EXPECT_EQ(g.global("playable").num(), 1);
    EXPECT_FALSE(g.exists("TextBox"));
}

// Talks to the placed wall passage, closes the line and answers the question.
void answerPassage(gd::test::TestGame& t, bool yes) {
    gd::Game& g = t.game();
    gd::Instance* sp = g.first("SecretPassage");
    // A failed ASSERT leaves only this helper, not the test that called it, which goes on to its
    // own checks.
    ASSERT_NE(sp, nullptr);
    EXPECT_EQ(sp->get("dest").num(), 64);
    g.perform(sp, 0);
    auto* box = g.first<gloam::TextBox>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text[0], "* It looks like you could squeeze through this wall.");
    // Time for the line to be typed out before the key closes it.
    t.run(60);
    t.press("Z");
    t.run(2);
    // The question follows the closed box after a delay, so the cursor is awaited for up to 60
    // frames instead of being expected at once.
    for (int k = 0; k < 60 && !g.exists("QuestionCursor"); ++k) t.run(1);
    ASSERT_TRUE(g.exists("QuestionCursor"));
    // The cursor starts on yes, so a no needs one move to the right before the confirming key.
    if (!yes) {
        t.press("RIGHT");
        t.run(2);
    }
    t.press("Z");
    t.run(2);
}

// The two answers run in separate games, since yes leaves the room and no has to be checked in it.
TEST(worldPassage, YesLeadsThroughTheWallAndNoLeavesASilentTalk) {
    {
        gd::test::TestGame t{noStart()};
        startInLobby(t);
        enterWithAvatar(t, 63, 60, 200);
        answerPassage(t, true);
        ASSERT_TRUE(t.runUntilRoom(64, 200));
        gd::Instance* p = t->first("Player");
        EXPECT_EQ(p->x, 159);
        EXPECT_EQ(p->y, 229);
    }
    {
        gd::test::TestGame t{noStart()};
        gd::Game& g = t.game();
        startInLobby(t);
        enterWithAvatar(t, 63, 60, 200);
        answerPassage(t, false);
        // Long enough for a room change to show, if the refusal had started one.
        t.run(30);
        EXPECT_EQ(g.roomIndex(), 63);
        gd::Instance* sp = g.first("SecretPassage");
        // A refusal leaves speechi at 2, which makes the next talk the silent one; that talk
        // brings it back to 0, ready to ask again.
        EXPECT_EQ(sp->get("speechi").num(), 2);
        EXPECT_EQ(g.global("playable").num(), 1);
        g.perform(sp, 0);
        EXPECT_EQ(sp->get("speechi").num(), 0);
        EXPECT_FALSE(g.exists("TextBox"));
        EXPECT_EQ(g.global("playable").num(), 1);
    }
}

TEST(worldSetup, LayerEffectsOfTheRooms) {
    gd::test::TestGame t{noStart()};
    gd::Game& g = t.game();
    startInLobby(t);
    // Stops the test here if layer 1 is absent, as indexing past the end would be undefined.
    ASSERT_GT(g.backgrounds().size(), 1u);
    EXPECT_DOUBLE_EQ(g.backgrounds()[1].alpha, 0.4);
    enterWithAvatar(t, 145, 100, 100);
    EXPECT_DOUBLE_EQ(g.backgrounds()[1].hspeed, 0.5);
}

TEST(worldSetup, TheStaffExitAndTheStaffOnlyInstanceFollowTheStaffFlag) {
    // Two accounts on a local server: alice is an ordinary player and carol has the staff flag.
    gd::test::LoopbackServer server({{"alice"}, {"carol", 0, true}});
    for (const auto& [name, staff] : {std::pair{"alice", false}, std::pair{"carol", true}}) {
        SCOPED_TRACE(name);
        gd::test::Options o = noStart();
        o.serverUrl = server.url;
        gd::test::TestGame t{o};
        gd::Game& g = t.game();
        startInLobby(t);
        // The login comes before the rooms are entered, because their set-up code looks at the
        // staff flag on entry.
        ASSERT_TRUE(gd::test::svc_test_login(t, name));
        enterWithAvatar(t, 73, 300, 150);
        gd::Instance* door = nullptr;
        // The staff exit is recognised by its position, as the room may hold other doors of the
        // same kind.
        for (gd::Instance* d : g.all("Pathway"))
            if (d->x == 764 && d->y == 65) door = d;
        EXPECT_EQ(door != nullptr, staff);
        if (door) {
            EXPECT_EQ(door->get("path_dest").num(), 76);
            EXPECT_EQ(door->get("dest_x").num(), 160);
            EXPECT_EQ(door->get("dest_y").num(), 225);
        }
        enterWithAvatar(t, 78, 160, 150);
        // The reverse of the door: this instance remains for ordinary players and is absent for
        // staff.
        EXPECT_EQ(g.exists("obj_staff_only"), !staff);
    }
}

TEST(worldSetup, TheNamePageEscapesTheName) {
    gd::test::TestGame t{noStart()};
    gd::Game& g = t.game();
    startInLobby(t);
    // In the room, without a service, the name is empty.
    enterWithAvatar(t, 116, 160, 150);
    gd::Instance* first = nullptr;
    for (gd::Instance* n : g.all("NPC"))
        if (!first || n->id() < first->id()) first = n;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->get("text", 0).str(), " ...[w:10]#what a lovely name.");
    // A name with tags and breaks reaches the box escaped and is typed as it stands.
    const std::string page = gloam::name_page(g, "[c:c_red]#x", " ...[w:10]#what a lovely name.", 160, "bit_overworld");
    // A backslash goes before the name's '[' and '#', so "[c:c_red]#x" becomes "\[c:c_red]\#x".
    // The search at position 0 accepts a match only at the start of the page.
    EXPECT_EQ(page.rfind("\\[c:c_red]\\#x ...", 0), 0u) << page;
    auto* box = gloam::scrCreateTextBox(g, nullptr, {page});
    // With instant set the letters are there after a few frames, so the test need not wait for the
    // typing.
    box->instant = 1;
    t.run(3);
    std::string typed;
    for (gd::Instance* l : g.all("Letter")) typed += l->get("letter").str();
    // The backslashes are gone and the name's tag and '#' appear as plain letters: nothing was
    // coloured and no line was broken.
    EXPECT_EQ(typed.rfind("* [c:c_red]#x ...", 0), 0u) << typed;
}

}  // namespace
}  // namespace world_test
