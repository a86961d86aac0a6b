// The SDL backend's input: keys, text, mouse, touch and game controllers, and the recording.
#include "sdl_backend.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/engine/game.h"
#include "platform/engine/input.h"

namespace gd {

namespace {

// A trigger counts as pressed above 16384 and stays pressed until it falls to 8192 or below, so a
// finger resting near one threshold doesn't chatter. Readings of 17000, 10000, 17000 and 8000 give
// one press and one release.
constexpr int kTriggerDown = 16384, kTriggerUp = 8192;  // hysteresis for triggers read as buttons

// SDL key codes to the game's virtual key codes.
struct KeyMap {
    SDL_Keycode sdl;
    int key;
};
// Left and right modifiers, and both Enter keys, share one game key, so a game key can get two
// presses before its first release.
constexpr KeyMap kKeys[] = {
    {SDLK_UP, vk::Up},           {SDLK_DOWN, vk::Down},         {SDLK_LEFT, vk::Left},
    {SDLK_RIGHT, vk::Right},     {SDLK_RETURN, vk::Enter},      {SDLK_KP_ENTER, vk::Enter},
    {SDLK_LSHIFT, vk::Shift},    {SDLK_RSHIFT, vk::Shift},      {SDLK_LCTRL, vk::Ctrl},
    {SDLK_RCTRL, vk::Ctrl},      {SDLK_LALT, vk::Alt},          {SDLK_RALT, vk::Alt},
    {SDLK_ESCAPE, vk::Escape},   {SDLK_BACKSPACE, vk::Backspace}, {SDLK_TAB, vk::Tab},
    {SDLK_SPACE, vk::Space},     {SDLK_PAGEUP, vk::PageUp},     {SDLK_PAGEDOWN, vk::PageDown},
    {SDLK_END, vk::End},         {SDLK_HOME, vk::Home},         {SDLK_DELETE, vk::Delete},
};

// The ranges rely on SDL numbering letters, digits, keypad 1 to 9 and F1 to F12 contiguously;
// keypad 0 follows keypad 9 there, hence its own line. SDLK_c gives 'A' + 2, which is 'C'. A key
// found neither here nor in kKeys gives -1, and handleEvent drops it.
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

// For Mouse the index is a button, or -1 for a plain move; for Touch and Untouch it is the touch
// slot.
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

}  // namespace

// ---- input ------------------------------------------------------------------------------------------

void SdlBackend::record(Game& game, const ScriptCommand& c) {
    // Callers record unconditionally; without an open recording this does nothing.
    if (!record_.is_open()) return;
    // The headless runner applies a line before the frame it names runs, so the
    // frame about to run is the one to write.
    record_ << (game.frame() + 1) << ' ' << encodeCommand(c) << '\n';
}

// Delivers the releases held back by the previous poll, then drains SDL's queue through
// handleEvent. The held-back ones must go first: a new press of the same key in this batch then
// arrives after its release and counts as a fresh press. They are recorded here, at delivery, so
// the recording names the frame in which the game really gets them.
bool SdlBackend::pollInput(Game& game) {
    prepare(game);
    Input& in = game.input();
    for (int k : lateKeyUps_) {
        in.keyUp(k);
        if (recordable(k)) record(game, keyCommand(false, k));
    }
    lateKeyUps_.clear();
    for (int b : lateButtonUps_) {
        in.mouseButton(b, false);
        ScriptCommand c = pointCommand(ScriptCommand::Mouse, b, mouseX_, mouseY_);
        c.down = false;
        record(game, c);
    }
    lateButtonUps_.clear();
    bool open = true;
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        // A quit or close request doesn't end the loop: the events queued behind it are still
        // handled, and the caller learns of it from the false result.
        if (ev.type == SDL_QUIT || (ev.type == SDL_WINDOWEVENT && ev.window.event == SDL_WINDOWEVENT_CLOSE)) open = false;
        else handleEvent(game, &ev);
    }
    // Flushed once per poll, so a run that ends abruptly still leaves its earlier lines in the
    // recording.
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
        // Text deletion follows each Backspace event, auto-repeats included, while repeats of
        // other keys are dropped just below.
        if (down && k == vk::Backspace) in.backspace();  // held backspace keeps deleting
        if (ev.key.repeat && k != vk::Backspace) break;
        // If press and release arrive in one poll, passing both on would leave the key up again
        // before the frame runs. The release is queued instead: this frame sees the key down, and
        // the next pollInput lets it go.
        if (!down && in.pressed(k) && in.check(k)) {  // a tap within one frame
            // Two releases can meet here without a press between them, as when both Shift keys are
            // tapped in one poll; one queued release is enough.
            if (std::find(lateKeyUps_.begin(), lateKeyUps_.end(), k) == lateKeyUps_.end()) lateKeyUps_.push_back(k);
            break;
        }
        if (down) std::erase(lateKeyUps_, k);  // down again before its late release: held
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
        // floor, not a plain cast, keeps points just outside the canvas outside: -0.5 becomes -1,
        // where a cast would give column 0.
        int x = static_cast<int>(std::floor(cx)), y = static_cast<int>(std::floor(cy));
        // Several window pixels can fall on one canvas pixel; such moves change nothing and are
        // neither passed on nor recorded.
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
        // The position goes in before the button, so the click lands where it happened even if no
        // motion event came first.
        in.mouseMove(mouseX_, mouseY_);
        if (!down && in.mousePressed(b) && in.mouseCheck(b)) {  // a click within one frame
            if (std::find(lateButtonUps_.begin(), lateButtonUps_.end(), b) == lateButtonUps_.end())
                lateButtonUps_.push_back(b);
            break;
        }
        if (down) std::erase(lateButtonUps_, b);
        in.mouseButton(b, down);
        ScriptCommand c = pointCommand(ScriptCommand::Mouse, b, mouseX_, mouseY_);
        c.down = down;
        record(game, c);
        break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        // fingers_ holds the SDL finger id of each touch slot, negative when free. A finger keeps
        // its slot until it lifts, so the game sees a stable number.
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
            // Motion can't claim a slot. A finger that found none when it went down stays ignored
            // until it is lifted and put down again.
            if (ev.type != SDL_FINGERDOWN) break;
            // The lowest free slot wins: if fingers hold 0 and 1 and the first lifts, the next one
            // down gets 0.
            for (int i = 0; i < kTouchPoints && slot < 0; ++i)
                if (fingers_[i] < 0) slot = i;
            if (slot < 0) break;  // more fingers than touch points
            fingers_[slot] = id;
        }
        int ww = 1, wh = 1;
        SDL_GetWindowSize(window_, &ww, &wh);
        double cx, cy;
        // SDL gives finger positions as fractions of the window, so 0.5 in a window 800 wide is
        // pixel 400 before the conversion to canvas coordinates.
        windowToCanvas(static_cast<int>(ev.tfinger.x * ww), static_cast<int>(ev.tfinger.y * wh), cx, cy);
        int x = static_cast<int>(std::floor(cx)), y = static_cast<int>(std::floor(cy));
        in.touch(slot, x, y);
        record(game, pointCommand(ScriptCommand::Touch, slot, x, y));
        break;
    }
    case SDL_CONTROLLERDEVICEADDED:
        // For an added device SDL puts a device index in which; for a removed one, and for button
        // and axis events, it is the instance id. The two must not be mixed.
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
        // Axes 0 to 3 are the two sticks; this check also keeps the index into p.axes in range.
        if (axis < 0 || axis > 3) break;
        // four decimals: what is recorded is exactly what the game saw
        double v = std::round(std::clamp(ev.caxis.value / 32767.0, -1.0, 1.0) * 10000) / 10000;
        // Comparing after rounding drops tiny jitter: raw 16383 and 16384 both become 0.5, so the
        // second sends nothing.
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
    // Opened after a free slot is found, so no handle is left without an owner when the slots are
    // full. If opening fails, the slot stays free.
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
    // The handle has to be closed before the slot is reset, since the reset discards the sole
    // pointer kept here.
    SDL_GameControllerClose(pads_[slot].ctl);
    pads_[slot] = Pad{};
    game.input().padConnect(slot, false);
    record(game, padCommand(ScriptCommand::PadDisconnect, slot, -1, 0));
}

}  // namespace gd
