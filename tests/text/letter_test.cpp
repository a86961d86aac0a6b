// A letter's own motion around the place it was typed at.
#include <cmath>

#include "tests/text/text_fixture.h"

namespace {

Letter* make_letter(TextWorld& w, int wiggle, double shake, int wobble) {
    auto* l = dynamic_cast<Letter*>(w.g().create("Letter", 100, 100));
    l->letter = "a";
    l->wiggle = wiggle;
    l->shake = shake;
    l->wobble = wobble;
    return l;
}

TEST(textLetterMotion, WiggleCirclesShakeJittersEveryThirdUpdate) {
    TextWorld w;
    Letter* circ = make_letter(w, 1, 0, 0);
    Letter* jit = make_letter(w, 0, 4, 0);
    Letter* still = make_letter(w, 0, 0, 0);
    std::vector<std::pair<double, double>> jitter;
    for (int f = 1; f <= 60; ++f) {
        w.run(1);
        if (f >= 2) {
            EXPECT_NEAR(std::hypot(circ->x - 100, circ->y - 100), 2.0, 1e-9) << f;
        }
        EXPECT_LT(std::fabs(jit->x - 100), 2.0 + 1e-9);
        EXPECT_LT(std::fabs(jit->y - 100), 2.0 + 1e-9);
        jitter.push_back({jit->x, jit->y});
        EXPECT_EQ(still->x, 100);
        EXPECT_EQ(still->y, 100);
    }
    for (size_t k = 0; k + 2 < jitter.size(); k += 3) {
        EXPECT_EQ(jitter[k], jitter[k + 1]);
        EXPECT_EQ(jitter[k], jitter[k + 2]);
    }
}

TEST(textLetterMotion, WobbleNudgesOnlyWhileOn) {
    TextWorld w;
    Letter* on = make_letter(w, 0, 0, 1);
    Letter* off = make_letter(w, 0, 0, 0);
    bool moved = false;
    for (int f = 0; f < 900; ++f) {
        w.run(1);
        moved |= on->x != 100 || on->y != 100;
        ASSERT_EQ(off->x, 100);
        ASSERT_EQ(off->y, 100);
    }
    EXPECT_TRUE(moved);
}

}  // namespace

// The first nudge comes 0 to 420 frames after the letter's creation. A draw of 0 must
// still start the nudges (a timer set to 0 would stop without firing).
TEST(textLetterMotion, EveryWobblingLetterKeepsItsNudgeTimer) {
    TextWorld w;
    std::vector<Letter*> letters;
    for (int k = 0; k < 3000; ++k) letters.push_back(make_letter(w, 0, 0, 1));  // some draw 0
    w.run(2);
    int stopped = 0;
    for (Letter* l : letters) stopped += l->alarm[0] < 0;
    EXPECT_EQ(stopped, 0);
}
