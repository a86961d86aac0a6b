#pragma once
#include "platform/engine/game.h"

namespace gloam {
// The way in: the screen fades, title, login, registration, ban screen, post-login
// menu, reset room and the chat entries, with their scripts and rooms.
void register_title(gd::Game& game);
}  // namespace gloam
