#pragma once
// What the devices did, as the game reads it. Backends and the scenario script
// feed it events before each frame; "pressed" and "released" last one frame.
#include <array>
#include <bitset>
#include <string>
#include <vector>

#include "types.h"

namespace gd {

struct GamepadState {
    bool connected = false;
    std::bitset<static_cast<int>(PadButton::Count)> held, pressed, released;
    std::array<double, 4> axes{};  // left x, left y, right x, right y, -1..1
};

struct TouchPoint {
    bool down = false;
    bool pressed = false, released = false;
    double x = 0, y = 0;  // overlay coordinates
};

class Input {
public:
    // Events from a backend or a script.
    void keyDown(int key);
    void keyUp(int key);
    void typeText(const std::string& utf8);  // appended to the text buffer
    void backspace();
    void mouseMove(double guiX, double guiY);
    void mouseButton(int button, bool down);  // 0 left, 1 right, 2 middle
    void padConnect(int slot, bool connected);
    void padButton(int slot, PadButton b, bool down);
    void padAxis(int slot, int axis, double value);
    void touch(int n, double x, double y);
    void untouch(int n);
    void endFrame();  // clears the one-frame states

    // Keyboard.
    bool check(int key) const { return key >= 0 && key < 256 && held_[key]; }
    bool pressed(int key) const { return key >= 0 && key < 256 && pressed_[key]; }
    bool released(int key) const { return key >= 0 && key < 256 && released_[key]; }
    bool anyKey() const { return held_.any(); }
    std::string keyboardString;  // typed text since last assigned, backspace applied
    int lastKey = 0;

    // Mouse, in overlay coordinates (Game converts to room coordinates).
    double mouseX = 0, mouseY = 0;
    bool mouseCheck(int b) const { return b >= 0 && b < 3 && mouseHeld_[b]; }
    bool mousePressed(int b) const { return b >= 0 && b < 3 && mousePressed_[b]; }
    bool mouseReleased(int b) const { return b >= 0 && b < 3 && mouseReleased_[b]; }
    bool cursorVisible = true;

    // Gamepads in slots 0..7.
    std::array<GamepadState, kPadSlots> pads;
    double padDeadzone = 0.2;
    bool padConnected(int s) const { return s >= 0 && s < kPadSlots && pads[s].connected; }
    bool padCheck(int s, PadButton b) const;
    bool padPressed(int s, PadButton b) const;
    double padAxisValue(int s, int axis) const;  // 0 inside the dead zone
    std::vector<int> discoveredPads;              // slots connected since last frame

    std::array<TouchPoint, kTouchPoints> touches;

private:
    std::bitset<256> held_, pressed_, released_;
    std::array<bool, 3> mouseHeld_{}, mousePressed_{}, mouseReleased_{};
};

int keyFromName(const std::string& name);  // "A", "ENTER", "F4" -> key code, -1 unknown
std::string keyName(int key);
int padButtonFromName(const std::string& name);
std::string padButtonName(int button);

}  // namespace gd
