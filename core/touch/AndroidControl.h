#pragma once
// The on-screen touch controls: the parent AndroidControl, the 14 buttons that set
// KeyCont's touch flags, the virtual stick obj_joystick and the screen frame obj_border.
// They are placed once by room_begin and persist across every room.
#include "core/KeyCont.h"
#include "platform/engine/game.h"
#include "platform/engine/kind.h"

namespace gloam {

// Flag writers update before KeyCont, after GlobalCont's gamepad mapping.
constexpr int kTouchControlPriority = 50;
// In front of the on-screen keyboard (-1000000) and of everything else.
constexpr double kTouchControlDepth = -1000100;

class AndroidControl : public gd::Instance {
public:
    double xl = 0, yl = 0;  // placed position, in a 320 by 240 screen overlay
    int wide = 0;           // layout: 0 narrow, 1 wide
    static void describe(gd::KindBuilder<AndroidControl>& b);

    void onCreate() override;
    void onDraw() override {}  // drawn in the screen overlay only
    void onDrawGui() override;

protected:
    // Opacity, visibility and the collision area; every child runs it first in its update.
    void controlStep();
};

// How a button writes its flag.
enum class TouchType { Held, Release };
enum class TouchGuard {
    Visible,    // while visible
    NotCombat,  // whenever the room is not room_combat
    Avatar,     // while visible, a Player exists and the room is not room_combat
};

struct TouchButtonDef {
    const char* kind;
    const char* sprite;
    InputAction action;
    TouchType type;
    TouchGuard guard;
};
constexpr int kTouchButtons = 14;
extern const TouchButtonDef kTouchButtonDefs[kTouchButtons];

class ControlButton : public AndroidControl {
public:
    const TouchButtonDef* def = nullptr;
    void onCreate() override;
    void onStep() override;
};

// One C++ type per button kind, so each kind can have its own class and parent AndroidControl.
template <int N>
class ControlButtonOf : public ControlButton {
public:
    void onCreate() override {
        def = &kTouchButtonDefs[N];
        ControlButton::onCreate();
    }
};

class obj_joystick : public AndroidControl {
public:
    int wasVisible = 0;  // visible at the end of the previous frame
    static void describe(gd::KindBuilder<obj_joystick>& b);
    void onCreate() override;
    void onBeginStep() override;
    void onStep() override;
    void onDrawGui() override;
};

class obj_border : public gd::Instance {
public:
    double xl = 0, yl = 0;
    void onCreate() override;
    void onStep() override;
    void onDraw() override {}
    void onDrawGui() override;
};

// What an open text entry does at the end of each of its frames: hides every touch
// button but the Escape button (they still respond where they sit).
void touch_hide_for_entry(gd::Game& game);
// Sets the 13 touch flags of a KeyCont to 0.
void scr_android_control_init(KeyCont& k);
void register_touch(gd::Game& game);

}  // namespace gloam
