// gloamdeep: the game client. A window by default, or headless and scripted.
#include <CLI/CLI.hpp>

#include <cctype>
#include <cstdio>
#include <iostream>
#include <string>
#include <memory>
#include <set>
#include <sstream>

#include "app/embedded_host.h"
#include "app/game_setup.h"
#include "online/service_dump.h"
#include "platform/engine/game.h"
#include "platform/headless/headless.h"
#include "platform/service/svc.h"
#if __has_include("platform/sdl/sdl_backend.h")
#include "platform/sdl/sdl_backend.h"
// Guards both the choice of window backend and the NoDisplayError handler in main.
#define GD_HAS_SDL 1
#endif

// How long a headless frame waits for the service before it goes on with an error.
constexpr double kServiceWaitSeconds = 5;

namespace {

// A usage error: one line naming the flag, status 2, as for every other wrong option.
int usageError(const std::string& message) {
    std::string line = message;
    // Parser messages can span several lines; flattening them keeps the error on one.
    for (char& c : line)
        if (c == '\n') c = ' ';
    std::cerr << "gloamdeep: " << line << " (see --help)\n";
    return 2;
}

// The service address the client can dial: ws://HOST:PORT or wss://HOST:PORT, nothing else,
// so a mistyped address is refused at start rather than after "Acceder".
bool isServiceUrl(const std::string& url) {
    std::string rest;
    if (url.rfind("ws://", 0) == 0) rest = url.substr(5);
    else if (url.rfind("wss://", 0) == 0) rest = url.substr(6);
    else return false;
    auto colon = rest.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    // The cast matters: isalnum is undefined for a negative char, which a non-ASCII byte can be.
    for (char c : rest.substr(0, colon))
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_') return false;
    std::string port = rest.substr(colon + 1);
    // At most five digits means stol sees 99999 at worst and cannot overflow; the range test then
    // rejects anything above 65535.
    if (port.empty() || port.size() > 5) return false;
    for (char c : port)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    long n = std::stol(port);
    return n >= 1 && n <= 65535;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Gloamdeep"};
    bool headless = false, android = false, demo = false, realtime = false;
    long long frames = 300;
    std::string script, dump, dumpFrames, configDir, dataDir, screen = "640x480", server, record;
    unsigned long long seed = 0;
    app.add_flag("--headless", headless, "Run without a window or audio device");
    app.add_flag("--realtime", realtime, "Headless: pace frames at 30 per second (runs with several game processes)");
    app.add_option("--frames", frames, "Frames to run headless")
        ->check(CLI::Validator(
            [](const std::string& text) {
                // The parser takes an empty string as success and any other text as the error,
                // which reaches usageError through ParseError.
                long long n = -1;
                return CLI::detail::lexical_cast(text, n) && n >= 0 ? std::string()
                                                                     : "wants a whole number, 0 or more, not \"" + text + "\"";
            },
            "NONNEGATIVE"));
    app.add_option("--script", script, "Input script (FRAME COMMAND ARGS per line)");
    app.add_option("--dump", dump, "Write a JSON state dump here");
    app.add_option("--dump-frames", dumpFrames, "Frames to dump, comma separated (default: the last)");
    app.add_option("--seed", seed, "Random seed (default: from the clock)");
    app.add_option("--config-dir", configDir, "Where settings.ini lives");
    app.add_option("--data-dir", dataDir, "Where the embedded server keeps its database");
    app.add_flag("--android", android, "Run the Android paths (touch controls, on-screen keyboard)");
    app.add_option("--screen", screen, "Screen size WxH");
    app.add_option("--server", server, "Service address (ws://host:port); default: the embedded server");
    app.add_option("--record", record, "Record the input of a windowed session as a script");
    app.add_flag("--demo", demo, "Start in the engine's demo room");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // The parser reports --help by throwing as well, with exit code 0; app.exit prints the
        // help text and returns that code.
        if (e.get_exit_code() == 0) return app.exit(e);   // --help
        return usageError(e.what());
    }
    if (!server.empty() && !isServiceUrl(server))
        return usageError("--server: \"" + server + "\" is not ws://HOST:PORT or wss://HOST:PORT");

    gd::GameConfig cfg;
    cfg.configDir = configDir;
    cfg.userDataDir = dataDir;
    cfg.serverUrl = server;
    cfg.android = android;
    cfg.seed = seed;
    // Counting the option tells "--seed 0" from no seed at all. A headless run is fixed either
    // way, with seed 0 by default, so it can be repeated.
    cfg.fixedSeed = app.count("--seed") > 0 || headless;
    // Both numbers must be read: "640x" yields one and is refused, as are zero and negative sizes.
    if (std::sscanf(screen.c_str(), "%dx%d", &cfg.screenW, &cfg.screenH) != 2 || cfg.screenW <= 0 || cfg.screenH <= 0) {
        return usageError("--screen wants WxH, e.g. 640x480");
    }

