#pragma once
// The window backend: an SDL2 window showing the game canvas scaled by whole
// factors, the game's own mixer on the audio callback, keyboard, mouse, touch and
// gamepads, and an optional recording of the input in the scenario script format.
#include <array>
#include <cstdint>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine/backend.h"
#include "platform/engine/script.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct _SDL_GameController;

namespace gd {

class SpriteSheets;
namespace synth {
class Mixer;
}

struct SdlOptions {
    std::string recordPath;  // empty: no recording
    std::string title = "Gloamdeep";
    int scale = 0;           // whole-number window scale; 0: the largest that fits the desktop
    bool audio = true;       // false: never open an audio device
};

class SdlBackend : public Backend {
public:
    // Opens the window; throws std::runtime_error when no window can be opened.
    explicit SdlBackend(SdlOptions opts = {});
    ~SdlBackend() override;
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    bool pollInput(Game& game) override;
    void present(Game& game, const std::vector<DrawCmd>& cmds) override;
    void sound(Game& game, const SoundEvent& e) override;
    void waitFrame() override;
    void setFullscreen(bool on) override;
    bool fullscreen() const override { return fullscreen_; }
    void setClipboard(const std::string& s) override;
    std::string clipboard() const override;
    void openUrl(const std::string& url) override;

    // Draws the sprite atlas and synthesises the sounds; done on first use.
    void prepare(Game& game);
    void openAudio(Game& game);  // sdl_audio.cpp
    // The last presented canvas, at canvas size.
    bool saveScreenshot(const std::string& bmpPath);
    // Whether the sheets hold a picture for the sprite (false before the first frame is drawn).
    bool hasPicture(int sprite) const;
    bool audioOpen() const { return audioDev_ != 0; }
    int windowScale() const { return scale_; }
    const char* rendererName() const;

private:
    struct Glyph {
        SDL_Texture* tex = nullptr;
        int w = 0, h = 0;
        int dx = 0;  // where the rendered box starts from the pen (left overhang)
    };
    struct Xform {  // room or overlay coordinates to canvas pixels
        double ox = 0, oy = 0, kx = 1, ky = 1;
        double cx(double x) const { return ox + x * kx; }
        double cy(double y) const { return oy + y * ky; }
    };
    struct Pad {
        _SDL_GameController* ctl = nullptr;
        int joystickId = -1;
        std::array<double, 4> axes{};
        bool lt = false, rt = false;
    };

    void handleEvent(Game& game, const void* event);
    void record(Game& game, const ScriptCommand& c);
    // A window point in screen-overlay coordinates; false when it lies outside the canvas.
    bool windowToCanvas(int wx, int wy, double& cx, double& cy) const;
    // The canvas size the current room needs: the extent of the enabled views' ports.
    void surfaceSize(Game& game, int& w, int& h) const;
    void ensureCanvas(int w, int h);
    void placeCanvas(int& x, int& y, int& w, int& h) const;
    Xform viewXform(Game& game, int view, int& clipX, int& clipY, int& clipW, int& clipH);
    void drawCmd(Game& game, const DrawCmd& c, const Xform& t);
    void drawSpriteFrame(int sprite, int frame, int srcL, int srcT, int srcW, int srcH, double x, double y,
                         double ox, double oy, double sx, double sy, double angle, Colour col, double alpha);
    void drawText(Game& game, const DrawCmd& c, const Xform& t);
    const Glyph& glyph(Game& game, int font, char32_t cp);
    void fillSpans(const std::vector<std::array<double, 3>>& spans);
    void padAdded(Game& game, int deviceIndex);
    void padRemoved(Game& game, int joystickId);
    int padSlot(int joystickId) const;

    SdlOptions opts_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* canvas_ = nullptr;
    int canvasW_ = 0, canvasH_ = 0;
    // The screen overlay's size when last drawn: mouse and touch points are given in it.
    int overlayW_ = 640, overlayH_ = 480;
    int scale_ = 1;
    bool fullscreen_ = false;
    bool prepared_ = false;
    bool cursorShown_ = true;

    std::unique_ptr<SpriteSheets> sheets_;
    std::vector<SDL_Texture*> pages_;
    std::unordered_map<std::uint64_t, Glyph> glyphs_;

    std::uint32_t audioDev_ = 0;
    int audioChannels_ = 1;
    std::unique_ptr<synth::Mixer> mixer_;

    std::array<Pad, 8> pads_{};
    std::array<long long, 4> fingers_{{-1, -1, -1, -1}};  // touch point -> finger id
    int mouseX_ = -1, mouseY_ = -1;
    // A key or button that went down and up between two frames is held for one frame: its
    // release waits for the next poll, so the game sees a press, then the release.
    std::vector<int> lateKeyUps_;
    std::vector<int> lateButtonUps_;

    std::ofstream record_;
    double nextFrameMs_ = 0;
};

// The window backend as the client program starts it.
// Thrown when there is no display at all, so the program can say so and stop.
struct NoDisplayError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::unique_ptr<Backend> makeSdlBackend(const std::string& recordPath = "");

}  // namespace gd
