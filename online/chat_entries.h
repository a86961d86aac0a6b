#pragma once
// The three typing lines: the room chat (ChatInput), the Android game-chat line
// (ZOVInput) and the duel talk (CombatInput). Each reads its text every frame,
// cleans it of markup signs, wraps it to a pixel width and tests it for
// forbidden words before sending.
#include <string>
#include <string_view>

#include "platform/engine/game.h"

namespace gloam {

constexpr int kRoomChatCooldown = 130;
constexpr int kGameChatCooldown = 80;
constexpr int kForbiddenWordBanDays = 8;

// Cut before the first "]", every "[" and "#" removed: a typed line can open no
// markup tag and break no line.
std::string chat_clean(std::string_view typed);
// Wraps at width pixels in font; keepLines 2 cuts before the second break, 0 keeps all.
std::string chat_wrap(gd::Game& game, const std::string& line, double width, int font, int keepLines);

class ChatEntry : public gd::Instance {
public:
    std::string line;  // the cleaned current line

    void onDraw() override {}
    void onEndStep() override;

protected:
    // Shared sending of the room and game chat lines; true when the entry closed.
    void sendLine(bool gameChat);
    virtual void close() = 0;
};

class ChatInput : public ChatEntry {
public:
    void onCreate() override;
    void onStep() override;
    void onKeyPress(int key) override;
    void onDrawGui() override;
    void close() override;
};

class ZOVInput : public ChatEntry {
public:
    void onCreate() override;
    void onStep() override;
    void onKeyPress(int key) override;
    void onDrawGui() override;
    void close() override;
};

class CombatInput : public gd::Instance {
public:
    std::string line;
    bool closed = false;
    void onCreate() override;
    void onStep() override;
    void onRoomEnd() override;
    void onDraw() override {}
    void onDrawGui() override;
    void close();
};

// Sends a room chat line to every player and shows it over the own avatar.
void zov_dialog_send(gd::Game& game, const std::string& text);
// Closes the game-chat screen.
void zov_chat_close(gd::Game& game);

void register_chat_entries(gd::Game& game);

}  // namespace gloam
