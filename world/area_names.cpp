/*
 * Loads the room-to-name table at the first lookup and keeps it with the game, so later lookups
 * only search the map. Rows are checked as they are read, and an unknown room, an empty name or a
 * repeated room throws.
 */
#include "world/area_names.h"

#include <stdexcept>
#include <unordered_map>

#include "platform/engine/data_file.h"

namespace gloam {

namespace {
struct AreaNameTable {
    std::unordered_map<int, AreaNameRow> byRoom;
    bool loaded = false;
};
}  // namespace

void load_area_names(gd::Game& game) {
    gd::DataFile f(game.assets().dataDir(), "world/area_names.json");
    const auto& rows = f.rows();
    f.expectRows(rows, kAreaNameRows);
    // Filled locally and moved into the game at the end, so a throw midway leaves the stored table
    // as it was.
    AreaNameTable t;
    f.eachRow(rows, [&](const nlohmann::json& r, std::size_t) {
        AreaNameRow row;
        row.room = r.at("room").get<int>();
        if (game.roomName(row.room).empty()) throw std::runtime_error("no room " + std::to_string(row.room));
        const auto& n = r.at("name");
        if (!n.is_null()) {
            row.name = n.get<std::string>();
            if (row.name->empty()) throw std::runtime_error("an empty name (null is the row without text)");
        }
        if (!t.byRoom.emplace(row.room, row).second)
            throw std::runtime_error("room " + std::to_string(row.room) + " given twice");
    });
    t.loaded = true;
    game.ext<AreaNameTable>() = std::move(t);
}

// The pointer leads into the stored table and is dead once load_area_names replaces that table.
const AreaNameRow* area_name_row(gd::Game& game, int room) {
    if (!game.ext<AreaNameTable>().loaded) load_area_names(game);
    const AreaNameTable& t = game.ext<AreaNameTable>();
    auto it = t.byRoom.find(room);
    return it == t.byRoom.end() ? nullptr : &it->second;
}

}  // namespace gloam
