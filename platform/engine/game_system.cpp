// Input in room coordinates, the system calls that go through the backend, the debug
// log, and the game's one random generator.
#include "game.h"

#include <cstdlib>
#include <iostream>

namespace gd {

// ---- input and system ------------------------------------------------------------------------

double Game::mouseRoomX() const {
    const View& v = rooms_.view(0);
    // Without a usable view the overlay position is returned unchanged; the width test also keeps
    // the division below from dividing by zero.
    if (!v.enabled || v.portW <= 0) return input_.mouseX;
    // With view x 100, view width 640 and a port 1280 wide at 0, a mouse at 640 gives 100 + 640 *
    // 640 / 1280 = 420.
    return v.x + (input_.mouseX - v.portX) * v.w / v.portW;
}

double Game::mouseRoomY() const {
    const View& v = rooms_.view(0);
    if (!v.enabled || v.portH <= 0) return input_.mouseY;
    return v.y + (input_.mouseY - v.portY) * v.h / v.portH;
}

void Game::setFullscreen(bool on) {
    // With no backend the wish is only stored, so fullscreen() still reads back what was set.
    if (backend_) backend_->setFullscreen(on);
    else fullscreen_ = on;
}
bool Game::fullscreen() const { return backend_ ? backend_->fullscreen() : fullscreen_; }
void Game::setClipboard(const std::string& s) {
    if (backend_) backend_->setClipboard(s);
    else clipboard_ = s;
}
std::string Game::clipboard() const { return backend_ ? backend_->clipboard() : clipboard_; }
std::string Game::osName() const {
    // The android setting wins over a configured name, and the platform built for comes last.
    if (cfg_.android) return "android";
    if (!cfg_.os.empty()) return cfg_.os;
#if defined(_WIN32)
    return "windows";
#elif defined(__APPLE__)
    return "macos";
#else
    return "linux";
#endif
}

void Game::openUrl(const std::string& url) {
    if (backend_) backend_->openUrl(url);
    debug("open link " + url);
}

void Game::debug(const std::string& message) {
    // Trims in blocks: at 1001 entries the oldest 500 go, and the new message makes 502.
    if (debugLog_.size() > 1000) debugLog_.erase(debugLog_.begin(), debugLog_.begin() + 500);
    debugLog_.push_back(message);
    if (std::getenv("GLOAMDEEP_DEBUG")) std::cerr << "[gloamdeep] " << message << "\n";
}

// ---- random ------------------------------------------------------------------------------------

double Game::random(double a, double b) {
    std::uniform_real_distribution<double> d(0.0, 1.0);
    // Works with the bounds in either order: a = 10, b = 4 and a draw of 0.5 give 7.
    return a + (b - a) * d(rng_);
}

int Game::irandom(int a, int b) {
    // The distribution requires a <= b. Both ends can come up.
    if (b < a) std::swap(a, b);
    std::uniform_int_distribution<int> d(a, b);
    return d(rng_);
}

// The same seed repeats the same sequence of calls' results.
void Game::randomize(uint64_t seed) { rng_.seed(seed); }

}  // namespace gd
