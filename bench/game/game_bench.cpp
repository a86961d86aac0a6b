// Headless frames per second of the real game in the Lobby, the avatar walking to and fro:
// the room's instances, the avatar's culling pass and the keep-alive kinds, every frame.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "app/game_setup.h"
#include "platform/engine/game.h"
#include "platform/headless/headless.h"
#include "player/Player.h"

namespace {

constexpr int kLobby = 23;
constexpr int kLeg = 20;  // frames each way; the walk stays clear of the Lobby's doors

void BM_LobbyWalk(benchmark::State& state) {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("gd-bench-game-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        gd::HeadlessBackend backend;
        gd::GameConfig cfg;
        cfg.configDir = cfg.userDataDir = dir.string();
        cfg.fixedSeed = true;
        gd::Game game(cfg, &backend);
        gloam::setupGame(game);
        game.setFirstRoom(kLobby);
        game.start();
        for (const char* k : {"GlobalCont", "KeyCont", "Event"})
            if (game.kind(k) && !game.exists(k)) game.create(k);
        game.runFrame();
        auto* avatar = game.create<gloam::Player>(188, 273);  // the Lobby's arrival point
        avatar->onRoomStart();
        game.global("playable") = 1;
        game.runFrame();
        bool left = true;
        backend.addCommand(game.frame() + 1, "down LEFT");
        for (auto _ : state) {
            if (game.frame() % kLeg == 0) {
                backend.addCommand(game.frame() + 1, left ? "up LEFT" : "up RIGHT");
                backend.addCommand(game.frame() + 1, left ? "down RIGHT" : "down LEFT");
                left = !left;
            }
            game.runFrame();
        }
        if (game.roomIndex() != kLobby) state.SkipWithError("the walk left the Lobby");
        state.counters["instances"] = game.instanceCount();
        state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LobbyWalk)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
