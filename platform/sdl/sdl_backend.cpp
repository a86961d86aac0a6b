#include "sdl_backend.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "platform/engine/fonts.h"
#include "platform/engine/game.h"
#include "platform/engine/input.h"
#include "sprite_art.h"
#include "synth.h"

namespace gd {

namespace {

constexpr double kFrameMs = 1000.0 / Game::kFps;
constexpr int kTriggerDown = 16384, kTriggerUp = 8192;  // hysteresis for triggers read as buttons
constexpr double kPi = 3.14159265358979323846;

// SDL key codes to the game's virtual key codes.
struct KeyMap {
    SDL_Keycode sdl;
    int key;
};
constexpr KeyMap kKeys[] = {
    {SDLK_UP, vk::Up},           {SDLK_DOWN, vk::Down},         {SDLK_LEFT, vk::Left},
    {SDLK_RIGHT, vk::Right},     {SDLK_RETURN, vk::Enter},      {SDLK_KP_ENTER, vk::Enter},
    {SDLK_LSHIFT, vk::Shift},    {SDLK_RSHIFT, vk::Shift},      {SDLK_LCTRL, vk::Ctrl},
    {SDLK_RCTRL, vk::Ctrl},      {SDLK_LALT, vk::Alt},          {SDLK_RALT, vk::Alt},
    {SDLK_ESCAPE, vk::Escape},   {SDLK_BACKSPACE, vk::Backspace}, {SDLK_TAB, vk::Tab},
    {SDLK_SPACE, vk::Space},     {SDLK_PAGEUP, vk::PageUp},     {SDLK_PAGEDOWN, vk::PageDown},
    {SDLK_END, vk::End},         {SDLK_HOME, vk::Home},         {SDLK_DELETE, vk::Delete},
};

int virtualKey(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return 'A' + (k - SDLK_a);
    if (k >= SDLK_0 && k <= SDLK_9) return '0' + (k - SDLK_0);
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return '1' + (k - SDLK_KP_1);
    if (k == SDLK_KP_0) return '0';
    if (k >= SDLK_F1 && k <= SDLK_F12) return vk::F(1 + (k - SDLK_F1));
    for (const KeyMap& m : kKeys)
        if (m.sdl == k) return m.key;
    return -1;
}

// Game-controller buttons to the game's pad buttons (triggers are axes in SDL).
struct PadMap {
    int sdl;
    PadButton button;
};
constexpr PadMap kPadButtons[] = {
    {SDL_CONTROLLER_BUTTON_A, PadButton::A},
    {SDL_CONTROLLER_BUTTON_B, PadButton::B},
    {SDL_CONTROLLER_BUTTON_X, PadButton::X},
    {SDL_CONTROLLER_BUTTON_Y, PadButton::Y},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, PadButton::LB},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, PadButton::RB},
    {SDL_CONTROLLER_BUTTON_BACK, PadButton::Back},
    {SDL_CONTROLLER_BUTTON_START, PadButton::Start},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, PadButton::LStick},
    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, PadButton::RStick},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, PadButton::DUp},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, PadButton::DDown},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PadButton::DLeft},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PadButton::DRight},
};

int padButton(int sdlButton) {
    for (const PadMap& m : kPadButtons)
        if (m.sdl == sdlButton) return static_cast<int>(m.button);
    return -1;
}

// The scenario script names every key it can replay; others are not recorded.
bool recordable(int key) { return keyFromName(keyName(key)) == key; }

ScriptCommand keyCommand(bool down, int key) {
    ScriptCommand c;
    c.op = down ? ScriptCommand::Down : ScriptCommand::Up;
    c.key = key;
    return c;
}

ScriptCommand pointCommand(ScriptCommand::Op op, int index, double x, double y) {
    ScriptCommand c;
    c.op = op;
    c.index = index;
    c.x = x;
    c.y = y;
    return c;
}

// PadButton: what is the button, value 1 down; PadAxis: what is the axis, value its value.
ScriptCommand padCommand(ScriptCommand::Op op, int slot, int what, double value) {
    ScriptCommand c;
    c.op = op;
    c.index = slot;
    c.axis = what;
    c.down = value != 0;
    c.x = value;
    return c;
}

