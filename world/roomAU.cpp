/*
 * Picks a room's label by whether its name contains "town", in any letter case.
 */
#include "world/roomAU.h"

std::string roomAU(gd::Game& game, int room) {
    return gd::lower(game.roomName(room)).find("town") != std::string::npos ? "QUILLMARSH??" : "GLOAMDEEP";
}
