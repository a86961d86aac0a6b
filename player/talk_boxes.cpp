#include "player/talk_boxes.h"

#include "core/text/TextBox.h"

namespace gloam {

void talk_text_box(gd::Game& game, gd::Instance* talker, const std::string& text, int /*sound*/) {
    // The box takes its voice from the talker's own `sound` field.
    scrCreateTextBox(game, talker, {text});
}

void talk_face_box(gd::Game& game, gd::Instance* /*talker*/, const std::string& text, int face, int faceIndex,
                   int sound, int font) {
    scrCreateFaceBox(game, text, face, faceIndex, sound, font);
}

}  // namespace gloam