SDL_Color toSdl(Colour c, double alpha) {
    return SDL_Color{static_cast<Uint8>(c & 255), static_cast<Uint8>((c >> 8) & 255), static_cast<Uint8>((c >> 16) & 255),
                     static_cast<Uint8>(std::clamp(alpha, 0.0, 1.0) * 255 + 0.5)};
}

void audioCallback(void* user, Uint8* stream, int len) {
    auto* mixer = static_cast<synth::Mixer*>(user);
    std::fill(stream, stream + len, Uint8{0});
    auto* out = reinterpret_cast<float*>(stream);
    int channels = mixer->channels;
    int frames = len / static_cast<int>(sizeof(float)) / std::max(1, channels);
    mixer->mix(out, frames, channels);
}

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
    if ((chosen == "offscreen" || chosen == "dummy" || chosen == "evdev") && !std::getenv("SDL_VIDEODRIVER")) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw NoDisplayError("no display to open a window on (only the " + chosen + " video driver)");
    }
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) SDL_Log("no game controllers: %s", SDL_GetError());
    canvasW_ = 640;
    canvasH_ = 480;
    scale_ = opts_.scale;
    if (scale_ <= 0) {
        SDL_Rect r{0, 0, 640, 480};
        if (SDL_GetDisplayUsableBounds(0, &r) != 0) r = SDL_Rect{0, 0, 640, 480};
        scale_ = std::max(1, std::min(r.w / canvasW_, (r.h - 40) / canvasH_));
    }
    window_ = SDL_CreateWindow(opts_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, canvasW_ * scale_,
                               canvasH_ * scale_, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        std::string err = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
        throw std::runtime_error("cannot open the window: " + err);
    }
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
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

// ---- start-up: atlas and sounds ---------------------------------------------------------------

void SdlBackend::prepare(Game& game) {
    if (prepared_) return;
    prepared_ = true;
    if (game.overlayWidth() != canvasW_ || game.overlayHeight() != canvasH_) {
        ensureCanvas(game.overlayWidth(), game.overlayHeight());
        if (!fullscreen_) SDL_SetWindowSize(window_, canvasW_ * scale_, canvasH_ * scale_);
    }
    atlas_ = std::make_unique<art::Atlas>(art::buildAtlas(game.assets().sprites));
    for (const art::Image& pg : atlas_->pages) {
        SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, pg.w, pg.h);
        if (!t) {
            SDL_Log("cannot create an atlas page: %s", SDL_GetError());
            pages_.push_back(nullptr);
            continue;
        }
        SDL_UpdateTexture(t, nullptr, pg.px.data(), pg.w * 4);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(t, SDL_ScaleModeNearest);
        pages_.push_back(t);
    }
    for (art::Image& pg : atlas_->pages) pg.px = {};  // on the GPU now

    mixer_ = std::make_unique<synth::Mixer>();
    if (!opts_.audio || SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;  // no device: silently no sound
    SDL_AudioSpec want{}, have{};
    want.freq = 44100;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = audioCallback;
    want.userdata = mixer_.get();
    audioDev_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                                    SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (!audioDev_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    mixer_->channels = std::max<int>(1, have.channels);
    mixer_->load(game.assets().sounds, have.freq > 0 ? have.freq : 44100);
    SDL_PauseAudioDevice(audioDev_, 0);
}

// ---- sound ------------------------------------------------------------------------------------------

void SdlBackend::sound(Game& game, const SoundEvent& e) {
    prepare(game);
    if (!audioDev_) return;
    SDL_LockAudioDevice(audioDev_);
    mixer_->apply(e);
    SDL_UnlockAudioDevice(audioDev_);
}

// ---- input ------------------------------------------------------------------------------------------

void SdlBackend::record(Game& game, const ScriptCommand& c) {
    if (!record_.is_open()) return;
    // The headless runner applies a line before the frame it names runs, so the
    // frame about to run is the one to write.
    record_ << (game.frame() + 1) << ' ' << encodeCommand(c) << '\n';
}

bool SdlBackend::pollInput(Game& game) {
    prepare(game);
    bool open = true;
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        if (ev.type == SDL_QUIT || (ev.type == SDL_WINDOWEVENT && ev.window.event == SDL_WINDOWEVENT_CLOSE)) open = false;
        else handleEvent(game, &ev);
    }
    if (record_.is_open()) record_.flush();
    return open;
}

