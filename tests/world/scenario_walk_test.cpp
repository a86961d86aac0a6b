// The game program, headless, walks the avatar from the Lobby through three rooms on a
// script of arrow keys (tests/world/data/lobby_walk.txt).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(worldScenario, TheLobbyWalkReachesTheThirdRoomByKeys) {
    const std::string script = std::string(GD_WORLD_TEST_DATA) + "/lobby_walk.txt";
    // Only key commands move the avatar once it stands in the Lobby.
    std::ifstream in(script);
    std::string line;
    long long last = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream ls(line);
        long long frame = 0;
        std::string cmd;
        ls >> frame >> cmd;
        last = std::max(last, frame);
        if (frame > 8) {
            EXPECT_TRUE(cmd == "down" || cmd == "up") << line;
        }
    }
    fs::path dir = fs::temp_directory_path() / ("gd-world-walk-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::string frames;
    for (long long f = 10; f <= last + 60; f += 5) frames += (frames.empty() ? "" : ",") + std::to_string(f);
    // Under the leak checker the program reports blocks that a system library (sqlite)
    // keeps until exit; the walk is what this test is about.
    std::string cmd = std::string("ASAN_OPTIONS=detect_leaks=0 ") + GD_GAME_BINARY + " --headless --frames " + std::to_string(last + 60) +
                      " --dump-frames " + frames + " --config-dir " + (dir / "cfg").string() + " --script " + script +
                      " --dump " + (dir / "dump.json").string();
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream dump(dir / "dump.json");
    nlohmann::json d = nlohmann::json::parse(dump);
    std::vector<std::string> rooms;
    for (const auto& f : d["frames"])
        if (rooms.empty() || rooms.back() != f["room_name"]) rooms.push_back(f["room_name"]);
    EXPECT_EQ(rooms, (std::vector<std::string>{"room_intro", "room_ruins_save1", "room_ruins_puzzle1",
                                               "room_ruins_puzzle2"}));
    double x = -1, y = -1;
    for (const auto& i : d["frames"].back()["instances"])
        if (i["kind"] == "Player") {
            x = i["x"];
            y = i["y"];
        }
    EXPECT_EQ(x, 140);  // the arrival point of the third door
    EXPECT_EQ(y, 220);
    fs::remove_all(dir);
}

}  // namespace
