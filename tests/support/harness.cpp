#include "tests/support/harness.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "app/game_setup.h"

using namespace gloam;

namespace gd::test {

std::filesystem::path makeTempDir(const std::string& prefix) {
    std::random_device rd;
    for (int tries = 0; tries < 100; ++tries) {
        auto p = std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(rd()));
        if (std::filesystem::create_directory(p)) return p;
    }
    throw std::runtime_error("cannot make a temporary directory");
}

TestGame::TestGame(Options o) {
    if (o.configDir.empty()) {
        configDir_ = makeTempDir("gloamdeep-test");
        ownDir_ = true;
    } else {
        configDir_ = o.configDir;
    }
    GameConfig cfg;
    cfg.configDir = configDir_.string();
    cfg.userDataDir = configDir_.string();
    cfg.android = o.android;
    cfg.seed = o.seed;
    cfg.fixedSeed = true;
    cfg.serverUrl = o.serverUrl;
    cfg.dataDir = o.dataDir;
    game_ = std::make_unique<Game>(cfg, &backend_);
    game_->setFieldCheck(true);
    if (o.setup) gloam::setupGame(*game_);
    if (o.firstRoom >= 0) game_->setFirstRoom(o.firstRoom);
    if (o.start) game_->start();
}

TestGame::~TestGame() {
    // A field written by name that its kind does not declare is a fault wherever it happens.
    for (const std::string& f : game_->undeclaredFields()) ADD_FAILURE() << "undeclared field written: " << f;
    game_.reset();
    if (ownDir_) {
        std::error_code ec;
        std::filesystem::remove_all(configDir_, ec);
    }
}

void TestGame::run(int n) {
    for (int i = 0; i < n; ++i) game_->runFrame();
}

void TestGame::script(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    std::ostringstream shifted;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        long long f;
        if (!(ls >> f)) continue;
        std::string rest;
        std::getline(ls, rest);
        shifted << (game_->frame() + 1 + f) << rest << "\n";
    }
    backend_.addScript(shifted.str());
}

bool TestGame::runUntilRoom(int room, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (game_->roomIndex() == room && !game_->roomChangePending()) return true;
        game_->runFrame();
    }
    return game_->roomIndex() == room;
}

bool TestGame::runUntilRoomSeen(int room, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (game_->roomIndex() == room) return true;
        game_->runFrame();
    }
    return game_->roomIndex() == room;
}

}  // namespace gd::test