void SdlBackend::handleEvent(Game& game, const void* evp) {
    const SDL_Event& ev = *static_cast<const SDL_Event*>(evp);
    Input& in = game.input();
    switch (ev.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        int k = virtualKey(ev.key.keysym.sym);
        if (k < 0) break;
        bool down = ev.type == SDL_KEYDOWN;
        if (down && k == vk::Backspace) in.backspace();  // held backspace keeps deleting
        if (ev.key.repeat && k != vk::Backspace) break;
        if (down) in.keyDown(k);
        else in.keyUp(k);
        if (recordable(k)) record(game, keyCommand(down, k));
        break;
    }
    case SDL_TEXTINPUT:
        in.typeText(ev.text.text);
        {
            ScriptCommand c;
            c.op = ScriptCommand::Type;
            c.text = ev.text.text;
            record(game, c);
        }
        break;
    case SDL_MOUSEMOTION: {
        double cx, cy;
        windowToCanvas(ev.motion.x, ev.motion.y, cx, cy);
        int x = static_cast<int>(std::floor(cx)), y = static_cast<int>(std::floor(cy));
        if (x == mouseX_ && y == mouseY_) break;
        mouseX_ = x;
        mouseY_ = y;
        in.mouseMove(x, y);
        record(game, pointCommand(ScriptCommand::Mouse, -1, x, y));
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        int b = ev.button.button == SDL_BUTTON_LEFT ? 0 : ev.button.button == SDL_BUTTON_RIGHT ? 1
                : ev.button.button == SDL_BUTTON_MIDDLE ? 2 : -1;
        if (b < 0) break;
        double cx, cy;
        windowToCanvas(ev.button.x, ev.button.y, cx, cy);
        mouseX_ = static_cast<int>(std::floor(cx));
        mouseY_ = static_cast<int>(std::floor(cy));
        bool down = ev.type == SDL_MOUSEBUTTONDOWN;
        in.mouseMove(mouseX_, mouseY_);
        in.mouseButton(b, down);
        ScriptCommand c = pointCommand(ScriptCommand::Mouse, b, mouseX_, mouseY_);
        c.down = down;
        record(game, c);
        break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        long long id = static_cast<long long>(ev.tfinger.fingerId);
        int slot = -1;
        for (int i = 0; i < kTouchPoints; ++i)
            if (fingers_[i] == id) slot = i;
        if (ev.type == SDL_FINGERUP) {
            if (slot < 0) break;
            fingers_[slot] = -1;
            in.untouch(slot);
            record(game, pointCommand(ScriptCommand::Untouch, slot, 0, 0));
            break;
        }
        if (slot < 0) {
            if (ev.type != SDL_FINGERDOWN) break;
            for (int i = 0; i < kTouchPoints && slot < 0; ++i)
                if (fingers_[i] < 0) slot = i;
            if (slot < 0) break;  // more fingers than touch points
            fingers_[slot] = id;
        }
        int ww = 1, wh = 1;
        SDL_GetWindowSize(window_, &ww, &wh);
        double cx, cy;
        windowToCanvas(static_cast<int>(ev.tfinger.x * ww), static_cast<int>(ev.tfinger.y * wh), cx, cy);
        int x = static_cast<int>(std::floor(cx)), y = static_cast<int>(std::floor(cy));
        in.touch(slot, x, y);
        record(game, pointCommand(ScriptCommand::Touch, slot, x, y));
        break;
    }
    case SDL_CONTROLLERDEVICEADDED:
        padAdded(game, ev.cdevice.which);
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        padRemoved(game, ev.cdevice.which);
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        int slot = padSlot(ev.cbutton.which), b = padButton(ev.cbutton.button);
        if (slot < 0 || b < 0) break;
        bool down = ev.type == SDL_CONTROLLERBUTTONDOWN;
        in.padButton(slot, static_cast<PadButton>(b), down);
        record(game, padCommand(ScriptCommand::PadButton, slot, b, down ? 1 : 0));
        break;
    }
    case SDL_CONTROLLERAXISMOTION: {
        int slot = padSlot(ev.caxis.which);
        if (slot < 0) break;
        Pad& p = pads_[slot];
        int axis = ev.caxis.axis;
        if (axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) {
            bool& held = axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT ? p.lt : p.rt;
            bool now = held ? ev.caxis.value > kTriggerUp : ev.caxis.value > kTriggerDown;
            if (now == held) break;
            held = now;
            int b = static_cast<int>(axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT ? PadButton::LT : PadButton::RT);
            in.padButton(slot, static_cast<PadButton>(b), now);
            record(game, padCommand(ScriptCommand::PadButton, slot, b, now ? 1 : 0));
            break;
        }
        if (axis < 0 || axis > 3) break;
        // four decimals: what is recorded is exactly what the game saw
        double v = std::round(std::clamp(ev.caxis.value / 32767.0, -1.0, 1.0) * 10000) / 10000;
        if (v == p.axes[axis]) break;
        p.axes[axis] = v;
        in.padAxis(slot, axis, v);
        record(game, padCommand(ScriptCommand::PadAxis, slot, axis, v));
        break;
    }
    case SDL_WINDOWEVENT:
        break;
    default:
        break;
    }
}

