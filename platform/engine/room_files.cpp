/*
 * Turns the JSON of one room into a RoomDef and registers it with the Game, refusing malformed
 * input. The helpers at the top check single values and throw through bad; readRoom uses them to
 * fill a local RoomDef, list by list, while each adds the position of the failing entry to the
 * message. readRoomFile passes errors on with the file and compares file name and room name, and
 * loadRoomFiles runs it over the rooms directory. Names are resolved while reading, so rooms,
 * sprites and kinds must already be known to the Game.
 */
#include "room_files.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string_view>

#include "assets.h"
#include "game.h"
#include "data_file.h"

namespace gd {

namespace {

using nlohmann::json;

[[noreturn]] void bad(const std::string& why) { throw std::runtime_error(why); }

// Refuses keys the format does not have: a typo would otherwise be a silent default.
void onlyKeys(const json& o, std::initializer_list<std::string_view> keys) {
    // Comes first because items() on an array would hand out its indexes as keys.
    if (!o.is_object()) bad("not an object");
    for (const auto& [k, v] : o.items()) {
        (void)v;
        if (std::find(keys.begin(), keys.end(), k) == keys.end()) bad("unknown key \"" + k + "\"");
    }
}

// Integers and floats both come back as double. NaN has to be stopped here: a later test such as w
// <= 0 is false for it and would let it through.
double number(const json& v, const char* what) {
    if (!v.is_number()) bad(std::string(what) + " must be a number");
    double d = v.get<double>();
    if (!std::isfinite(d)) bad(std::string(what) + " must be finite");
    return d;
}

std::vector<double> numbers(const json& o, const char* key, size_t n) {
    // at throws when the key is missing, so calling numbers without a contains test makes the key
    // required, as for the "at" of an instance.
    const json& v = o.at(key);
    if (!v.is_array() || v.size() != n) bad(std::string(key) + " must be " + std::to_string(n) + " numbers");
    std::vector<double> out;
    for (const json& e : v) out.push_back(number(e, key));
    return out;
}

int sprite(const Game& game, const json& o) {
    const json& v = o.at("sprite");
    if (!v.is_string()) bad("sprite must be a sprite name");
    int n = game.spriteNumber(v.get<std::string>());
    if (n < 0) bad("no sprite named " + v.get<std::string>());
    return n;
}

// Returns the name, not the Kind: the definition keeps names, and Rooms looks the Kind up again
// when it spawns. The lookup here makes a misspelt kind fail at load time.
std::string kindName(const Game& game, const json& v) {
    if (!v.is_string()) bad("kind must be a kind name");
    std::string k = v.get<std::string>();
    if (!game.kind(k)) bad("no kind named " + k);
    return k;
}

// Null, arrays and objects match none of the cases and end in bad, which never returns; so no
// return follows it.
Value settingValue(const json& v) {
    if (v.is_boolean()) return Value(v.get<bool>());
    if (v.is_number()) return Value(v.get<double>());
    if (v.is_string()) return Value(v.get<std::string>());
    bad("a setting is a number, a text or true/false");
}

// Runs fn on every element of the array under key, naming the element in any error.
template <class F>
void each(const json& doc, const char* key, size_t most, F&& fn) {
    // A missing key counts as an empty list. The test is needed because operator[] on a const json
    // requires the key to exist.
    if (!doc.contains(key)) return;
    const json& a = doc[key];
    if (!a.is_array()) bad(std::string(key) + " must be an array");
    if (a.size() > most) bad(std::string(key) + ": at most " + std::to_string(most));
    for (size_t i = 0; i < a.size(); ++i) {
        // A wrong kind in the third instance reads "instances[2]: no kind named ...". Catching
        // std::exception also covers what the JSON library throws, for example for a missing key.
        try {
            fn(a[i]);
        } catch (const std::exception& e) {
            bad(std::string(key) + "[" + std::to_string(i) + "]: " + e.what());
        }
    }
}

constexpr size_t kMany = 100000;  // a bound on any list of one room

void readRoom(Game& game, const json& doc, RoomDef*& out) {
    onlyKeys(doc, {"name", "size", "back_colour", "views", "backgrounds", "tiles", "walls", "instances"});
    const json& nameV = doc.at("name");
    if (!nameV.is_string()) bad("name must be a room name");
    const std::string name = nameV.get<std::string>();
    const int roomNo = game.roomNumber(name);
    if (roomNo < 0) bad("no room named " + name + " in rooms.json");

    // Everything is collected in this local object and the registered room is touched only at the
    // end, so an error in an entry leaves the old definition whole.
    RoomDef def;
    def.number = roomNo;
    def.name = name;
    if (doc.contains("size")) {
        auto s = numbers(doc, "size", 2);
        if (s[0] < 1 || s[1] < 1 || s[0] > 100000 || s[1] > 100000) bad("size out of range");
        def.width = static_cast<int>(s[0]);
        def.height = static_cast<int>(s[1]);
    }
    if (doc.contains("back_colour")) {
        double c = number(doc["back_colour"], "back_colour");
        if (c < 0 || c > 0xFFFFFF || c != std::floor(c)) bad("back_colour must be a 24-bit colour");
        def.backColour = static_cast<Colour>(c);
    }
    size_t v = 0;
    each(doc, "views", 2, [&](const json& o) {
        onlyKeys(o, {"view", "port", "follow", "border"});
        View& view = def.views[v++];
        view.enabled = true;
        if (o.contains("view")) {
            auto r = numbers(o, "view", 4);
            view.x = r[0], view.y = r[1], view.w = r[2], view.h = r[3];
            if (view.w <= 0 || view.h <= 0) bad("view size must be positive");
        }
        if (o.contains("port")) {
            auto r = numbers(o, "port", 4);
            view.portX = static_cast<int>(r[0]), view.portY = static_cast<int>(r[1]);
            view.portW = static_cast<int>(r[2]), view.portH = static_cast<int>(r[3]);
        } else {
            // Without a port the view is shown at its own size: [0, 0, 320, 240] gives a port 320
            // wide and 240 high. The view key must have been read by now.
            view.portW = static_cast<int>(view.w), view.portH = static_cast<int>(view.h);
        }
        if (o.contains("follow")) view.followKind = kindName(game, o["follow"]);
        if (o.contains("border")) {
            auto b = numbers(o, "border", 2);
            view.hborder = b[0], view.vborder = b[1];
        }
    });
    each(doc, "backgrounds", 8, [&](const json& o) {
        onlyKeys(o, {"sprite", "hspeed", "alpha", "tiled"});
        BackgroundLayer b;
        if (o.contains("sprite")) b.sprite = sprite(game, o);  // a layer without one: only its colour
        if (o.contains("hspeed")) b.hspeed = number(o["hspeed"], "hspeed");
        if (o.contains("alpha")) b.alpha = number(o["alpha"], "alpha");
        if (o.contains("tiled")) b.tiled = o["tiled"].get<bool>();
        def.backgrounds.push_back(b);
    });
    each(doc, "tiles", kMany, [&](const json& o) {
        onlyKeys(o, {"sprite", "frame", "rect", "at", "depth"});
        TileRect t;
        t.sprite = sprite(game, o);
        if (o.contains("frame")) t.frame = static_cast<int>(number(o["frame"], "frame"));
        // Equal answers mean both keys or neither, and both are refused. With at, w and h keep the
        // defaults of TileRect.
        if (o.contains("rect") == o.contains("at")) bad("a tile has either rect or at");
        if (o.contains("rect")) {
            auto r = numbers(o, "rect", 4);
            if (r[2] <= 0 || r[3] <= 0) bad("rect size must be positive");
            t.x = r[0], t.y = r[1], t.w = r[2], t.h = r[3];
        } else {
            auto a = numbers(o, "at", 2);
            t.x = a[0], t.y = a[1];
        }
        if (o.contains("depth")) t.depth = number(o["depth"], "depth");
        def.tiles.push_back(t);
    });
    each(doc, "walls", kMany, [&](const json& o) {
        onlyKeys(o, {"rect", "poly", "kind", "sprite"});
        WallShape w;
        if (o.contains("kind")) w.kind = kindName(game, o["kind"]);
        if (o.contains("sprite")) w.sprite = sprite(game, o);
        else if (!game.kind(w.kind)) bad("no kind named " + w.kind);
        if (o.contains("rect") == o.contains("poly")) bad("a wall has either rect or poly");
        if (o.contains("rect")) {
            auto r = numbers(o, "rect", 4);
            if (r[2] <= 0 || r[3] <= 0) bad("rect size must be positive");
            w.x = r[0], w.y = r[1], w.w = r[2], w.h = r[3];
        } else {
            const json& p = o["poly"];
            if (!p.is_array() || p.size() < 3 || p.size() > 1000) bad("poly must be 3 to 1000 points");
            // The limits start far outside so that the first point replaces them. For (10,20),
            // (50,20), (50,60) the box becomes x 10, y 20, w 40, h 40.
            double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
            for (const json& pt : p) {
                if (!pt.is_array() || pt.size() != 2) bad("a poly point is [x, y]");
                double px = number(pt[0], "poly"), py = number(pt[1], "poly");
                w.poly.emplace_back(px, py);
                minX = std::min(minX, px), minY = std::min(minY, py);
                maxX = std::max(maxX, px), maxY = std::max(maxY, py);
            }
            if (maxX <= minX || maxY <= minY) bad("poly encloses no area");
            w.x = minX, w.y = minY, w.w = maxX - minX, w.h = maxY - minY;  // its bounding box
        }
        def.walls.push_back(std::move(w));
    });
    each(doc, "instances", kMany, [&](const json& o) {
        onlyKeys(o, {"kind", "at", "settings"});
        auto a = numbers(o, "at", 2);
        PlacedInstance& pi = def.place(kindName(game, o.at("kind")), a[0], a[1]);
        if (o.contains("settings")) {
            const json& s = o["settings"];
            if (!s.is_object()) bad("settings must be an object of field names");
            // nlohmann::json keeps object keys sorted, so settings are stored in alphabetical
            // order of field name, not in the order written in the file.
            for (const auto& [field, value] : s.items()) {
                if (field.empty()) bad("a setting without a field name");
                // These two fields take a sprite number, so a name is translated here; a number
                // given directly goes on to settingValue. In other fields a text stays a text.
                if ((field == "sprite_index" || field == "mask_index") && value.is_string()) {
                    int n = game.spriteNumber(value.get<std::string>());
                    if (n < 0) bad(field + ": no sprite named " + value.get<std::string>());
                    pi.settings.emplace_back(field, Value(static_cast<double>(n)));
                    continue;
                }
                pi.settings.emplace_back(field, settingValue(value));
            }
        }
    });

    RoomDef& target = game.defineRoom(roomNo);
    // Must come before the assignment: no key fills def.setup, so moving def over target would
    // wipe the room's code.
    def.setup = std::move(target.setup);  // the room's own code stays
    target = std::move(def);
    out = &target;
}

}  // namespace

void readRoomFile(Game& game, const std::string& path) {
    std::filesystem::path p(path);
    DataFile f(p.has_parent_path() ? p.parent_path().string() : std::string("."), p.filename().string());
    RoomDef* def = nullptr;
    try {
        readRoom(game, f.doc(), def);
    } catch (const std::exception& e) {
        f.fail(e.what());
    }
    const std::string stem = p.stem().string();
    // loadRoomFiles depends on this match, as it looks the room number up by file name.
    if (def && def->name != stem) f.fail("the file of room " + def->name + " must be named " + def->name + ".json");
}

std::vector<int> loadRoomFiles(Game& game) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(game.assets().dataDir()) / "rooms";
    std::vector<int> read;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return read;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file() && e.path().extension() == ".json") files.push_back(e.path());
    // directory_iterator promises no order; sorting fixes the load order, the returned list and
    // which error comes up first.
    std::sort(files.begin(), files.end());
    for (const fs::path& p : files) {
        readRoomFile(game, p.string());  // one file per room: the file is named after it
        read.push_back(game.roomNumber(p.stem().string()));
    }
    return read;
}

}  // namespace gd