    // Options that would have no effect in the chosen mode are refused rather than ignored.
    if (!headless && (!script.empty() || !dump.empty())) {
        return usageError("--script and --dump run only with --headless");
    }
    if (headless && !record.empty()) {
        return usageError("--record records a windowed session; it does nothing with --headless");
    }
    // A set, so a frame listed twice is kept once.
    std::set<long long> wanted;
    std::stringstream items(dumpFrames);
    for (std::string item; std::getline(items, item, ',');) {
        size_t used = 0;
        long long f = -1;
        try {
            // stoll stops at the first character it cannot use: "12abc" gives 12 with used at 2,
            // and the comparison with the item's length below catches it. Text with no number, or
            // one too large, throws and leaves used at 0.
            f = std::stoll(item, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        // The empty test is needed because an empty item has length 0, equal to used after a
        // throw; "10,,20" is refused through it.
        if (used != item.size() || item.empty() || f < 1 || f > frames) {
            return usageError("--dump-frames: \"" + item + "\" is not a frame between 1 and " + std::to_string(frames));
        }
        wanted.insert(f);
    }
    // Without a list, the last frame is the one dumped.
    if (wanted.empty()) wanted.insert(frames);

    try {
        // Declared before the game, so it is destroyed after it: the game gets only a raw pointer
        // to the backend.
        std::unique_ptr<gd::Backend> backend;
        gd::HeadlessBackend* hb = nullptr;
        if (headless) {
            auto h = std::make_unique<gd::HeadlessBackend>();
            // A non-owning pointer, kept because ownership moves to backend below while writeDump
            // is needed after the run.
            hb = h.get();
            if (!script.empty()) h->loadScript(script);
            h->setDumpFrames(wanted);
            h->setRealtime(realtime);
            // A frame begins only once this client's requests are answered, and sees what the
            // service delivered before it began, so a run does not depend on the server's speed.
            h->setBeforeFrame([](gd::Game& g) {
                // A timeout is reported and the frame goes ahead, so a silent service slows a run
                // but does not end it.
                if (!gd::service::frameBoundary(g, kServiceWaitSeconds))
                    std::cerr << "gloamdeep: the service did not answer within " << kServiceWaitSeconds
                              << " seconds (frame " << g.frame() + 1 << "); going on\n";
            });
            h->addDumpSection("service", [](gd::Game& g) { return gloam::service_dump(g); });
            backend = std::move(h);
        } else {
#ifdef GD_HAS_SDL
            backend = gd::makeSdlBackend(record);
#else
            std::cerr << "this build has no window backend; use --headless\n";
            return 2;
#endif
        }
        std::unique_ptr<gd::EmbeddedHost> host;   // outlives the game
        // An address given with --server skips the embedded server altogether.
        if (cfg.serverUrl.empty()) {
            try {
                host = std::make_unique<gd::EmbeddedHost>(cfg.userDataDir);
                // Set only after the host has been built, so a failed start leaves the address
                // empty and the game still opens, with the reason printed.
                cfg.serverUrl = host->url();
            } catch (const std::exception& e) {
                std::cerr << "gloamdeep: the embedded server did not start: " << e.what() << "\n";
            }
        }
        gd::Game game(cfg, backend.get());
        // Kinds, rooms and the first room have to be in place before start().
        gloam::setupGame(game, demo);
        game.start();
        if (headless) {
            // Runs at most the requested number of frames; a false from runFrame ends the loop
            // sooner.
            for (long long f = 0; f < frames && game.runFrame(); ++f) {
            }
            // Written while the game is still alive. A failed write gives status 1, so a calling
            // script can notice it.
            if (!dump.empty() && !hb->writeDump(dump)) {
                std::cerr << "cannot write " << dump << "\n";
                return 1;
            }
        } else {
            while (game.runFrame()) {
            }
        }
    }
#ifdef GD_HAS_SDL
    catch (const gd::NoDisplayError& e) {
        // Stands before the general handler, since handlers are tried in order: a missing display
        // gives status 2 and a hint instead of status 1.
        std::cerr << "gloamdeep: " << e.what() << "; run with --headless for no window\n";
        return 2;
    }
#endif
    catch (const std::exception& e) {
        std::cerr << "gloamdeep: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
