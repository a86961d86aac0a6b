#pragma once
// The two-answer question: the question, then the answers side by side, typed
// by three TextBox segments it owns, then a heart cursor picks an answer.
#include <string>
#include <vector>

#include "platform/engine/game.h"

namespace gloam {

class QuestionBox : public gd::Instance {
public:
    // Its dumped fields and settings.
    static void describe(gd::KindBuilder<QuestionBox>& b);
    std::vector<std::string> text{"", "", ""};  // question (with its bullet), answer 1, answer 2
    int i = 0;                                  // 0 nothing, 1..3 typing, 4 cursor shown
    std::vector<double> questionX{25, 150};
    std::vector<double> questionY{25, 25};
    double box_x = 16, box_y = 160;
    int relative = 0;
    int draw_box = 1;
    int font = 15;
    int typeSnd = 50;
    int clean = 1;

    void onCreate() override;
    void onDestroy() override;
    void onBeginStep() override;
    void onUser(int n) override;
    void onDraw() override {}
    void onDrawGuiEnd() override;

private:
    void createSegment(double sx, double sy, const std::string& page);
    std::string part(size_t k) const;
};

class QuestionCursor : public gd::Instance {
public:
    // Its dumped fields and settings.
    static void describe(gd::KindBuilder<QuestionCursor>& b);
    int i = 0;
    std::vector<double> xPos{0, 0};

    void onEndStep() override;
    void onDraw() override {}
    void onDrawGuiEnd() override;
};

// Queues the question (step 10) and then the asker's custom event 0 again.
void scrAddQuestionEvent(gd::Game& game, gd::Instance* asker, const std::string& question,
                         const std::string& answer1, const std::string& answer2);
// Queue step 10: opens the question box for [question, answer 1, answer 2].
QuestionBox* scrCreateQuestionBox(gd::Game& game, const std::vector<gd::Value>& args);

}  // namespace gloam
