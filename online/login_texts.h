#pragma once
// The game's texts for the service's login and registration result codes
// (data/login_texts.json).
#include <string>

#include "platform/engine/game.h"

namespace gloam {

std::string zov_login_error_tostring(gd::Game& game, int code);
std::string zov_register_error_tostring(gd::Game& game, int code);

// Throws std::runtime_error naming the file when the table is missing or malformed.
void load_login_texts(gd::Game& game);

}  // namespace gloam