int SdlBackend::padSlot(int joystickId) const {
    for (int i = 0; i < kPadSlots; ++i)
        if (pads_[i].ctl && pads_[i].joystickId == joystickId) return i;
    return -1;
}

void SdlBackend::padAdded(Game& game, int deviceIndex) {
    int id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    if (padSlot(id) >= 0) return;  // already open
    int slot = -1;
    for (int i = 0; i < kPadSlots && slot < 0; ++i)
        if (!pads_[i].ctl) slot = i;
    if (slot < 0) return;  // all eight slots taken
    SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
    if (!c) return;
    pads_[slot] = Pad{};
    pads_[slot].ctl = c;
    pads_[slot].joystickId = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
    game.input().padConnect(slot, true);
    record(game, padCommand(ScriptCommand::PadConnect, slot, -1, 0));
}

void SdlBackend::padRemoved(Game& game, int joystickId) {
    int slot = padSlot(joystickId);
    if (slot < 0) return;
    SDL_GameControllerClose(pads_[slot].ctl);
    pads_[slot] = Pad{};
    game.input().padConnect(slot, false);
    record(game, padCommand(ScriptCommand::PadDisconnect, slot, -1, 0));
}

// ---- the canvas and where it sits in the window ---------------------------------------------------

void SdlBackend::ensureCanvas(int w, int h) {
    w = std::max(1, w);
    h = std::max(1, h);
    if (canvas_ && w == canvasW_ && h == canvasH_) return;
    if (canvas_) SDL_DestroyTexture(canvas_);
    canvas_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!canvas_) throw std::runtime_error(std::string("cannot create the canvas: ") + SDL_GetError());
    SDL_SetTextureScaleMode(canvas_, SDL_ScaleModeNearest);
    canvasW_ = w;
    canvasH_ = h;
}

void SdlBackend::placeCanvas(int& x, int& y, int& w, int& h) const {
    int ow = canvasW_, oh = canvasH_;
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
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
    double px = wx * (ww > 0 ? double(ow) / ww : 1.0), py = wy * (wh > 0 ? double(oh) / wh : 1.0);
    int x, y, w, h;
    placeCanvas(x, y, w, h);
    cx = (px - x) * canvasW_ / w;
    cy = (py - y) * canvasH_ / h;
    return cx >= 0 && cy >= 0 && cx < canvasW_ && cy < canvasH_;
}

// ---- drawing ------------------------------------------------------------------------------------------

SdlBackend::Xform SdlBackend::viewXform(Game& game, int view, int& clipX, int& clipY, int& clipW, int& clipH) {
    Xform t;
    clipX = 0;
    clipY = 0;
    clipW = canvasW_;
    clipH = canvasH_;
    if (view < 0) return t;
    const View& v = game.view(view);
    if (!v.enabled || v.w <= 0 || v.h <= 0) return t;
    t.kx = v.portW / v.w;
    t.ky = v.portH / v.h;
    t.ox = v.portX - v.x * t.kx;
    t.oy = v.portY - v.y * t.ky;
    int x0 = std::max(0, v.portX), y0 = std::max(0, v.portY);
    int x1 = std::min(canvasW_, v.portX + v.portW), y1 = std::min(canvasH_, v.portY + v.portH);
    clipX = x0;
    clipY = y0;
    clipW = std::max(0, x1 - x0);
    clipH = std::max(0, y1 - y0);
    return t;
}

