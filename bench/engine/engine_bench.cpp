// Headless frames per second with 1,000 active instances that each test for walls
// around them every frame, as the avatar and the bullets do.
#include <benchmark/benchmark.h>

#include "platform/engine/game.h"
#include "platform/headless/headless.h"

namespace {

class Wall : public gd::Instance {};

// Paces left and right one pixel a frame and makes two wall queries on each step.
class Walker : public gd::Instance {
public:
    void onStep() override {
        // Tests the place one step ahead. On a hit dx flips before the move, so the walker steps
        // away in that same frame.
        if (placeMeeting(x + dx, y, "Wall")) dx = -dx;
        x += dx;
        if (game().collisionPoint(x, y - 20, "Wall", this)) hits++;
    }
    double dx = 1;
    int hits = 0;
};

void BM_HeadlessFrame1000(benchmark::State& state) {
    gd::HeadlessBackend backend;
    gd::GameConfig cfg;
    cfg.configDir = "/tmp/gd-bench";
    cfg.fixedSeed = true;
    gd::Game game(cfg, &backend);
    game.addKind<Wall>("Wall").still();  // walls never move: the grid finds them
    game.addKind<Walker>("Walker");
    gd::RoomDef& room = game.defineRoom(23);
    room.width = 4000;
    room.height = 4000;
    room.views[0].enabled = true;
    game.setFirstRoom(23);
    game.start();
    // A negative number means the sprite was not found. The first row then stands in, so the
    // sprite table must not be empty.
    int box = game.spriteNumber("sprSolid");
    if (box < 0) box = game.assets().sprites.rows().front().number;
    int figure = -1;
    for (const auto& s : game.assets().sprites.rows())
        if (s.look == "figure") {
            figure = s.number;
            break;
        }
    // A 10 by 10 grid, 400 pixels apart: wall 37 stands at (2800, 1200).
    for (int i = 0; i < 100; ++i) {
        gd::Instance* w = game.create("Wall", (i % 10) * 400, (i / 10) * 400);
        w->sprite_index = box;
        w->image_xscale = w->image_yscale = 20;
    }
    // The strides scatter the walkers identically on every run: walker 100 starts at (3720, 1440).
    for (int i = 0; i < static_cast<int>(state.range(0)); ++i) {
        gd::Instance* p = game.create("Walker", 20 + (i * 37) % 3900, 40 + (i * 53) % 3900);
        p->sprite_index = figure;
    }
    // Only whole frames are timed; all the setup above stays outside the loop.
    for (auto _ : state) game.runFrame();
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HeadlessFrame1000)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
