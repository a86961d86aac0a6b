#pragma once
// The area-name table: room -> the state line of the rich presence. A row may hold
// no text (it only sends the presence again); a room without a row keeps the state
// of the room before it.
#include <optional>
#include <string>

#include "platform/engine/game.h"

namespace gloam {

constexpr int kAreaNameRows = 285;

struct AreaNameRow {
    int room = -1;
    std::optional<std::string> name;  // none: the row only sends the presence again
};

// Reads data/world/area_names.json; throws naming the file and row.
void load_area_names(gd::Game& game);
// The row of a room by number, or nullptr.
const AreaNameRow* area_name_row(gd::Game& game, int room);

}  // namespace gloam
