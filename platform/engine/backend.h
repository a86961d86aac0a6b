#pragma once
// What a backend gives the engine: devices in, pictures and sound out.
#include <string>
#include <vector>

#include "audio.h"
#include "draw.h"

namespace gd {

class Game;

class Backend {
public:
    virtual ~Backend() = default;
    // Feeds this frame's device events into game.input(); false when the user closed the window.
    virtual bool pollInput(Game& game) = 0;
    // The frame's draw calls, after the overlay pass.
    virtual void present(Game& game, const std::vector<DrawCmd>& cmds) = 0;
    virtual void sound(Game& game, const SoundEvent& e) = 0;
    // Waits for the next fixed step (real time on SDL, nothing headless).
    virtual void waitFrame() {}
    virtual void setFullscreen(bool) {}
    virtual bool fullscreen() const { return false; }
    virtual void setClipboard(const std::string& s) { clipboard_ = s; }
    virtual std::string clipboard() const { return clipboard_; }
    virtual void openUrl(const std::string& url) { lastUrl_ = url; }
    const std::string& lastUrl() const { return lastUrl_; }

protected:
    std::string clipboard_, lastUrl_;
};

}  // namespace gd
