// until room files load
#include "core/room_file.h"

#include <fstream>
#include <nlohmann/json.hpp>

namespace gloam {

namespace {

// True becomes 1 and false 0; null, arrays and objects all fall through to 0.
gd::Value to_value(const nlohmann::json& v) {
    if (v.is_number()) return gd::Value(v.get<double>());
    if (v.is_boolean()) return gd::Value(v.get<bool>() ? 1.0 : 0.0);
    if (v.is_string()) return gd::Value(v.get<std::string>());
    return gd::Value(0);
}

}  // namespace

bool load_room_file(gd::Game& game, const std::string& roomName) {
    if (game.roomNumber(roomName) < 0) return false;
    std::ifstream in(game.config().dataDir + "/rooms/" + roomName + ".json");
    if (!in) return false;
    // With exceptions off, bad JSON comes back as a discarded value, so it is tested here and not
    // caught by the try block below.
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        game.debug("room file " + roomName + ": not a JSON object");
        return false;
    }
    gd::RoomDef& r = game.defineRoom(roomName);
    // Placed instances mean the room is already filled, so a second call changes nothing and still
    // reports success.
    if (!r.instances.empty()) return true;
    try {
        if (j.contains("size")) {
            r.width = j["size"].at(0).get<int>();
            r.height = j["size"].at(1).get<int>();
        }
        // Only the first two views are read; a listed view is enabled even when it gives no view
        // or port rectangle.
        if (j.contains("views"))
            for (size_t n = 0; n < j["views"].size() && n < 2; ++n) {
                const auto& v = j["views"][n];
                gd::View& view = r.views[n];
                view.enabled = true;
                if (v.contains("view")) {
                    view.x = v["view"].at(0).get<double>();
                    view.y = v["view"].at(1).get<double>();
                    view.w = v["view"].at(2).get<double>();
                    view.h = v["view"].at(3).get<double>();
                }
                if (v.contains("port")) {
                    view.portX = v["port"].at(0).get<int>();
                    view.portY = v["port"].at(1).get<int>();
                    view.portW = v["port"].at(2).get<int>();
                    view.portH = v["port"].at(3).get<int>();
                }
            }
        for (const auto& i : j.value("instances", nlohmann::json::array())) {
            // nlohmann::json keeps object keys sorted, so the settings are passed in key order,
            // not in the file's order.
            std::vector<std::pair<std::string, gd::Value>> settings;
            if (i.contains("settings"))
                for (const auto& [k, v] : i["settings"].items()) settings.emplace_back(k, to_value(v));
            // Both kind and at are required: if either is missing, at() throws and the load fails.
            r.place(i.at("kind").get<std::string>(), i.at("at").at(0).get<double>(), i.at("at").at(1).get<double>(),
                    std::move(settings));
        }
    } catch (const nlohmann::json::exception& e) {
        game.debug("room file " + roomName + ": " + e.what());
        // Drops the instances placed before the error; a partial list would make the next call
        // stop at the non-empty check and report success.
        r.instances.clear();
        return false;
    }
    return true;
}

}  // namespace gloam
