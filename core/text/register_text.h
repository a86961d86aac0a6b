#pragma once
namespace gd {
class Game;
}

namespace gloam {
// The text engine's kinds (TextBox, Letter, LetterPVP, QuestionBox, QuestionCursor,
// SpeechChat, SpeechBubblePVP, SpeechBubble) and scripts.
void register_text(gd::Game& game);

}  // namespace gloam
