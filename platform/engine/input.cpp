/*
 * Turns device events into state the game can poll. An event handler compares the new state with
 * the held one and marks a press or release only on a change; the held state then lasts until the
 * opposite event. endFrame() must come after the game has read the frame, since it wipes the marks
 * but not the held states. The functions at the end translate between key or button codes and
 * their names.
 */
#include "input.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "fonts.h"

namespace gd {

void Input::keyDown(int key) {
    if (key < 0 || key >= 256) return;
    // A repeated down event for a held key makes no new press, though it still updates lastKey.
    if (!held_[key]) pressed_[key] = true;
    held_[key] = true;
    lastKey = key;
}

void Input::keyUp(int key) {
    if (key < 0 || key >= 256) return;
    // A key that goes down and up within one frame ends up not held but with both marks set, so a
    // quick tap isn't lost.
    if (held_[key]) released_[key] = true;
    held_[key] = false;
}

void Input::typeText(const std::string& utf8) { keyboardString += utf8; }

void Input::backspace() {
    if (keyboardString.empty()) return;
    // Steps back over UTF-8 continuation bytes (binary 10xxxxxx) to the start of the last
    // character. For the bytes C3 A9 it starts at A9, stops at C3 and erases both.
    size_t i = keyboardString.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(keyboardString[i]) & 0xC0) == 0x80) --i;
    keyboardString.erase(i);
}

void Input::mouseMove(double gx, double gy) {
    mouseX = gx;
    mouseY = gy;
}

void Input::mouseButton(int b, bool down) {
    if (b < 0 || b >= 3) return;
    if (down && !mouseHeld_[b]) mousePressed_[b] = true;
    if (!down && mouseHeld_[b]) mouseReleased_[b] = true;
    mouseHeld_[b] = down;
}

void Input::padConnect(int slot, bool connected) {
    if (slot < 0 || slot >= kPadSlots) return;
    // Must come before the slot is reset, or the old connection state would be gone. Reconnecting
    // a connected slot isn't reported again.
    if (connected && !pads[slot].connected) discoveredPads.push_back(slot);
    // Connecting and disconnecting both start from a blank state, so no button stays held after a
    // pad is lost. The reset makes no release marks.
    pads[slot] = GamepadState{};
    pads[slot].connected = connected;
}

void Input::padButton(int slot, PadButton b, bool down) {
    if (slot < 0 || slot >= kPadSlots || b >= PadButton::Count) return;
    auto& p = pads[slot];
    int i = static_cast<int>(b);
    if (down && !p.held[i]) p.pressed[i] = true;
    if (!down && p.held[i]) p.released[i] = true;
    p.held[i] = down;
}

void Input::padAxis(int slot, int axis, double value) {
    if (slot < 0 || slot >= kPadSlots || axis < 0 || axis >= 4) return;
    // Clamped to -1..1, so 1.5 is stored as 1.
    pads[slot].axes[axis] = value < -1 ? -1 : value > 1 ? 1 : value;
}

void Input::touch(int n, double x, double y) {
    if (n < 0 || n >= kTouchPoints) return;
    // Only the first contact is a press; later calls for the same point just move it.
    if (!touches[n].down) touches[n].pressed = true;
    touches[n].down = true;
    touches[n].x = x;
    touches[n].y = y;
}

void Input::untouch(int n) {
    if (n < 0 || n >= kTouchPoints) return;
    if (touches[n].down) touches[n].released = true;
    // The position stays at the last contact, so code handling the release can still read where it
    // happened.
    touches[n].down = false;
}

void Input::endFrame() {
    pressed_.reset();
    released_.reset();
    mousePressed_.fill(false);
    mouseReleased_.fill(false);
    for (auto& p : pads) {
        p.pressed.reset();
        p.released.reset();
    }
    for (auto& t : touches) t.pressed = t.released = false;
    discoveredPads.clear();
}

bool Input::padCheck(int s, PadButton b) const {
    // padConnected also checks the slot's range, so it has to come before the array access.
    return padConnected(s) && b < PadButton::Count && pads[s].held[static_cast<int>(b)];
}
bool Input::padPressed(int s, PadButton b) const {
    return padConnected(s) && b < PadButton::Count && pads[s].pressed[static_cast<int>(b)];
}
double Input::padAxisValue(int s, int axis) const {
    if (!padConnected(s) || axis < 0 || axis >= 4) return 0;
    double v = pads[s].axes[axis];
    // Each axis is tested alone and isn't rescaled: with a dead zone of 0.2, 0.19 reads 0 and 0.2
    // reads 0.2.
    return std::fabs(v) < padDeadzone ? 0 : v;
}

namespace {
struct NamedKey {
    const char* name;
    int key;
};
const NamedKey kKeyNames[] = {{"UP", vk::Up},         {"DOWN", vk::Down},     {"LEFT", vk::Left},
                              {"RIGHT", vk::Right},   {"ENTER", vk::Enter},   {"SHIFT", vk::Shift},
                              {"CTRL", vk::Ctrl},     {"ESCAPE", vk::Escape}, {"BACKSPACE", vk::Backspace},
                              {"SPACE", vk::Space},   {"TAB", vk::Tab},       {"ALT", vk::Alt}};
// Indexed by the PadButton value, so the order and length must match that enum.
const char* const kPadNames[] = {"A",  "B",  "X",    "Y",     "LB",     "RB",     "LT",  "RT",
                                 "BACK", "START", "LSTICK", "RSTICK", "DUP", "DDOWN", "DLEFT", "DRIGHT"};
}  // namespace

int keyFromName(const std::string& name) {
    if (name.size() == 1) {
        char c = name[0];
        // ASCII lower case lies 32 above upper case, so a (97) becomes A (65). Only single letters
        // get this; longer names must match exactly.
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
    }
    for (const auto& k : kKeyNames)
        if (name == k.name) return k.key;
    // A lone F was already taken as a letter above. F12 passes and F13 falls through to -1.
    if (name.size() >= 2 && name[0] == 'F') {
        int n = std::atoi(name.c_str() + 1);
        if (n >= 1 && n <= 12) return vk::F(n);
    }
    return -1;
}

std::string keyName(int key) {
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return std::string(1, static_cast<char>(key));
    for (const auto& k : kKeyNames)
        if (k.key == key) return k.name;
    // Counts from F1, so the code three above it gives F4.
    if (key >= vk::F1 && key <= vk::F(12)) return "F" + std::to_string(key - vk::F1 + 1);
    // A key with no name shows as its decimal code.
    return std::to_string(key);
}

int padButtonFromName(const std::string& name) {
    for (int i = 0; i < static_cast<int>(PadButton::Count); ++i)
        if (name == kPadNames[i]) return i;
    return -1;
}

std::string padButtonName(int b) {
    return b >= 0 && b < static_cast<int>(PadButton::Count) ? kPadNames[b] : "?";
}

}  // namespace gd
