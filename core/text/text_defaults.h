#pragma once

namespace gloam {
// Sound and font numbers the text engine falls back on (SoundNumberTable, FontNumberTable).
constexpr int kVoiceSilent = 50;    // a voice that plays nothing
constexpr int kVoiceLabel = 52;     // default voice of a bare TextBox
constexpr int kVoiceDefault = 53;   // talkers and chat bubbles
constexpr int kFontDialogue = 15;   // dialogue boxes, questions, chat bubbles
constexpr int kFontDuelBubble = 8;  // the duel talk bubble

constexpr int kPortraitMargin = 56;  // text moves right of a portrait
constexpr double kTopShift = 155;    // a box at the top of the screen types this much higher

}  // namespace gloam
