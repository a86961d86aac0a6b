#pragma once
// What the text engine reads of the avatars (Player and PlayerOther).
#include <string>

#include "platform/engine/game.h"

namespace gloam {

struct SpeakerInfo {
    double yOffset = 30;
    std::string playerName;
    double NameColor = 16777215;
    int skin_font = 15;
    int skin_soul_type = 1;
};

SpeakerInfo speaker_info(const gd::Instance* avatar);
// The PlayerOther showing that service player, or nullptr.
gd::Instance* player_other_of(gd::Game& game, double playerId);
// The service's id of the local player.
double own_player_id(gd::Game& game);

}  // namespace gloam
