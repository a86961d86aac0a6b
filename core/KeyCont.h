#pragma once
// The 13 input actions and their states, one KeyCont per game.
// Writers of the touch/gamepad flags must update before KeyCont (it runs with
// priority kKeyContPriority, lower runs first), so a flag set in a frame is an
// action state in that same frame.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/engine/game.h"

namespace gloam {

// In the order KeyCont updates them every frame.
enum class InputAction : int {
    outfit, dance, c, skin, message, chat, up, down, left, right, primary, secondary, pause
};
constexpr int kInputActions = 13;

// KeyState values.
enum KeyState : int { KeyIdle = 0, KeyPressed = 1, KeyHeld = 2, KeyReleased = 3 };

constexpr int kKeyContPriority = 100;

class KeyCont : public gd::Instance {
public:
    // Its dumped fields and settings.
    static void describe(gd::KindBuilder<KeyCont>& b);
    // States per local player slot (`players` is 1, so only slot 0).
    std::vector<int> key_outfit, key_dance, key_c, key_skin, key_message, key_chat, key_up, key_down,
        key_left, key_right, key_primary, key_secondary, key_pause;
    // Fixed keyboard binds (virtual key codes), set at every creation.
    int bind_outfit = 0, bind_dance = 0, bind_c = 0, bind_c2 = 0, bind_skin = 0, bind_message = 0,
        bind_chat = 0, bind_up = 0, bind_down = 0, bind_left = 0, bind_right = 0, bind_primary = 0,
        bind_primary2 = 0, bind_secondary = 0, bind_secondary2 = 0, bind_pause = 0;
    // Touch / gamepad / menu flags, read like held keys.
    int bind_outfitandroid = 0, bind_danceandroid = 0, bind_c_android = 0, bind_skinandroid = 0,
        bind_message_android = 0, bind_chatandroid = 0, bind_upandroid = 0, bind_downandroid = 0,
        bind_leftandroid = 0, bind_rightandroid = 0, bind_primaryandroid = 0, bind_secondaryandroid = 0,
        bind_pauseandroid = 0;
    int players = 1;
    // Frame in which onStep last computed the states (the layers' input rule).
    long long statesFrame = -1;

    int state(InputAction a, int slot = 0) const;
    int& flag(InputAction a);
    std::vector<int>& states(InputAction a);
    const std::vector<int>& states(InputAction a) const;

    void onCreate() override;
    void onStep() override;
    void onAlarm(int n) override;
};

// The KeyCont of the game, or nullptr.
KeyCont* key_cont(gd::Game& game);
// State of an action in slot 0 (KeyIdle when there is no KeyCont).
int key_state(gd::Game& game, InputAction a, int slot = 0);
inline bool key_pressed(gd::Game& g, InputAction a) { return key_state(g, a) == KeyPressed; }
inline bool key_down(gd::Game& g, InputAction a) {
    int s = key_state(g, a);
    return s == KeyPressed || s == KeyHeld;
}
// Sets an action's touch/gamepad flag (0 or 1); nothing without a KeyCont.
void key_set_flag(gd::Game& game, InputAction a, int on);
int key_flag(gd::Game& game, InputAction a);

// Play-time counter `timer`: +100000000 every 30 frames, 64-bit so it never
// overflows. Mirrored into the global value "timer" for display.
std::int64_t play_timer(gd::Game& game);
void play_timer_set(gd::Game& game, std::int64_t v);
// Whole seconds in the counter (its last eight decimal digits dropped).
inline std::int64_t play_timer_seconds(gd::Game& g) { return play_timer(g) / 100000000; }

}  // namespace gloam
