/*
 * Turns keyboard binds and externally set flags into per-action key states, and counts play time.
 * One table ties each action to its state vector, flag and binds through member pointers, so
 * creation, the step and the accessors share the same rows. Other code goes through the free
 * functions, which look up the KeyCont and fall back to idle or zero without one. onStep also
 * stamps statesFrame, which the layers compare with the frame in which key ownership last changed.
 */
#include "core/KeyCont.h"

#include <string>

namespace gloam {

namespace {

// Holds member pointers, so a row names a field and needs a KeyCont to reach it. Test bind2 for
// nullptr before using it; key2 is ignored in that case.
struct ActionRow {
    InputAction action;
    std::vector<int> KeyCont::*state;
    int KeyCont::*flag;
    int KeyCont::*bind1;
    int KeyCont::*bind2;  // nullptr: one key
    int key1, key2;
};

using gd::vk::Key;
// The 13 actions in update order with their fixed keys.
const ActionRow kActions[kInputActions] = {
    {InputAction::outfit, &KeyCont::key_outfit, &KeyCont::bind_outfitandroid, &KeyCont::bind_outfit, nullptr, Key('O'), 0},
    {InputAction::dance, &KeyCont::key_dance, &KeyCont::bind_danceandroid, &KeyCont::bind_dance, nullptr, Key('E'), 0},
    {InputAction::c, &KeyCont::key_c, &KeyCont::bind_c_android, &KeyCont::bind_c, &KeyCont::bind_c2, Key('C'), gd::vk::Ctrl},
    {InputAction::skin, &KeyCont::key_skin, &KeyCont::bind_skinandroid, &KeyCont::bind_skin, nullptr, Key('S'), 0},
    {InputAction::message, &KeyCont::key_message, &KeyCont::bind_message_android, &KeyCont::bind_message, nullptr, Key('G'), 0},
    {InputAction::chat, &KeyCont::key_chat, &KeyCont::bind_chatandroid, &KeyCont::bind_chat, nullptr, Key('T'), 0},
    {InputAction::up, &KeyCont::key_up, &KeyCont::bind_upandroid, &KeyCont::bind_up, nullptr, gd::vk::Up, 0},
    {InputAction::down, &KeyCont::key_down, &KeyCont::bind_downandroid, &KeyCont::bind_down, nullptr, gd::vk::Down, 0},
    {InputAction::left, &KeyCont::key_left, &KeyCont::bind_leftandroid, &KeyCont::bind_left, nullptr, gd::vk::Left, 0},
    {InputAction::right, &KeyCont::key_right, &KeyCont::bind_rightandroid, &KeyCont::bind_right, nullptr, gd::vk::Right, 0},
    {InputAction::primary, &KeyCont::key_primary, &KeyCont::bind_primaryandroid, &KeyCont::bind_primary, &KeyCont::bind_primary2, Key('Z'), gd::vk::Enter},
    {InputAction::secondary, &KeyCont::key_secondary, &KeyCont::bind_secondaryandroid, &KeyCont::bind_secondary, &KeyCont::bind_secondary2, Key('X'), gd::vk::Shift},
    {InputAction::pause, &KeyCont::key_pause, &KeyCont::bind_pauseandroid, &KeyCont::bind_pause, nullptr, gd::vk::Escape, 0},
};

// Indexes by enum value, so the table must keep the order of InputAction: up is 6 and has to stay
// the seventh row.
const ActionRow& row(InputAction a) { return kActions[static_cast<int>(a)]; }

// Kept in the game's ext storage instead of the instance, so the counter can be read without a
// KeyCont.
struct PlayTime {
    std::int64_t timer = 0;
};

// play_timer_seconds in the header divides by the same number, so change both together.
constexpr std::int64_t kTimerPerSecond = 100000000;

}  // namespace

std::vector<int>& KeyCont::states(InputAction a) { return this->*row(a).state; }
const std::vector<int>& KeyCont::states(InputAction a) const { return this->*row(a).state; }
int& KeyCont::flag(InputAction a) { return this->*row(a).flag; }

// A slot outside the vector, including any slot before onCreate has sized it, reads as KeyIdle.
int KeyCont::state(InputAction a, int slot) const {
    const auto& s = states(a);
    return slot >= 0 && slot < static_cast<int>(s.size()) ? s[slot] : KeyIdle;
}

void KeyCont::onCreate() {
    // A second KeyCont destroys itself and returns here, before the reset below could wipe the
    // running play time.
    for (KeyCont* k : game().all<KeyCont>())
        if (k != this) {
            destroy();
            return;
        }
    persistent = true;
    play_timer_set(game(), 0);
    players = 1;
    for (const ActionRow& r : kActions) {
        this->*r.bind1 = r.key1;
        if (r.bind2) this->*r.bind2 = r.key2;
        (this->*r.state).assign(players, KeyIdle);
        this->*r.flag = 0;
    }
    alarm[0] = 30;
}

void KeyCont::onStep() {
    const gd::Input& in = game().input();
    statesFrame = game().frame();
    for (const ActionRow& r : kActions) {
        // A flag counts only when it is exactly 1. onStep never clears it, so it acts as a held
        // key until its writer sets it back to 0.
        bool down = in.check(this->*r.bind1) || (r.bind2 && in.check(this->*r.bind2)) || this->*r.flag == 1;
        for (int& s : this->*r.state) {
            // A key down for three steps and then let go reads Pressed, Held, Held, Released,
            // Idle. Pressed and Released each last one step, and a new press straight after
            // Released gives Pressed again.
            if (down) s = (s == KeyPressed || s == KeyHeld) ? KeyHeld : KeyPressed;
            else s = (s == KeyPressed || s == KeyHeld) ? KeyReleased : KeyIdle;
        }
    }
}

void KeyCont::onAlarm(int n) {
    if (n != 0) return;
    play_timer_set(game(), play_timer(game()) + kTimerPerSecond);
    // The alarm has to be set again each time, or counting would stop after the first tick.
    alarm[0] = 30;
}

KeyCont* key_cont(gd::Game& game) { return game.first<KeyCont>(); }

int key_state(gd::Game& game, InputAction a, int slot) {
    KeyCont* k = key_cont(game);
    return k ? k->state(a, slot) : KeyIdle;
}

// Any nonzero value is stored as 1, the one value onStep accepts.
void key_set_flag(gd::Game& game, InputAction a, int on) {
    if (KeyCont* k = key_cont(game)) k->flag(a) = on ? 1 : 0;
}

int key_flag(gd::Game& game, InputAction a) {
    KeyCont* k = key_cont(game);
    return k ? k->flag(a) : 0;
}

std::int64_t play_timer(gd::Game& game) { return game.ext<PlayTime>().timer; }

// The 64-bit counter is the one that counts; the global is a copy as a double, exact only up to
// 2^53. Writing the global alone does not change the play time.
void play_timer_set(gd::Game& game, std::int64_t v) {
    game.ext<PlayTime>().timer = v;
    game.global("timer") = gd::Value(static_cast<double>(v));
}

void KeyCont::describe(gd::KindBuilder<KeyCont>& b) {
    b.priority(kKeyContPriority).field("players", &KeyCont::players);
// Builds both the dumped name and the member from one token: GD_KEY(up) registers "key_up" for
// key_up.
#define GD_KEY(a) b.array("key_" #a, &KeyCont::key_##a);
    GD_KEY(outfit) GD_KEY(dance) GD_KEY(c) GD_KEY(skin) GD_KEY(message) GD_KEY(chat) GD_KEY(up) GD_KEY(down)
    GD_KEY(left) GD_KEY(right) GD_KEY(primary) GD_KEY(secondary) GD_KEY(pause)
#undef GD_KEY
#define GD_FIELD(f) b.field(#f, &KeyCont::f);
    GD_FIELD(bind_outfit) GD_FIELD(bind_dance) GD_FIELD(bind_c) GD_FIELD(bind_c2) GD_FIELD(bind_skin)
    GD_FIELD(bind_message) GD_FIELD(bind_chat) GD_FIELD(bind_up) GD_FIELD(bind_down) GD_FIELD(bind_left)
    GD_FIELD(bind_right) GD_FIELD(bind_primary) GD_FIELD(bind_primary2) GD_FIELD(bind_secondary)
    GD_FIELD(bind_secondary2) GD_FIELD(bind_pause)
    GD_FIELD(bind_outfitandroid) GD_FIELD(bind_danceandroid) GD_FIELD(bind_c_android) GD_FIELD(bind_skinandroid)
    GD_FIELD(bind_message_android) GD_FIELD(bind_chatandroid) GD_FIELD(bind_upandroid)
    GD_FIELD(bind_downandroid) GD_FIELD(bind_leftandroid) GD_FIELD(bind_rightandroid)
    GD_FIELD(bind_primaryandroid) GD_FIELD(bind_secondaryandroid) GD_FIELD(bind_pauseandroid)
#undef GD_FIELD
}

}  // namespace gloam
