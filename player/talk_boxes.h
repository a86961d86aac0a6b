#pragma once
// How the talkers open their dialogue boxes (the text engine's entry points).
#include <string>

namespace gd {
class Game;
class Instance;
}  // namespace gd

namespace gloam {

// A plain text box with one page of text and a typing voice.
void talk_text_box(gd::Game& game, gd::Instance* talker, const std::string& text, int sound);
// A box with a portrait (face 0: none), its frame, a voice and a font.
void talk_face_box(gd::Game& game, gd::Instance* talker, const std::string& text, int face, int faceIndex,
                   int sound, int font);

}  // namespace gloam
