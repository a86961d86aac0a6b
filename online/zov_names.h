#pragma once
// The synced values the avatar publishes and the name tags over avatars.
#include <string>
#include <string_view>

#include "platform/engine/game.h"

namespace gloam {

// NameTagRoleTable: the role of a player with these admin rights and user name.
struct NameTag {
    std::string role;
    double colour;
};
NameTag name_tag_role(gd::Game& game, bool admin, std::string_view name);

// Runs as the Player: publishes the periodic synced values, in their order.
void scrPlayerSendData(gd::Game& game, gd::Instance& self);
// Runs as the avatar whose tag it draws: own 1 the Player, 0 a PlayerOther.
void zov_draw_name(gd::Game& game, gd::Instance& self, int own);

void register_zov_names(gd::Game& game);

}  // namespace gloam
