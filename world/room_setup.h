#pragma once
// The area rooms' own set-up code, from data/world/area_rooms.json and
// small_settings.json: layer scroll and opacity, the staff exit of the town,
// the staff-only removal and the page made from the player's name.
namespace gd {
class Game;
}

namespace gloam {

void define_area_room_setups(gd::Game& game);

}  // namespace gloam
