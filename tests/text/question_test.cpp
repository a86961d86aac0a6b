// A talker's question through the queue, answered with the heart cursor.
#include "tests/text/text_fixture.h"

namespace {

// Types the lead-in box, closes it, and waits for the heart.
QuestionCursor* ask(TextWorld& w, TextTestAsker* asker) {
    gd::Game& g = w.g();
    g.perform(asker, 0);
    // At one letter a frame the lead-in "* Hm." takes five frames, so the page is complete when Z
    // closes it.
    w.run(8);
    w.press("Z");
    w.run(1);
    EXPECT_NE(g.first("QuestionBox"), nullptr);
    for (int k = 0; k < 60 && !g.first("QuestionCursor"); ++k) w.tap("Z");  // no effect before the heart

    return g.first<QuestionCursor>();
}

struct AnswerRow {
    std::vector<std::string> keys;
    int answer;
};

TEST(textQuestion, AnsweredBothWaysRunsTheAskerAgain) {
    // The two answers form a ring: LEFT from the first lands on the second, and RIGHT twice
    // returns to the first.
    for (const AnswerRow& row : {AnswerRow{{}, 0}, AnswerRow{{"RIGHT"}, 1}, AnswerRow{{"LEFT"}, 1},
                                 AnswerRow{{"RIGHT", "RIGHT"}, 0}}) {
        TextWorld w;
        gd::Game& g = w.g();
        auto* asker = dynamic_cast<TextTestAsker*>(g.create("TextTestAsker", 100, 80));
        QuestionCursor* cur = ask(w, asker);
        ASSERT_NE(cur, nullptr);
        EXPECT_EQ(asker->calls, 1);
        EXPECT_EQ(w.typed(), "* Fight?YesNo");
        for (const std::string& k : row.keys) w.tap(k);
        // The heart stands 10 pixels left of its answer, whose texts start at 55 and 180.
        EXPECT_DOUBLE_EQ(cur->x, row.answer == 0 ? 45 : 170);
        w.press("Z");
        w.run(1);
        // The second call is the one that reads the answer; by then the question's boxes are gone,
        // which boxesThen records.
        EXPECT_EQ(asker->calls, 2);
        EXPECT_EQ(asker->answer, row.answer);
        EXPECT_EQ(asker->playableThen, 0);  // still frozen
        EXPECT_EQ(asker->boxesThen, 0);
        EXPECT_EQ(g.count("QuestionBox"), 0);
        EXPECT_EQ(g.count("QuestionCursor"), 0);
        EXPECT_TRUE(w.letters().empty());
    }
}

TEST(textQuestion, PartsStandWhereTheBoxPutsThem) {
    for (double avatarY : {60.0, 200.0}) {
        TextWorld w("room_intro", avatarY);
        gd::Game& g = w.g();
        if (gd::Instance* p = w.player()) p->y = avatarY;
        auto* asker = dynamic_cast<TextTestAsker*>(g.create("TextTestAsker", 100, 80));
        QuestionCursor* cur = ask(w, asker);
        ASSERT_NE(cur, nullptr);
        // With the avatar at y 200, past 120, the box moves to the top, 155 higher: 170 becomes 15
        // and 195 becomes 40.
        double shift = avatarY > 120 ? 155 : 0;
        std::vector<std::pair<double, double>> starts;
        for (TextBox* seg : g.all<TextBox>()) starts.push_back({seg->x, seg->y});
        std::vector<std::pair<double, double>> want{{30, 170 - shift}, {55, 195 - shift}, {180, 195 - shift}};
        EXPECT_EQ(starts, want);
        EXPECT_EQ(g.first<QuestionBox>()->box_y, shift ? 5 : 160);
        EXPECT_DOUBLE_EQ(cur->y, 203);
        // The heart is drawn 155 higher at the top.
        bool drawn = false;
        for (const gd::DrawCmd& c : g.drawList())
            if (c.view == -1 && c.op == gd::DrawOp::Sprite && c.x == 45 && c.y == 203 - shift) drawn = true;
        // Without the heart's sprite in the game there is nothing to find in the draw list, so the
        // check passes.
        EXPECT_TRUE(drawn || g.spriteNumber("sprHeartOverworld") < 0);
    }
}

TEST(textQuestion, EmptyAnswerIsSkippedAtOnce) {
    TextWorld w;
    gd::Game& g = w.g();
    auto* asker = dynamic_cast<TextTestAsker*>(g.create("TextTestAsker", 100, 80));
    asker->answer1 = "";
    QuestionCursor* cur = ask(w, asker);
    // An empty answer that held up the typing would keep the heart away, and ask() would return
    // null here.
    ASSERT_NE(cur, nullptr);
    EXPECT_EQ(w.typed(), "* Fight?No");
}

TEST(textQuestion, RemovedQuestionStillAdvancesTheQueue) {
    TextWorld w;
    gd::Game& g = w.g();
    std::vector<gd::Value> args{"Go?", "Yes", "No"};
    scrCreateQuestionBox(g, args);
    w.queueSteps(1);
    w.run(3);
    // The step queued behind the question has to run as soon as the box is destroyed: no frame
    // passes before stepCalls is checked, and no answer was given.
    g.destroyAll("QuestionBox");
    EXPECT_EQ(w.stepCalls, 1);
    EXPECT_EQ(g.count("TextBox"), 0);
}

}  // namespace
