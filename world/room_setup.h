#pragma once
// The area rooms' own set-up code, from data/world/area_rooms.json and
// small_settings.json: layer scroll and opacity, the staff exit of the town,
// the staff-only removal and the page made from the player's name.
#include <string>

namespace gd {
class Game;
}

namespace gloam {

void define_area_room_setups(gd::Game& game);

// The page that starts with a player's name: the name escaped for the text engine,
// then `then`, wrapped at `wrap` pixels in `font`.
std::string name_page(gd::Game& game, const std::string& name, const std::string& then, double wrap,
                      const std::string& font);

}  // namespace gloam
