// Chat bubbles, the duel bubble and the monsters' speech hand-shake.
#include "core/text/speaker_info.h"
#include "tests/text/text_fixture.h"

using namespace gloam;

namespace {

TEST(textChatBubble, RevealTimingVoiceAndRemoval) {
    TextWorld w;
    gd::Game& g = w.g();
    size_t mark = w.soundMark();
    SpeechChat* b = scrBubbleChat(g, "a, b", own_player_id(g), 15, 54, 54, 54, 54);
    ASSERT_NE(b, nullptr);
    int id = b->id();
    std::vector<int> shownAt(5, -1);
    long long start = w.frame();
    // The object dies with the bubble, so the loop looks it up by id each frame; 130 frames leave
    // a margin beyond the expected end at 127.
    for (int f = 1; f <= 130 && g.find(id); ++f) {
        w.run(1);
        if (auto* s = g.findAs<SpeechChat>(id))
            if (shownAt[s->char_] < 0) shownAt[s->char_] = f;
        if (!g.find(id)) {
            EXPECT_EQ(w.frame() - start, 127);  // 120 frames after the last letter
        }
    }
    EXPECT_EQ(g.find(id), nullptr);
    EXPECT_EQ(shownAt[1], 1);
    EXPECT_EQ(shownAt[2], 2);
    // The comma holds the typing: the third character comes four frames after the second, where
    // the others follow one frame apart. The last appears at frame 7, and 7 + 120 gives the
    // removal at 127.
    EXPECT_EQ(shownAt[3], 6);
    EXPECT_EQ(shownAt[4], 7);
    EXPECT_EQ(w.playsSince(mark), std::vector<int>{54});
}

TEST(textChatBubble, NewerLineReplacesThePlayersBubble) {
    TextWorld w;
    gd::Game& g = w.g();
    scrBubbleChat(g, "one", own_player_id(g), 15, 53, 53, 53, 53);
    SpeechChat* second = scrBubbleChat(g, "two", own_player_id(g), 15, 53, 53, 53, 53);
    EXPECT_EQ(g.count("SpeechChat"), 1);
    // No frame runs between the two calls, so the older bubble has to be gone by the time the
    // second call returns.
    EXPECT_EQ(g.first<SpeechChat>(), second);
}

TEST(textChatBubble, OtherSpeakersAreHeardOnlyWithin90Pixels) {
    for (double dx : {80.0, 95.0}) {
        TextWorld w;
        gd::Game& g = w.g();
        w.run(1);
        gd::Instance* me = w.player();
        ASSERT_NE(me, nullptr);
        gd::Instance* other = g.create("PlayerOther", me->x + dx, me->y);
        ASSERT_NE(other, nullptr);
        other->set("PlayerID", 77);
        other->set("x", me->x + dx);
        other->set("y", me->y);
        size_t mark = w.soundMark();
        SpeechChat* b = scrBubbleChat(g, "abc", 77, 15, 53, 53, 53, 53);
        EXPECT_EQ(b->object, other->id());
        w.run(4);
        other->x = me->x + dx;  // wherever its own update put it
        // Distance decides the sound alone: the three letters are revealed in both rounds, with
        // two plays at 80 pixels and none at 95.
        EXPECT_EQ(b->char_, 3) << dx;
        EXPECT_EQ(w.playsSince(mark).size(), dx <= 90 ? 2u : 0u) << dx;
    }
}

TEST(textChatBubble, TooTallTextIsRemovedAtItsFirstDrawing) {
    TextWorld w;
    gd::Game& g = w.g();
    scrBubbleChat(g, "a#b#c#d#e#f", own_player_id(g), 15, 53, 53, 53, 53);
    scrBubbleChat(g, "fits#in two", 12345, 15, 53, 53, 53, 53);  // nobody shows 12345: removed at its reveal
    w.run(1);
    EXPECT_EQ(g.count("SpeechChat"), 0);
    // The control case: the same two lines under a speaker who is present outlast the first
    // drawing.
    const int okId = scrBubbleChat(g, "fits#in two", own_player_id(g), 15, 53, 53, 53, 53)->id();
    w.run(3);
    EXPECT_NE(g.findAs<SpeechChat>(okId), nullptr);
}

TEST(textChatBubble, NumbersFromOtherPlayersAreChecked) {
    TextWorld w;
    gd::Game& g = w.g();
    // Each number is checked by itself: font 9999 becomes 15 and the voices 2, -1 and 100000
    // become 53, while the valid 54 stays.
    SpeechChat* b = scrBubbleChat(g, "x", own_player_id(g), 9999, 2, -1, 54, 100000);
    EXPECT_EQ(b->font, 15);
    EXPECT_EQ(b->typeSnd, 53);  // 2 is a music track
    EXPECT_EQ(b->typeSnd1, 53);
    EXPECT_EQ(b->typeSnd2, 54);
    EXPECT_EQ(b->typeSnd3, 53);
}

TEST(textDuelBubble, TypesReceivedTalkWithoutItsMarkup) {
    TextWorld w;
    gd::Game& g = w.g();
    auto* opp = dynamic_cast<TextTestMonster*>(g.create("TextTestMonster", 200, 150));
    size_t mark = w.soundMark();
    // Each tag would show if it were obeyed: the hold would keep letters from appearing in the six
    // frames, the voice tag would play a sound other than 53 and 54, and the colour tag would turn
    // the i red.
    SpeechBubblePVP* b =
        scrSpeechBubblePVP(g, opp, "[w:99999][snd:sndTimidDemon]h[c:c_red]i", 4242, 54, 54, 2, 54);
    ASSERT_NE(b, nullptr);
    const int bid = b->id();
    EXPECT_EQ(b->text[0], "hi");
    EXPECT_EQ(b->font, 8);
    EXPECT_EQ(b->typeSnd2, 53);
    // The monster's position plus its speechX of 80 and speechY of -80, and 18 more to the right.
    EXPECT_DOUBLE_EQ(b->x, 200 + 80 + 18);
    EXPECT_DOUBLE_EQ(b->y, 150 - 80);
    std::vector<long long> at;
    for (int f = 1; f <= 6; ++f) {
        size_t before = g.all<LetterPVP>().size();
        w.run(1);
        if (g.all<LetterPVP>().size() > before) at.push_back(f);
    }
    EXPECT_EQ(at, (std::vector<long long>{1, 3}));
    for (LetterPVP* l : g.all<LetterPVP>()) EXPECT_EQ(l->color, gd::kBlack);
    for (int s : w.playsSince(mark)) EXPECT_TRUE(s == 54 || s == 53) << s;
    EXPECT_EQ(w.playsSince(mark).size(), 2u);
    // Clearing the battle texts leaves the duel talk.
    g.destroyAll("Letter");
    EXPECT_EQ(g.all<LetterPVP>().size(), 2u);
    // Six frames have run in the loop, so 193 more make 199 and the bubble still stands; frame 200
    // takes it and its letters away.
    w.run(200 - 6 - 1);
    EXPECT_NE(g.findAs<SpeechBubblePVP>(bid), nullptr);
    w.run(1);
    EXPECT_EQ(g.findAs<SpeechBubblePVP>(bid), nullptr);
    EXPECT_TRUE(g.all<LetterPVP>().empty());
}

TEST(textDuelBubble, OneAtATimeAndSilentWithVoice50) {
    TextWorld w;
    gd::Game& g = w.g();
    auto* opp = dynamic_cast<TextTestMonster*>(g.create("TextTestMonster", 200, 150));
    const int firstId = scrSpeechBubblePVP(g, opp, "aaaa", 8, 53, 53, 53, 53)->id();
    w.run(3);
    size_t mark = w.soundMark();
    // A single 50 among the four voices silences the whole bubble. The mark is taken after the
    // first bubble's three frames, so its sounds are not counted.
    SpeechBubblePVP* second = scrSpeechBubblePVP(g, opp, "bbbb", 8, 53, 50, 53, 53);
    EXPECT_EQ(g.findAs<SpeechBubblePVP>(firstId), nullptr);
    EXPECT_EQ(g.count("SpeechBubblePVP"), 1);
    w.run(8);
    // The first bubble's letters must have gone with it.
    for (LetterPVP* l : g.all<LetterPVP>()) EXPECT_EQ(l->parent, second->id());
    EXPECT_TRUE(w.playsSince(mark).empty());
}

TEST(textMonsterBubble, TwoMonstersHandShakeInOneUpdate) {
    TextWorld w("room_combat");
    gd::Game& g = w.g();
    auto* a = dynamic_cast<TextTestMonster*>(g.create("TextTestMonster", 100, 120));
    auto* b = dynamic_cast<TextTestMonster*>(g.create("TextTestMonster", 220, 120));
    w.run(1);
    g.performAll("TextTestMonster", 1);  // the monsters' turn begins
    EXPECT_EQ(g.count("SpeechBubble"), 2);
    SpeechBubble* first = g.first<SpeechBubble>();
    EXPECT_DOUBLE_EQ(first->x, 180);
    EXPECT_DOUBLE_EQ(first->y, 40);
    EXPECT_EQ(first->wiggle, 1);
    EXPECT_EQ(first->text_speed, 2);
    EXPECT_EQ(first->text, std::vector<std::string>{"Grr."});
    // One update answers both bubbles, long before their lifetime of 60: each monster's custom
    // event 1 runs a second time, takes the other branch and sets ready to 1 and count back to 0.
    w.run(1);
    EXPECT_EQ(g.count("SpeechBubble"), 0);
    EXPECT_EQ(a->calls, 2);
    EXPECT_EQ(b->calls, 2);
    EXPECT_EQ(a->ready, 1);
    EXPECT_EQ(b->ready, 1);
    EXPECT_EQ(a->count, 0);
    EXPECT_EQ(b->count, 0);
    EXPECT_TRUE(w.letters().empty());
}

}  // namespace