void SdlBackend::present(Game& game, const std::vector<DrawCmd>& cmds) {
    prepare(game);
    ensureCanvas(game.overlayWidth(), game.overlayHeight());
    if (game.input().cursorVisible != cursorShown_) {
        cursorShown_ = game.input().cursorVisible;
        SDL_ShowCursor(cursorShown_ ? SDL_ENABLE : SDL_DISABLE);
    }
    SDL_SetRenderTarget(renderer_, canvas_);
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_Color back = toSdl(game.room().backColour, 1);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, back.r, back.g, back.b, 255);
    SDL_RenderClear(renderer_);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);

    int lastView = -2;
    Xform t;
    for (const DrawCmd& c : cmds) {
        if (c.view != lastView) {
            lastView = c.view;
            SDL_Rect clip;
            t = viewXform(game, c.view, clip.x, clip.y, clip.w, clip.h);
            SDL_RenderSetClipRect(renderer_, &clip);
        }
        drawCmd(game, c, t);
    }
    SDL_RenderSetClipRect(renderer_, nullptr);

    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_Rect dst;
    placeCanvas(dst.x, dst.y, dst.w, dst.h);
    SDL_RenderCopy(renderer_, canvas_, nullptr, &dst);
    SDL_RenderPresent(renderer_);
}

void SdlBackend::drawSpriteFrame(int sprite, int frame, int srcL, int srcT, int srcW, int srcH, double x, double y,
                                 double ox, double oy, double sx, double sy, double angle, Colour col, double alpha) {
    if (!atlas_) return;
    const std::vector<art::AtlasEntry>* fr = atlas_->find(sprite);
    if (!fr || fr->empty()) return;
    const art::AtlasEntry& e = (*fr)[static_cast<size_t>(std::max(0, frame)) % fr->size()];
    if (e.page < 0 || e.page >= static_cast<int>(pages_.size()) || !pages_[e.page]) return;
    // a part of the frame, clipped to the frame
    int l = std::max(0, srcL), tp = std::max(0, srcT);
    int r = std::min(e.w, srcL + srcW), b = std::min(e.h, srcT + srcH);
    if (r <= l || b <= tp || sx == 0 || sy == 0) return;
    ox -= l - srcL;  // the origin stays where it was on the unclipped part
    oy -= tp - srcT;
    SDL_Texture* tex = pages_[e.page];
    SDL_Color c = toSdl(col, alpha);
    SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(tex, c.a);
    SDL_Rect src{e.x + l, e.y + tp, r - l, b - tp};
    double w = src.w * std::fabs(sx), h = src.h * std::fabs(sy);
    double cx = sx >= 0 ? ox * sx : (src.w - ox) * -sx;  // the origin's place inside the drawn rectangle
    double cy = sy >= 0 ? oy * sy : (src.h - oy) * -sy;
    SDL_FRect dst{static_cast<float>(x - cx), static_cast<float>(y - cy), static_cast<float>(w), static_cast<float>(h)};
    int flip = (sx < 0 ? SDL_FLIP_HORIZONTAL : 0) | (sy < 0 ? SDL_FLIP_VERTICAL : 0);
    if (angle == 0 && flip == 0) {
        SDL_RenderCopyF(renderer_, tex, &src, &dst);
        return;
    }
    SDL_FPoint centre{static_cast<float>(cx), static_cast<float>(cy)};
    // the game turns counter-clockwise, SDL clockwise
    SDL_RenderCopyExF(renderer_, tex, &src, &dst, -angle, &centre, static_cast<SDL_RendererFlip>(flip));
}

void SdlBackend::fillSpans(const std::vector<std::array<double, 3>>& spans) {
    std::vector<SDL_FRect> rects;
    rects.reserve(spans.size());
    for (const auto& s : spans)
        if (s[2] > s[1]) rects.push_back(SDL_FRect{static_cast<float>(s[1]), static_cast<float>(s[0]), static_cast<float>(s[2] - s[1]), 1.0f});
    if (!rects.empty()) SDL_RenderFillRectsF(renderer_, rects.data(), static_cast<int>(rects.size()));
}

