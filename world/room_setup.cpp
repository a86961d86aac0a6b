/*
 * Turns room settings from three data files into code that runs when a room is set up.
 * define_area_room_setups collects one RoomEffects per room number and then hooks it onto that
 * room's setup function, where run applies it. Malformed entries throw while the files are read,
 * whereas the conditions on the player's store are tested at each set-up. The staff exit's kind
 * must be registered before the files are read.
 */
#include "world/room_setup.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/draw_helpers.h"
#include "core/text/TextTyper.h"
#include "online/zov_save.h"
#include "platform/engine/data_file.h"
#include "platform/service/svc.h"

namespace gloam {

namespace {

using nlohmann::json;

// A condition on one value of the player's store, read with dflt as the default. The type of when
// decides the comparison: with the number 1 the stored value is compared as a number, with the
// text "1" as text.
struct StoreTest {
    std::string section, key;
    gd::Value dflt, when;
    bool holds(gd::Game& g) const {
        gd::Value v = zov_player_ini_read(g, gd::Value(section), key, dflt);
        return when.isNumber() ? v.num() == when.num() : v.str() == when.str();
    }
};

// Booleans, nulls, lists and objects are refused, so a mistyped entry fails at load and not in the
// room.
gd::Value value_of(const json& v) {
    if (v.is_string()) return gd::Value(v.get<std::string>());
    if (v.is_number()) return gd::Value(v.get<double>());
    throw std::runtime_error("a store value is a number or a text");
}

StoreTest store_test(const json& store, const json& when) {
    if (!store.is_array() || store.size() != 3) throw std::runtime_error("store is [section, key, default]");
    return {store[0].get<std::string>(), store[1].get<std::string>(), value_of(store[2]), value_of(when)};
}

struct StaffExit {
    double x = 0, y = 0;
    std::string kind;
    int path_dest = 23;
    // Values, not doubles, since the file may give a text as well as a number.
    gd::Value dest_x, dest_y;
    StoreTest test;
};

struct NamePage {
    std::string then, font;
    double wrap = 0;
};

// What one room does at set-up. hspeed and alpha say whether the file gave a value at all, so a
// given 0 differs from a layer left alone; a null staffExit or namePage means the room has none.
struct RoomEffects {
    bool hspeed = false, alpha = false;
    double background1_hspeed = 0, background1_alpha = 1;
    std::shared_ptr<StaffExit> staffExit;
    std::vector<StoreTest> staffOnly;  // obj_staff_only goes for players this holds for
    std::shared_ptr<NamePage> namePage;
};

void run(gd::Game& g, const RoomEffects& e) {
    auto& layers = g.backgrounds();
    // Index 1 is the second layer, so a room with fewer than two layers skips both settings.
    if (layers.size() > 1) {
        if (e.hspeed) layers[1].hspeed = e.background1_hspeed;
        if (e.alpha) layers[1].alpha = e.background1_alpha;
    }
    if (e.staffExit && e.staffExit->test.holds(g)) {
        const StaffExit& s = *e.staffExit;
        if (gd::Instance* door = g.create(s.kind, s.x, s.y)) {
            door->set("path_dest", gd::Value(s.path_dest));
            door->set("dest_x", s.dest_x);
            door->set("dest_y", s.dest_y);
        }
    }
    // One test that holds is enough to remove the instances.
    for (const StoreTest& t : e.staffOnly)
        if (t.holds(g))
            for (gd::Instance* i : g.all("obj_staff_only")) i->destroy();
    if (e.namePage) {
        // The first talker of the room speaks the player's name: escaped, so a name
        // with '[' or '#' shows as typed instead of running tags or breaking lines.
        std::vector<gd::Instance*> talkers = g.all("NPC");
        // The lowest id counts as first, whatever order the list has; with no talker in the room
        // the result is end and nothing is written.
        auto first = std::min_element(talkers.begin(), talkers.end(),
                                      [](gd::Instance* a, gd::Instance* b) { return a->id() < b->id(); });
        if (first != talkers.end()) {
            const NamePage& np = *e.namePage;
            (*first)->set("text", gd::Value(name_page(g, svc_self_name(g), np.then, np.wrap, np.font)), 0);
        }
    }
}

}  // namespace

std::string name_page(gd::Game& game, const std::string& name, const std::string& then, double wrap,
                      const std::string& font) {
    // The wrap depends on the current font, so the page's font is set for the measuring and the
    // caller's is put back afterwards. Only the name is escaped; the text that follows it is
    // passed on as given.
    const int was = game.font();
    game.setFont(font);
    std::string page = string_wordwrap_width(game, text_escape(name) + then, wrap, gd::Value("#"), false);
    game.setFont(was);
    return page;
}

void define_area_room_setups(gd::Game& game) {
    std::vector<std::pair<int, RoomEffects>> rooms;
    // Finds or adds the room's entry. Adding can move the vector's elements, so a returned
    // reference is good only until the next call that adds a room.
    auto effects = [&](int room) -> RoomEffects& {
        for (auto& [n, e] : rooms)
            if (n == room) return e;
        rooms.emplace_back(room, RoomEffects{});
        return rooms.back().second;
    };
    const std::string dir = game.assets().dataDir();
    {
        gd::DataFile f(dir, "world/area_rooms.json");
        f.eachRow(f.rows(), [&](const json& r, std::size_t) {
            if (!r.contains("setup")) return;
            const json& s = r.at("setup");
            const int n = r.at("n").get<int>();
            RoomEffects& e = effects(n);
            if (s.contains("background1_hspeed")) {
                e.hspeed = true;
                e.background1_hspeed = s.at("background1_hspeed").get<double>();
            }
            if (s.contains("background1_alpha")) {
                e.alpha = true;
                e.background1_alpha = s.at("background1_alpha").get<double>();
            }
            if (s.contains("staff_exit")) {
                const json& x = s.at("staff_exit");
                auto se = std::make_shared<StaffExit>();
                se->kind = x.at("kind").get<std::string>();
                // Checked here so that a wrong name fails at load and not when the room is set up.
                if (!game.kind(se->kind)) throw std::runtime_error("no kind " + se->kind);
                se->x = x.at("at").at(0).get<double>();
                se->y = x.at("at").at(1).get<double>();
                se->path_dest = x.at("path_dest").get<int>();
                se->dest_x = value_of(x.at("dest_x"));
                se->dest_y = value_of(x.at("dest_y"));
                se->test = store_test(x.at("store"), x.at("when"));
                e.staffExit = se;
            }
        });
    }
    {
        gd::DataFile f(dir, "world/small_settings.json");
        f.eachRow(f.rows(), [&](const json& r, std::size_t) {
            if (!r.contains("removed_for")) return;
            const json& rf = r.at("removed_for");
            if (!rf.is_array() || rf.size() != 4) throw std::runtime_error("removed_for is [section, key, default, value]");
            // For [a, b, c, d] the store is [a, b, c] and the value to match is d.
            effects(r.at("room").get<int>()).staffOnly.push_back(store_test(json::array({rf[0], rf[1], rf[2]}), rf[3]));
        });
    }
    {
        gd::DataFile f(dir, "world/talkers.json");
        f.eachRow(f.rows(), [&](const json& r, std::size_t) {
            if (!r.contains("page_at_setup")) return;
            const json& p = r.at("page_at_setup");
            if (p.at("from").get<std::string>() != "svc_self_name") throw std::runtime_error("a page is made only from svc_self_name");
            auto np = std::make_shared<NamePage>();
            np->then = p.at("then").get<std::string>();
            np->font = p.at("font").get<std::string>();
            np->wrap = p.at("wrap").get<double>();
            // A later row for the same room replaces the page, while staffOnly collects every row.
            effects(r.at("room").get<int>()).namePage = np;
        });
    }
    // Rooms are touched only after all three files have been read, so a bad row throws before any
    // set-up changes.
    for (auto& [n, e] : rooms) {
        auto shared = std::make_shared<RoomEffects>(std::move(e));
        gd::RoomDef& def = game.defineRoom(n);
        auto before = def.setup;
        // The closure keeps the effects alive through shared, because rooms ends with this
        // function. The room's earlier setup runs first, so these effects apply on top of it.
        def.setup = [shared, before](gd::Game& g) {
            if (before) before(g);
            run(g, *shared);
        };
    }
}

}  // namespace gloam
