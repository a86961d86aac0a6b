// Headless frames per second in the battle room with 500 live bullets, turning and moving,
// each testing for the heart every frame, while the heart moves inside the box.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>

#include "app/game_setup.h"
#include "battle/battle.h"
#include "platform/engine/game.h"
#include "platform/headless/headless.h"

namespace {

void BM_BattleRoom(benchmark::State& state) {
    const int bullets = static_cast<int>(state.range(0));
    gd::HeadlessBackend backend;
    gd::GameConfig cfg;
    cfg.configDir = (std::filesystem::temp_directory_path() / "gd-bench-battle").string();
    cfg.fixedSeed = true;
    cfg.seed = 1;
    gd::Game game(cfg, &backend);
    gloam::setupGame(game, false);
    game.setFirstRoom(23);
    game.start();
    for (const char* k : {"GlobalCont", "KeyCont", "Event"})
        if (!game.exists(k)) game.create(k);
    game.runFrame();
    gloam::battle_request(game, nullptr, {game.kind("Dummy")->number});
    const int combat = game.roomNumber("room_combat");
    for (int f = 0; f < 200 && game.roomIndex() != combat; ++f) game.runFrame();
    if (game.roomIndex() != combat) {
        state.SkipWithError("the battle room was not reached");
        return;
    }
    gd::Instance* heart = game.first("PlayerHeart");
    if (!heart) heart = game.create("Enemy", 320, 320);  // something to aim at in a build without a heart
    heart->set("active", 1);
    const int knife = game.spriteNumber("sprYorrelKnife");
    std::vector<gd::Instance*> live;
    for (int i = 0; i < bullets; ++i) {
        gd::Instance* b = game.create("enemyBullet", 40 + (i * 37) % 560, 20 + (i * 53) % 440);
        b->sprite_index = knife;
        b->hspeed = std::cos(i * 0.7) * 2;
        b->vspeed = std::sin(i * 0.7) * 2;
        b->set("spin", 3);
        b->set("dmg", 0);  // no damage: the heart would die and freeze the battle
        live.push_back(b);
    }
    long long frame = 0;
    for (auto _ : state) {
        heart->x = 320 + std::cos(frame * 0.05) * 60;
        heart->y = 320 + std::sin(frame * 0.05) * 40;
        if ((++frame & 63) == 0)
            for (gd::Instance* b : live) {  // back into the room, so they keep meeting the heart
                if (b->x < 0 || b->x > 640) b->hspeed = -b->hspeed;
                if (b->y < 0 || b->y > 480) b->vspeed = -b->vspeed;
            }
        game.runFrame();
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["bullets"] = static_cast<double>(game.count("EnemyAttack"));
}
BENCHMARK(BM_BattleRoom)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