void SdlBackend::drawCmd(Game& game, const DrawCmd& c, const Xform& t) {
    switch (c.op) {
    case DrawOp::Sprite: {
        const SpriteInfo* s = game.sprite(c.asset);
        if (!s) return;
        drawSpriteFrame(c.asset, c.frame, 0, 0, s->width, s->height, t.cx(c.x), t.cy(c.y), s->originX, s->originY,
                        c.xscale * t.kx, c.yscale * t.ky, c.angle, c.colour, c.alpha);
        return;
    }
    case DrawOp::SpritePart:
        drawSpriteFrame(c.asset, c.frame, c.partLeft, c.partTop, c.partW, c.partH, t.cx(c.x), t.cy(c.y), 0, 0,
                        c.xscale * t.kx, c.yscale * t.ky, 0, c.colour, c.alpha);
        return;
    case DrawOp::SpriteStretched: {
        const SpriteInfo* s = game.sprite(c.asset);
        if (!s || s->width <= 0 || s->height <= 0) return;
        double sx = c.x2 / s->width, sy = c.y2 / s->height;
        drawSpriteFrame(c.asset, c.frame, 0, 0, s->width, s->height, t.cx(c.x), t.cy(c.y), s->originX, s->originY,
                        sx * t.kx, sy * t.ky, 0, c.colour, c.alpha);
        return;
    }
    case DrawOp::Background: {
        const SpriteInfo* s = game.sprite(c.asset);
        if (!s || s->width <= 0) return;
        // the room strip the view shows, in room coordinates
        double left = -t.ox / t.kx, right = left + canvasW_ / t.kx;
        double w = s->width;
        double first = c.x + w * std::floor((left - c.x) / w);
        for (double x = first; x < right; x += w)
            drawSpriteFrame(c.asset, 0, 0, 0, s->width, s->height, t.cx(x), t.cy(0), 0, 0, t.kx, t.ky, 0, kWhite, c.alpha);
        return;
    }
    case DrawOp::Tiles: {
        const SpriteInfo* s = game.sprite(c.asset);
        if (!s || s->width <= 0 || s->height <= 0) return;
        // only the cells the view shows, in room coordinates; the last row and column are cut
        double left = -t.ox / t.kx, top = -t.oy / t.ky;
        double right = left + canvasW_ / t.kx, bottom = top + canvasH_ / t.ky;
        double w = s->width, h = s->height;
        double x0 = c.x + w * std::max(0.0, std::floor((left - c.x) / w));
        double y0 = c.y + h * std::max(0.0, std::floor((top - c.y) / h));
        for (double y = y0; y < c.y + c.y2 && y < bottom; y += h)
            for (double x = x0; x < c.x + c.x2 && x < right; x += w) {
                int cw = static_cast<int>(std::min(w, c.x + c.x2 - x)), ch = static_cast<int>(std::min(h, c.y + c.y2 - y));
                drawSpriteFrame(c.asset, c.frame, 0, 0, cw, ch, t.cx(x), t.cy(y), 0, 0, t.kx, t.ky, 0, kWhite, 1);
            }
        return;
    }
    case DrawOp::Text:
        drawText(game, c, t);
        return;
    default:
        break;
    }

    SDL_Color col = toSdl(c.colour, c.alpha);
    SDL_SetRenderDrawColor(renderer_, col.r, col.g, col.b, col.a);
    switch (c.op) {
    case DrawOp::Clear:
        SDL_RenderFillRect(renderer_, nullptr);  // the clip rectangle limits it to the view
        break;
    case DrawOp::Rect: {
        // corners are inclusive pixels
        double l = t.cx(std::min(c.x, c.x2)), r = t.cx(std::max(c.x, c.x2) + 1);
        double tp = t.cy(std::min(c.y, c.y2)), b = t.cy(std::max(c.y, c.y2) + 1);
        SDL_FRect rc{static_cast<float>(l), static_cast<float>(tp), static_cast<float>(r - l), static_cast<float>(b - tp)};
        if (c.outline) SDL_RenderDrawRectF(renderer_, &rc);
        else SDL_RenderFillRectF(renderer_, &rc);
        break;
    }
    case DrawOp::Line:
        SDL_RenderDrawLineF(renderer_, static_cast<float>(t.cx(c.x)), static_cast<float>(t.cy(c.y)),
                            static_cast<float>(t.cx(c.x2)), static_cast<float>(t.cy(c.y2)));
        break;
    case DrawOp::Circle:
    case DrawOp::RoundRect: {
        // both as a shape with a corner radius: a circle is all corner
        double l, r, tp, b, rx, ry;
        if (c.op == DrawOp::Circle) {
            rx = std::fabs(c.x2) * t.kx;
            ry = std::fabs(c.x2) * t.ky;
            l = t.cx(c.x) - rx;
            r = t.cx(c.x) + rx;
            tp = t.cy(c.y) - ry;
            b = t.cy(c.y) + ry;
        } else {
            l = t.cx(std::min(c.x, c.x2));
            r = t.cx(std::max(c.x, c.x2) + 1);
            tp = t.cy(std::min(c.y, c.y2));
            b = t.cy(std::max(c.y, c.y2) + 1);
            double rad = std::min({6.0, (std::fabs(c.x2 - c.x) + 1) / 2, (std::fabs(c.y2 - c.y) + 1) / 2});
            rx = rad * t.kx;
            ry = rad * t.ky;
        }
        if (r <= l || b <= tp) break;
        if (!c.outline) {
            std::vector<std::array<double, 3>> spans;
            for (int y = static_cast<int>(std::floor(tp)); y < static_cast<int>(std::ceil(b)); ++y) {
                double py = y + 0.5, inset = 0;
                double dy = py < tp + ry ? tp + ry - py : py > b - ry ? py - (b - ry) : 0;
                if (dy > ry) continue;
                if (ry > 0 && dy > 0) inset = rx - rx * std::sqrt(std::max(0.0, 1 - (dy / ry) * (dy / ry)));
                spans.push_back({double(y), std::round(l + inset), std::round(r - inset)});
            }
            fillSpans(spans);
        } else {
            std::vector<SDL_FPoint> pts;
            const double cxs[4] = {r - rx, l + rx, l + rx, r - rx}, cys[4] = {tp + ry, tp + ry, b - ry, b - ry};
            constexpr int kSeg = 10;
            for (int q = 0; q < 4; ++q)
                for (int k = 0; k <= kSeg; ++k) {
                    double a = (q * 90 + k * 90.0 / kSeg) * kPi / 180;
                    pts.push_back(SDL_FPoint{static_cast<float>(cxs[q] + std::cos(a) * rx - (q == 0 || q == 3 ? 1 : 0)),
                                             static_cast<float>(cys[q] - std::sin(a) * ry - (q >= 2 ? 1 : 0))});
                }
            pts.push_back(pts.front());
            SDL_RenderDrawLinesF(renderer_, pts.data(), static_cast<int>(pts.size()));
        }
        break;
    }
    default:
        break;
    }
}

