// The SDL backend's life: the window and renderer, the atlas at start-up, the canvas's place
// in the window, and the system calls. Input, rendering and audio have files of their own.
#include "sdl_backend.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "platform/engine/game.h"
#include "sprite_sheets.h"
#include "synth.h"

namespace gd {

namespace {

// Kept as a fraction, so that rounding a frame to whole milliseconds does not add up over time.
constexpr double kFrameMs = 1000.0 / Game::kFps;

}  // namespace

SdlBackend::SdlBackend(SdlOptions opts) : opts_(std::move(opts)) {
    // A recording that cannot be written is refused before anything opens.
    if (!opts_.recordPath.empty()) {
        record_.open(opts_.recordPath, std::ios::out | std::ios::trunc);
        if (!record_) throw std::runtime_error("cannot write the recording " + opts_.recordPath);
        record_ << "# recorded input: FRAME COMMAND ARGS\n";
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");  // nearest neighbour: crisp pixels
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        throw NoDisplayError(std::string("no display to open a window on (") + SDL_GetError() + ")");
    // With no display SDL falls back to drivers that show nothing; only run on one when asked to.
    const char* driver = SDL_GetCurrentVideoDriver();
    std::string chosen = driver ? driver : "";
    // Setting SDL_VIDEODRIVER counts as asking, so a run without a screen can still choose the
    // dummy driver.
    if ((chosen == "offscreen" || chosen == "dummy" || chosen == "evdev") && !std::getenv("SDL_VIDEODRIVER")) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw NoDisplayError("no display to open a window on (only the " + chosen + " video driver)");
    }
    // Missing controller support is only logged; the game can be played without it.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) SDL_Log("no game controllers: %s", SDL_GetError());
    canvasW_ = 640;
    canvasH_ = 480;
    scale_ = opts_.scale;
    if (scale_ <= 0) {
        SDL_Rect r{0, 0, 640, 480};
        if (SDL_GetDisplayUsableBounds(0, &r) != 0) r = SDL_Rect{0, 0, 640, 480};
        // The tighter side decides, with 40 pixels of height held back. A usable area of 1920 by
        // 1040 gives 3 across and 1000 / 480 = 2 down, so the scale is 2; a small desktop still
        // gets 1.
        scale_ = std::max(1, std::min(r.w / canvasW_, (r.h - 40) / canvasH_));
    }
    window_ = SDL_CreateWindow(opts_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, canvasW_ * scale_,
                               canvasH_ * scale_, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        // The destructor does not run when a constructor throws, so the subsystems are quit here.
        // The error text is copied first, as later SDL calls may replace it.
        std::string err = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
        throw std::runtime_error("cannot open the window: " + err);
    }
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    // The software renderer is the fallback. Both attempts ask for target textures, because the
    // canvas is one.
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    if (!renderer_) {
        std::string err = SDL_GetError();
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
        throw std::runtime_error("cannot create a renderer: " + err);
    }
    ensureCanvas(canvasW_, canvasH_);
    SDL_StartTextInput();
}

// The audio device is closed first: its callback uses the mixer, which is freed only after this
// body. Textures go before the renderer that owns them, and the renderer before its window.
SdlBackend::~SdlBackend() {
    if (audioDev_) {
        SDL_CloseAudioDevice(audioDev_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    for (Pad& p : pads_)
        if (p.ctl) SDL_GameControllerClose(p.ctl);
    for (auto& [key, g] : glyphs_)
        if (g.tex) SDL_DestroyTexture(g.tex);
    for (SDL_Texture* t : pages_) SDL_DestroyTexture(t);
    if (canvas_) SDL_DestroyTexture(canvas_);
    SDL_StopTextInput();
    SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
}

std::unique_ptr<Backend> makeSdlBackend(const std::string& recordPath) {
    SdlOptions o;
    o.recordPath = recordPath;
    return std::make_unique<SdlBackend>(std::move(o));
}

// ---- start-up: the atlas, then the sound device ---------------------------------------------------------------

void SdlBackend::prepare(Game& game) {
    if (prepared_) return;
    // Set at the start, so the loading is tried once only, even if a step fails.
    prepared_ = true;
    int w, h;
    // The constructor opened a 640 by 480 canvas without knowing the game; now the enabled views
    // tell the real size. A fullscreen window keeps its own size.
    surfaceSize(game, w, h);
    if (w != canvasW_ || h != canvasH_) {
        ensureCanvas(w, h);
        if (!fullscreen_) SDL_SetWindowSize(window_, canvasW_ * scale_, canvasH_ * scale_);
    }
    // The pictures are the sheets the art tool wrote beside the tables (tools/art).
    sheets_ = std::make_unique<SpriteSheets>();
    try {
        // Missing or broken sheets are not fatal: the log says so and the game goes on without
        // those pictures.
        sheets_->load(game.assets().dataDir() + "/art/sheets");
    } catch (const std::exception& e) {
        SDL_Log("no sprite pictures: %s", e.what());
    }
    for (SDL_Surface* pg : sheets_->pages()) {
        SDL_Texture* t = SDL_CreateTextureFromSurface(renderer_, pg);
        if (!t) SDL_Log("cannot create a sheet texture: %s", SDL_GetError());
        if (t) {
            SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(t, SDL_ScaleModeNearest);
        }
        // A texture that failed is stored as null, so that the positions in pages_ still match the
        // sheet numbers.
        pages_.push_back(t);
    }
    sheets_->releasePages();  // on the GPU now

    openAudio(game);
}

// ---- the canvas and where it sits in the window ---------------------------------------------------

void SdlBackend::ensureCanvas(int w, int h) {
    w = std::max(1, w);
    h = std::max(1, h);
    // The texture is tested as well as the size: the constructor sets 640 by 480 before its first
    // call, when the sizes already match but no canvas exists.
    if (canvas_ && w == canvasW_ && h == canvasH_) return;
    if (canvas_) SDL_DestroyTexture(canvas_);
    canvas_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!canvas_) throw std::runtime_error(std::string("cannot create the canvas: ") + SDL_GetError());
    SDL_SetTextureScaleMode(canvas_, SDL_ScaleModeNearest);
    // The sizes are recorded only once the new texture exists. Its pixels do not carry over from
    // the old canvas.
    canvasW_ = w;
    canvasH_ = h;
}

void SdlBackend::placeCanvas(int& x, int& y, int& w, int& h) const {
    int ow = canvasW_, oh = canvasH_;
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    // An output of 1500 by 1000 fits a 640 by 480 canvas twice, giving 1280 by 960 at (110, 20).
    // An output smaller than the canvas still uses factor 1; the offsets turn negative and the
    // edges are cut off evenly.
    int s = std::max(1, std::min(ow / canvasW_, oh / canvasH_));  // whole factors only
    w = canvasW_ * s;
    h = canvasH_ * s;
    x = (ow - w) / 2;
    y = (oh - h) / 2;
}

bool SdlBackend::windowToCanvas(int wx, int wy, double& cx, double& cy) const {
    int ww = 1, wh = 1, ow = 1, oh = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    // Window points and output pixels differ on high-density displays. With a 640-wide window on a
    // 1280-wide output, point 100 is pixel 200; the canvas is drawn at factor 2 there, so it maps
    // back to canvas column 100.
    double px = wx * (ww > 0 ? double(ow) / ww : 1.0), py = wy * (wh > 0 ? double(oh) / wh : 1.0);
    int x, y, w, h;
    placeCanvas(x, y, w, h);
    cx = (px - x) * canvasW_ / w;
    cy = (py - y) * canvasH_ / h;
    // Tested before the change to overlay units, as the limits are in canvas pixels. The
    // coordinates are written even when the point is outside.
    const bool inside = cx >= 0 && cy >= 0 && cx < canvasW_ && cy < canvasH_;
    // The game takes points in the screen overlay, which may be smaller than the canvas.
    cx *= double(overlayW_) / canvasW_;
    cy *= double(overlayH_) / canvasH_;
    return inside;
}

// Takes the furthest right and bottom edges over views 0 and 1. Two 320-wide ports at x 0 and 320
// give a width of 640. With no enabled view of any size, the overlay's size is used.
void SdlBackend::surfaceSize(Game& game, int& w, int& h) const {
    w = h = 0;
    for (int i = 0; i < 2; ++i) {
        const View& v = game.view(i);
        if (!v.enabled) continue;
        w = std::max(w, v.portX + v.portW);
        h = std::max(h, v.portY + v.portH);
    }
    if (w <= 0 || h <= 0) {
        w = game.overlayWidth();
        h = game.overlayHeight();
    }
}

// ---- system ---------------------------------------------------------------------------------------------

void SdlBackend::waitFrame() {
    double now = static_cast<double>(SDL_GetTicks64());
    // After a stall of more than five frames the schedule restarts from now, so the game does not
    // rush through the missed frames. A smaller delay is caught up by shorter waits.
    if (nextFrameMs_ <= 0 || now - nextFrameMs_ > 5 * kFrameMs) nextFrameMs_ = now;  // start, or far behind
    // Steps from the last due time, not from now, so the time spent drawing is absorbed. The
    // fraction cut off by the delay below stays in the due time.
    nextFrameMs_ += kFrameMs;
    if (nextFrameMs_ > now) SDL_Delay(static_cast<Uint32>(nextFrameMs_ - now));
}

void SdlBackend::setFullscreen(bool on) {
    // The flag follows only a successful switch, so fullscreen() keeps telling the window's real
    // mode after a failure.
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) fullscreen_ = on;
}

void SdlBackend::setClipboard(const std::string& s) {
    // The private copy lets clipboard() return the game's own text when the system clipboard holds
    // none.
    clipboard_ = s;
    SDL_SetClipboardText(s.c_str());
}

std::string SdlBackend::clipboard() const {
    if (!SDL_HasClipboardText()) return clipboard_;
    char* t = SDL_GetClipboardText();
    std::string s = t ? t : "";
    // SDL allocates the returned text, so it is copied and then released with SDL's own function.
    SDL_free(t);
    return s;
}

void SdlBackend::openUrl(const std::string& url) {
    // Remembered before the checks, so a refused link is recorded too.
    lastUrl_ = url;
    // Only web links leave the game: a link from the network must not open local files or programs.
    bool web = url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
    // The scheme must match at position 0 and in lower case. A link with blanks, line breaks or
    // quotes is not opened.
    if (!web || url.find_first_of(" \t\r\n\"'`") != std::string::npos) return;
    SDL_OpenURL(url.c_str());
}

bool SdlBackend::saveScreenshot(const std::string& bmpPath) {
    if (!canvas_) return false;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, canvasW_, canvasH_, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return false;
    // Pixels are read from the current render target, so the canvas is made the target for the
    // read and the window is restored afterwards, whether the read worked or not.
    SDL_SetRenderTarget(renderer_, canvas_);
    int rc = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch);
    SDL_SetRenderTarget(renderer_, nullptr);
    // The file is written only if the read succeeded; the surface is freed on both outcomes.
    bool ok = rc == 0 && SDL_SaveBMP(s, bmpPath.c_str()) == 0;
    SDL_FreeSurface(s);
    return ok;
}

}  // namespace gd
