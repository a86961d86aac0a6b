#pragma once
// The typewriter box: types its pages one Letter per character with inline tags,
// turns pages and closes on the confirm key, shows a page at once on skip.
#include <string>
#include <vector>

#include "core/text/TextTyper.h"

namespace gloam {

class TextBox : public TextTyper {
public:
    // Its dumped fields and settings.
    static void describe(gd::KindBuilder<TextBox>& b);
    int max_page = 0;
    int max_i = 0;
    int complete = 0;
    int firstFrame = 1;
    int draw_box = 0;
    double box_x = 0, box_y = 0;
    double face_index = 0;
    double face_x = 0, face_y = 0;
    int up = 0;
    int controllable = 0;
    int controlCooldown = 1;
    int clean = 0;
    int instant = 0;
    int del = 0;
    int questionSegment = 0;
    int parent = 0;  // the question box that owns a segment
    int battle = 0;
    int p = 0;
    int closing = 0;  // 1 from the close until the removal 5 frames later

    void onCreate() override;
    void onDestroy() override;
    void onStep() override;
    void onEndStep() override;
    void onAlarm(int n) override;
    void onUser(int n) override;
    void onDraw() override {}
    void onDrawEnd() override;
    void onDrawGuiEnd() override;
    double lineStart() const override;

    void typing_step();
    void next_page();
    void scrTextBoxControls();

private:
    void drawFrame();
};

// The placement rule of every box: top of the screen when the avatar stands in
// the lower half of view 0 (room coordinates) or the chat menu is open, never in
// the battle rooms.
bool text_box_on_top(gd::Game& game);
bool in_battle_room(gd::Game& game);

// Removes every box and letter, then opens an overworld dialogue box whose
// voice is the speaker's `sound` field. Each page gets the bullet "* ".
TextBox* scrCreateTextBox(gd::Game& game, gd::Instance* speaker, const std::vector<std::string>& pages);
// A one-page dialogue box with a portrait (0: none), voice and font; removes nothing.
TextBox* scrCreateFaceBox(gd::Game& game, const std::string& text, int faceSprite, double faceFrame, int voice,
                          int font);

}  // namespace gloam