const SdlBackend::Glyph& SdlBackend::glyph(Game& game, int font, char32_t cp) {
    std::uint64_t key = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(font)) << 32) | cp;
    auto it = glyphs_.find(key);
    if (it != glyphs_.end()) return it->second;
    Glyph g;
    auto* f = static_cast<TTF_Font*>(game.fonts().ttf(font));
    if (f && cp != U' ') {
        Uint32 use = TTF_GlyphIsProvided32(f, cp) ? cp : U'?';  // the same fallback the metrics use
        SDL_Surface* s = TTF_RenderGlyph32_Solid(f, use, SDL_Color{255, 255, 255, 255});
        int minx = 0;
        if (TTF_GlyphMetrics32(f, use, &minx, nullptr, nullptr, nullptr, nullptr) == 0 && minx < 0) g.dx = minx;
        if (s) {
            g.tex = SDL_CreateTextureFromSurface(renderer_, s);
            g.w = s->w;
            g.h = s->h;
            SDL_FreeSurface(s);
            if (g.tex) {
                SDL_SetTextureBlendMode(g.tex, SDL_BLENDMODE_BLEND);
                SDL_SetTextureScaleMode(g.tex, SDL_ScaleModeNearest);
            }
        }
    }
    return glyphs_.emplace(key, g).first->second;
}

