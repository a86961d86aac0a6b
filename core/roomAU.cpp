/*
 * Searches the lower-cased room name, so "Town" and "town" match alike.
 */
#include "core/roomAU.h"

namespace gloam {

std::string roomAU(gd::Game& game, int room) {
    return gd::lower(game.roomName(room)).find("town") != std::string::npos ? "QUILLMARSH??" : "GLOAMDEEP";
}

}  // namespace gloam
