#pragma once
// The game's own touch keyboard: key kinds under the parent KeyControl, built once per
// screen shape by the keyboard rooms, kept hidden across rooms and shown by the text
// entries. Keys type into the global text `_keyboard_string`.
#include <string>

#include "platform/engine/game.h"
#include "platform/engine/kind.h"

namespace gloam {

constexpr double kKeyDepth = -1000000;

class KeyControl : public gd::Instance {
public:
    double xl = 0, yl = 0;  // placed position, in a 320 by 240 screen overlay
    int spawn = -1;         // the room it was created in
    int wide = 0;           // layout: 0 narrow, 1 wide
    static void describe(gd::KindBuilder<KeyControl>& b);

    void onCreate() override;
    void onRoomStart() override;
    void onDraw() override {}
    void onDrawGui() override;
    // The text the key shows; empty for none.
    virtual std::string label() const { return ""; }

protected:
    // Hides in the battle rooms, then places the collision area; false when hidden.
    bool keyStep();
    bool touched() const;
    bool pressedOver() const;
    bool releasedOver() const;
};

// Keys that act at most once every 8 frames: a press sets `stuck` to 4, each early
// update lowers it by 0.5, and the key acts only at 0.
class DebouncedKey : public KeyControl {
public:
    double stuck = 0;
    void onBeginStep() override;
    bool ready() const { return stuck <= 0; }
};

class KeySmall : public DebouncedKey {
public:
    std::string word, word_switch, shift_switch;
    static void describe(gd::KindBuilder<KeySmall>& b);
    void onStep() override;
    std::string label() const override;
    // What a press types on the current page.
    std::string typed() const;
};

class KeySpace : public DebouncedKey {
public:
    void onStep() override;
    std::string label() const override { return " "; }
};

class KeyBack : public DebouncedKey {
public:
    int trigger = 0;  // 1 only in the frame in which it deleted a character
    void onBeginStep() override;
    void onStep() override;
    std::string label() const override { return "<-"; }
};

class KeyEnter : public KeyControl {
public:
    void onStep() override;
    std::string label() const override { return "ENTER"; }
};

class KeyShift : public DebouncedKey {
public:
    void onCreate() override;
    void onDestroy() override;
    void onStep() override;
    std::string label() const override { return "SHIFT"; }
};

class KeySwitch : public KeyControl {
public:
    void onCreate() override;
    void onDestroy() override;
    void onStep() override;
    std::string label() const override;
};

class KeyMask : public KeyControl {
public:
    void onDrawEnd() override;
};

// What the text entries do to the keyboard.
void keyboard_show(gd::Game& game);
void keyboard_hide(gd::Game& game);
// The Enter key-press of the Android entries, in the order one Enter on the user-name
// page only moves on to the password page.
void keyboard_enter(gd::Game& game);
// Removes the last character (a whole UTF-8 sequence) of the text.
void keyboard_backspace(std::string& text);

void register_keyboard(gd::Game& game);

}  // namespace gloam
