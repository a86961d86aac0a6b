// Every table is read at start-up by the one strict loader: a missing file, a malformed
// row or a wrong count stops the game with a message naming the file and the row.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "platform/engine/assets.h"
#include "tests/support/harness.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// A private copy of the game's data that a case may spoil.
struct DataCopy {
    // Each copy has its own directory, so spoiling it touches neither the real data nor another
    // case.
    fs::path dir = gd::test::makeTempDir("gloamdeep-data");
    DataCopy() { fs::copy(gd::defaultDataDir(), dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing); }
    ~DataCopy() {
        // Taking an error_code keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    json read(const std::string& file) const {
        std::ifstream in(dir / file);
        return json::parse(in);
    }
    // The temporary stream closes at the end of the statement, so the spoiled file is complete
    // before a game reads it.
    void write(const std::string& file, const json& j) const { std::ofstream(dir / file) << j.dump(1); }
    void writeText(const std::string& file, const std::string& text) const { std::ofstream(dir / file) << text; }
};

// The start-up error, or "" when the game starts.
std::string startupError(const fs::path& dir) {
    gd::test::Options o;
    o.dataDir = dir.string();
    // The game is built but not started, so the tables must be read, and any error thrown, while
    // TestGame is constructed.
    o.start = false;
    try {
        gd::test::TestGame t(o);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

struct Case {
    const char* name;
    // Changes the private copy before the game is built on it.
    std::function<void(const DataCopy&)> spoil;
    std::vector<std::string> message;  // every piece must appear
};

}  // namespace

// The control for the test below: an unchanged copy starts, so an error there comes from what the
// case spoiled and not from the copying.
TEST(coreTables, TheGameStartsOnItsOwnData) {
    DataCopy d;
    EXPECT_EQ(startupError(d.dir), "");
}

TEST(coreTables, ABadTableStopsTheStartNamingFileAndRow) {
    const Case cases[] = {
        {"missing sounds", [](const DataCopy& d) { fs::remove(d.dir / "sounds.json"); }, {"sounds.json", "missing"}},
        {"missing save points", [](const DataCopy& d) { fs::remove(d.dir / "save_points.json"); },
         {"save_points.json", "missing"}},
        {"malformed JSON", [](const DataCopy& d) { d.writeText("sprites.json", "[{\"n\": 1,"); },
         {"sprites.json", "malformed JSON"}},
        {"malformed music row",
         [](const DataCopy& d) {
             // The usual pattern of a case: parse the table, change one entry, write it back. Rows
             // count from 0 in the messages too, so j[7] is reported as row 7.
             json j = d.read("room_music.json");
             j[7]["pitch"] = "fast";
             d.write("room_music.json", j);
         },
         {"room_music.json row 7"}},
        {"music row naming no room",
         [](const DataCopy& d) {
             // The row is well formed, but its room does not exist. The names have to be checked
             // against the rooms, not just for their type.
             json j = d.read("room_music.json");
             j[12]["room"] = "room_nowhere";
             d.write("room_music.json", j);
         },
         {"room_music.json row 12", "room_nowhere"}},
        {"area name given twice for a room",
         [](const DataCopy& d) {
             json j = d.read("world/area_names.json");
             // Rows 8 and 9 now name the same room, and the later one is reported.
             j[9]["room"] = j[8]["room"];
             d.write("world/area_names.json", j);
         },
         {"area_names.json row 9", "given twice"}},
        {"skin row without a sprite",
         [](const DataCopy& d) {
             json j = d.read("skins.json");
             j["rows"][3].erase("down");
             d.write("skins.json", j);
         },
         {"skins.json row 3", "down"}},
        {"skin without its fallback",
         [](const DataCopy& d) {
             json j = d.read("skins.json");
             // The fallback stands beside the rows and not in one, so the message names the key
             // and no row number.
             j.erase("fallback");
             d.write("skins.json", j);
         },
         {"skins.json", "fallback"}},
        {"duel pattern that does not exist",
         [](const DataCopy& d) {
             json j = d.read("skin_tables.json");
             // The number is valid by type but points to a pattern that is not there, so the
             // reference itself has to be checked.
             j["pvp"][2]["pattern"] = 99;
             d.write("skin_tables.json", j);
         },
         {"skin_tables.json pvp row 2", "no pattern 99"}},
        {"a save point short",
         [](const DataCopy& d) {
             json j = d.read("save_points.json");
             // Removes the last of 26 rows. The rows left are 0 to 24, so the message names row
             // 25, the first one missing.
             j.erase(j.size() - 1);
             d.write("save_points.json", j);
         },
         {"save_points.json", "25 rows where the game needs 26", "row 25"}},
        {"a skin row too many",
         [](const DataCopy& d) {
             json j = d.read("skins.json");
             // The copy of row 0 goes to the end as row 153, the first one beyond the 153 that are
             // wanted.
             j["rows"].push_back(j["rows"][0]);
             d.write("skins.json", j);
         },
         {"skins.json", "154 rows where the game needs 153", "row 153"}},
        {"a sound short",
         [](const DataCopy& d) {
             json j = d.read("sounds.json");
             j.erase(j.size() - 1);
             d.write("sounds.json", j);
         },
         {"sounds.json", "114 rows where the game needs 115"}},
        {"a sound number twice",
         [](const DataCopy& d) {
             json j = d.read("sounds.json");
             // The number of rows stays right here, so the count check cannot catch this; the
             // repeated number has to be found by itself.
             j[5]["n"] = j[4]["n"];
             d.write("sounds.json", j);
         },
         {"sounds.json row 5", "given twice"}},
    };
    for (const Case& c : cases) {
        // Made anew in each round, so one case's damage never reaches the next.
        DataCopy d;
        c.spoil(d);
        std::string e = startupError(d.dir);
        // Without an error there is nothing to search, so the test stops and names the case that
        // was accepted.
        ASSERT_FALSE(e.empty()) << c.name << ": the game started";
        for (const std::string& piece : c.message) EXPECT_NE(e.find(piece), std::string::npos) << c.name << ": " << e;
    }
}
