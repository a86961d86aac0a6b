// A room of each area group in a real window, saved as a screenshot (GD_AREA_SHOTS names the
// folder), with two checks over each frame's draw log: every text the screen overlay draws
// lies inside the overlay, and every sprite drawn has a picture in the committed sheets.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/game_setup.h"
#include "platform/engine/game.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/sprite_sheets.h"
#include "tests/sdl/draw_faults.h"
#include "tests/sdl/xvfb_display.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define GD_LSAN 1
#endif

namespace {

struct SystemLibrariesMayLeak {
#ifdef GD_LSAN
    SystemLibrariesMayLeak() { __lsan_disable(); }
    ~SystemLibrariesMayLeak() { __lsan_enable(); }
#endif
};

TEST(SdlAreaRooms, ARoomOfEachAreaGroupShowsItsTilesAndEveryPicture) {
    [[maybe_unused]] SystemLibrariesMayLeak lsan;
    gd::test::XDisplay display;
    if (!display.ok()) GTEST_SKIP() << "no X server for the window test: " << display.why();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const char* env = std::getenv("GD_AREA_SHOTS");
    const std::filesystem::path dir =
        env ? std::filesystem::path(env) : std::filesystem::temp_directory_path() / "gd_area_shots";
    std::filesystem::create_directories(dir);
    gd::GameConfig cfg;
    cfg.configDir = dir.string();
    cfg.fixedSeed = true;
    std::unique_ptr<gd::SdlBackend> sdl;
    try {
        gd::SdlOptions o;
        o.scale = 1;
        sdl = std::make_unique<gd::SdlBackend>(o);
    } catch (const std::exception& e) {
        GTEST_SKIP() << "the window cannot open here: " << e.what();
    }
    gd::SpriteSheets sheets;
    sheets.load(gd::defaultDataDir() + "/art/sheets");
    gd::Game game(cfg, sdl.get());
    gloam::setupGame(game);

    // The first room of each group, by its number.
    std::ifstream in(gd::defaultDataDir() + "/world/area_groups.json");
    const auto groups = nlohmann::json::parse(in);
    std::vector<std::pair<std::string, int>> rooms;
    for (const auto& g : groups) {
        const std::string numbers = g.at("numbers").get<std::string>();
        size_t digits = 0;
        while (digits < numbers.size() && std::isdigit(static_cast<unsigned char>(numbers[digits]))) ++digits;
        ASSERT_GT(digits, 0u) << numbers;
        rooms.emplace_back(g.at("group").get<std::string>(), std::stoi(numbers.substr(0, digits)));
    }
    ASSERT_GE(rooms.size(), 14u);
    game.setFirstRoom(rooms.front().second);
    game.start();
    for (const auto& [group, room] : rooms) {
        game.gotoRoom(room);
        for (int f = 0; f < 10; ++f) ASSERT_TRUE(game.runFrame()) << group;
        EXPECT_EQ(game.roomIndex(), room) << group;
        for (const std::string& fault : gd::test::drawFaults(game, sheets)) ADD_FAILURE() << group << ": " << fault;
        std::string name = group;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        ASSERT_TRUE(sdl->saveScreenshot((dir / (name + ".bmp")).string()));
    }
}

}  // namespace
