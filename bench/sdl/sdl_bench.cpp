// The window backend's frame time: 300 sprites and 300 single-letter texts a frame.
// Usage: bench_sdl [frames] [screenshot.bmp]   (starts Xvfb :97 when there is no DISPLAY)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/engine/game.h"
#include "platform/sdl/sdl_backend.h"
#include "tests/sdl/xvfb_display.h"

namespace {

// Draws a load that depends only on the frame number and the loop index, so frame N asks for the
// same picture on every run.
class BenchScene : public gd::Instance {
public:
    void onCreate() override {
        // Keeps visible sprites of at most 64 by 64 pixels. onDraw takes indices modulo the sizes
        // of both lists, so each needs at least one entry.
        for (const gd::SpriteInfo& s : game().assets().sprites.rows())
            if (s.look != "none" && s.width <= 64 && s.height <= 64) sprites.push_back(s.number);
        for (const gd::FontInfo& f : game().assets().fonts.rows()) fonts.push_back(f.number);
    }
    void onDraw() override {
        long long f = game().frame();
        for (int i = 0; i < 300; ++i) {
            int spr = sprites[static_cast<size_t>(i * 7) % sprites.size()];
            // Sprites slide right two pixels a frame and wrap at 640: i = 20 in frame 10 lands at
            // (120, 100).
            double x = (i * 37 + f * 2) % 640, y = (i * 53) % 480;
            // The integer division moves the animation on every fourth frame. Every fifth sprite
            // is mirrored, and every third turns one degree a frame.
            game().drawSpriteExt(spr, static_cast<double>(f / 4 + i), x, y, i % 5 == 0 ? -1 : 1, 1, i % 3 == 0 ? f % 360 : 0,
                                 gd::makeColour(255, 128 + i % 128, 255), 1);
        }
        for (int i = 0; i < 300; ++i) {
            game().setFont(fonts[static_cast<size_t>(i) % fonts.size()]);
            // The letter steps through the alphabet each frame: i = 30 in frame 0 gives 'E'. The
            // trailing zero ends the string.
            char letter[2] = {static_cast<char>('A' + (i + f) % 26), 0};
            game().drawTextColour((i * 29) % 620, (i * 41 + f) % 470, letter, gd::makeColour(255, 255, i % 256), 1);
        }
    }
    std::vector<int> sprites, fonts;
};

// Sorts its own copy, leaving the caller's samples in order. The index is rounded down: with 300
// samples, p = 0.95 gives 284. v must not be empty.
double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
    // Text that is not a number reads as 0 and so becomes the minimum of 10.
    int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
    std::string shot = argc > 2 ? argv[2] : "";
    gd::test::XDisplay display;
    if (!display.ok()) {
        std::fprintf(stderr, "bench_sdl: %s\n", display.why().c_str());
        return 1;
    }
    // Must be set before the backend is built; a driver the caller has chosen is kept.
    if (!std::getenv("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "gd-bench-sdl";
    std::filesystem::create_directories(dir);
    try {
        gd::SdlOptions o;
        o.scale = 1;
        gd::SdlBackend sdl(o);
        gd::GameConfig cfg;
        cfg.configDir = dir.string();
        cfg.fixedSeed = true;
        cfg.seed = 1;
        // Start-up time covers building the game and preparing the backend, but neither the
        // backend's own construction nor game.start().
        auto t0 = std::chrono::steady_clock::now();
        gd::Game game(cfg, &sdl);
        game.addKind<BenchScene>("BenchScene");
        int room = game.assets().rooms.rows().empty() ? 0 : game.assets().rooms.rows().front().number;
        game.defineRoom(room).place("BenchScene", 0, 0);
        game.setFirstRoom(room);
        sdl.prepare(game);
        double startup = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        game.start();
        std::vector<double> whole, present;
        // Thirty extra rounds make up for the warm-up ones skipped below, so the requested number
        // of frames is still measured.
        for (int i = 0; i < frames + 30; ++i) {
            auto a = std::chrono::steady_clock::now();
            if (!sdl.pollInput(game)) break;
            game.step();
            // Splits the frame: a to b is polling and stepping, b to c is presenting. The whole
            // time runs from a to c.
            auto b = std::chrono::steady_clock::now();
            sdl.present(game, game.drawList());
            auto c = std::chrono::steady_clock::now();
            if (i < 30) continue;  // glyph cache and driver warm-up
            whole.push_back(std::chrono::duration<double, std::milli>(c - a).count());
            present.push_back(std::chrono::duration<double, std::milli>(c - b).count());
        }
        // Taken after the loop, so saving the picture does not count in any sample.
        if (!shot.empty()) sdl.saveScreenshot(shot);
        double mean = 0;
        for (double v : whole) mean += v;
        mean /= static_cast<double>(whole.size());
        std::printf("renderer: %s\n", sdl.rendererName());
        std::printf("start-up (atlas, sounds, fonts): %.1f ms\n", startup);
        std::printf("frames: %zu, draw calls per frame: %zu\n", whole.size(), game.drawList().size());
        std::printf("frame (poll+step+present): mean %.3f ms, p50 %.3f ms, p95 %.3f ms\n", mean, percentile(whole, 0.5),
                    percentile(whole, 0.95));
        std::printf("present alone: p50 %.3f ms, p95 %.3f ms (budget at 30 fps: 33.3 ms)\n", percentile(present, 0.5),
                    percentile(present, 0.95));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_sdl: %s\n", e.what());
        return 1;
    }
    // The game and the backend were destroyed at the end of the try block, before their
    // configuration directory is removed.
    std::filesystem::remove_all(dir);
    return 0;
}