void SdlBackend::drawText(Game& game, const DrawCmd& c, const Xform& t) {
    const Fonts& fonts = game.fonts();
    int font = c.asset;
    std::vector<std::string_view> lines = splitLines(c.text);
    double lineH = fonts.lineHeight(font);
    double total = lineH * static_cast<double>(lines.size());
    double y0 = c.valign == VAlign::Top ? 0 : c.valign == VAlign::Middle ? -std::floor(total / 2) : -total;
    double sx = c.xscale * t.kx, sy = c.yscale * t.ky;
    double rad = c.angle * kPi / 180, ca = std::cos(rad), sa = std::sin(rad);
    double ax = t.cx(c.x), ay = t.cy(c.y);
    SDL_Color col = toSdl(c.colour, c.alpha);
    for (size_t li = 0; li < lines.size(); ++li) {
        std::u32string cps = decodeUtf8(lines[li]);
        double lw = 0;
        for (char32_t cp : cps) lw += fonts.advance(font, cp);
        double pen = c.halign == HAlign::Left ? 0 : c.halign == HAlign::Center ? -std::floor(lw / 2) : -lw;
        double ly = y0 + lineH * static_cast<double>(li);
        for (char32_t cp : cps) {
            const Glyph& g = glyph(game, font, cp);
            if (g.tex) {
                SDL_SetTextureColorMod(g.tex, col.r, col.g, col.b);
                SDL_SetTextureAlphaMod(g.tex, col.a);
                // the glyph's top-left in text space, scaled then turned about the anchor
                double lx = (pen + g.dx) * sx, lyy = ly * sy;
                double gx = ax + ca * lx + sa * lyy, gy = ay - sa * lx + ca * lyy;
                SDL_Rect src{0, 0, g.w, g.h};
                double w = g.w * std::fabs(sx), h = g.h * std::fabs(sy);
                double ox = sx >= 0 ? 0 : w, oy = sy >= 0 ? 0 : h;
                SDL_FRect dst{static_cast<float>(gx - ox), static_cast<float>(gy - oy), static_cast<float>(w),
                              static_cast<float>(h)};
                int flip = (sx < 0 ? SDL_FLIP_HORIZONTAL : 0) | (sy < 0 ? SDL_FLIP_VERTICAL : 0);
                if (c.angle == 0 && flip == 0) {
                    SDL_RenderCopyF(renderer_, g.tex, &src, &dst);
                } else {
                    SDL_FPoint centre{static_cast<float>(ox), static_cast<float>(oy)};
                    SDL_RenderCopyExF(renderer_, g.tex, &src, &dst, -c.angle, &centre,
                                      static_cast<SDL_RendererFlip>(flip));
                }
            }
            pen += fonts.advance(font, cp);
        }
    }
}

const char* SdlBackend::rendererName() const {
    SDL_RendererInfo info;
    return SDL_GetRendererInfo(renderer_, &info) == 0 ? info.name : "?";
}

// ---- system ---------------------------------------------------------------------------------------------

void SdlBackend::waitFrame() {
    double now = static_cast<double>(SDL_GetTicks64());
    if (nextFrameMs_ <= 0 || now - nextFrameMs_ > 5 * kFrameMs) nextFrameMs_ = now;  // start, or far behind
    nextFrameMs_ += kFrameMs;
    if (nextFrameMs_ > now) SDL_Delay(static_cast<Uint32>(nextFrameMs_ - now));
}

void SdlBackend::setFullscreen(bool on) {
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) fullscreen_ = on;
}

void SdlBackend::setClipboard(const std::string& s) {
    clipboard_ = s;
    SDL_SetClipboardText(s.c_str());
}

std::string SdlBackend::clipboard() const {
    if (!SDL_HasClipboardText()) return clipboard_;
    char* t = SDL_GetClipboardText();
    std::string s = t ? t : "";
    SDL_free(t);
    return s;
}

void SdlBackend::openUrl(const std::string& url) {
    lastUrl_ = url;
    // Only web links leave the game: a link from the network must not open local files or programs.
    bool web = url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
    if (!web || url.find_first_of(" \t\r\n\"'`") != std::string::npos) return;
    SDL_OpenURL(url.c_str());
}

bool SdlBackend::saveScreenshot(const std::string& bmpPath) {
    if (!canvas_) return false;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, canvasW_, canvasH_, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return false;
    SDL_SetRenderTarget(renderer_, canvas_);
    int rc = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch);
    SDL_SetRenderTarget(renderer_, nullptr);
    bool ok = rc == 0 && SDL_SaveBMP(s, bmpPath.c_str()) == 0;
    SDL_FreeSurface(s);
    return ok;
}

}  // namespace gd
