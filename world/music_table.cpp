/*
 * Keeps the room music rows per game, in file order, with an index from room name to row position.
 * The first lookup reads the data file if nothing has loaded it yet, and later lookups share that
 * table. music_for_room turns a room number into a name, finds its row and settles sound and
 * pitch.
 */
#include "world/music_table.h"

#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine/data_file.h"

namespace gloam {

namespace {
struct RoomMusicTable {
    std::vector<RoomMusicRow> rows;
    std::unordered_map<std::string, std::size_t> byRoom;
    bool loaded = false;
};

const RoomMusicTable& table(gd::Game& game) {
    if (!game.ext<RoomMusicTable>().loaded) load_room_music(game);
    return game.ext<RoomMusicTable>();
}
}  // namespace

// Fills a local table and moves it in only at the end, so a throwing row leaves the previous table
// as it was. A reload replaces the rows, so pointers from music_row do not outlive it.
void load_room_music(gd::Game& game) {
    gd::DataFile f(game.assets().dataDir(), "room_music.json");
    const auto& rows = f.rows();
    f.expectRows(rows, kMusicTableRows);
    RoomMusicTable t;
    f.eachRow(rows, [&](const nlohmann::json& r, std::size_t) {
        RoomMusicRow row;
        row.room = r.at("room").get<std::string>();
        const auto& snd = r.at("sound");
        row.sound = snd.is_null() ? -1 : snd.get<int>();
        row.pitch = r.at("pitch").get<double>();
        if (game.roomNumber(row.room) < 0) throw std::runtime_error("no room named " + row.room);
        if (row.sound >= 0 && !game.assets().sounds.byNumber(row.sound))
            throw std::runtime_error("no sound " + std::to_string(row.sound));
        if (!(row.pitch > 0)) throw std::runtime_error("the pitch must be positive");
        // The row's index is taken before the push_back, so the first row gets 0.
        if (!t.byRoom.emplace(row.room, t.rows.size()).second) throw std::runtime_error(row.room + " given twice");
        t.rows.push_back(std::move(row));
    });
    t.loaded = true;
    game.ext<RoomMusicTable>() = std::move(t);
}

const std::vector<RoomMusicRow>& music_rows(gd::Game& game) { return table(game).rows; }

const RoomMusicRow* music_row(gd::Game& game, std::string_view roomName) {
    const RoomMusicTable& t = table(game);
    auto it = t.byRoom.find(std::string(roomName));
    return it == t.byRoom.end() ? nullptr : &t.rows[it->second];
}

// On false, sound and pitch are left untouched, so the caller must not take them as a result.
bool music_for_room(gd::Game& game, int room, int& sound, double& pitch) {
    const std::string name = game.roomName(room);
    const RoomMusicRow* r = name.empty() ? nullptr : music_row(game, name);
    if (!r || r->sound < 0) return false;
    sound = r->sound;
    pitch = r->pitch;
    if (name == "room_newhome_15") pitch = game.globalOr("Level", 0).num() == 20 ? 0.2 : 1;
    return true;
}

}  // namespace gloam
