#pragma once
// Runs the real game headless for tests: the registered subsystems, a scripted
// keyboard, a fixed seed and a private settings directory.
#include <filesystem>
#include <memory>
#include <string>

#include "platform/engine/game.h"
#include "platform/headless/headless.h"

namespace gd::test {

struct Options {
    bool android = false;
    bool setup = true;       // register every subsystem (setupGame)
    bool start = true;       // enter the first room at once
    int firstRoom = -1;      // override the first room (number)
    uint64_t seed = 1;
    std::string serverUrl;   // empty: no service unless the test starts one
    std::string configDir;   // empty: a fresh temporary directory
    std::string dataDir;     // empty: the game's own data
};

class TestGame {
public:
    explicit TestGame(Options o = {});
    ~TestGame();

    Game& game() { return *game_; }
    HeadlessBackend& backend() { return backend_; }
    Game* operator->() { return game_.get(); }

    // Runs n frames through the backend (scripted input applies).
    void run(int n = 1);
    // Key helpers acting on the next frame: press is down for one frame.
    void press(const std::string& key) { backend_.addCommand(game_->frame() + 1, "press " + key); }
    void down(const std::string& key) { backend_.addCommand(game_->frame() + 1, "down " + key); }
    void up(const std::string& key) { backend_.addCommand(game_->frame() + 1, "up " + key); }
    void script(const std::string& text);  // frames relative to the next frame (0 = next)
    // Runs until the room is `room` or n frames passed; true when reached.
    bool runUntilRoom(int room, int maxFrames = 600);
    // True once a frame ran in `room`, also one that its set-up leaves at once.
    bool runUntilRoomSeen(int room, int maxFrames = 600);
    const std::filesystem::path& configDir() const { return configDir_; }

private:
    std::filesystem::path configDir_;
    bool ownDir_ = false;
    HeadlessBackend backend_;
    std::unique_ptr<Game> game_;
};

// A unique temporary directory, removed by the caller.
std::filesystem::path makeTempDir(const std::string& prefix);

}  // namespace gd::test
