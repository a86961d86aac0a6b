#include <vector>

#include "core/toasts.h"
#include "player/Player.h"
#include "tests/core/core_fixture.h"

using namespace gloam;

namespace {

// Presses an action for one frame the way a menu does: the flag is set in its
// update (before KeyCont) and cleared by a countdown timer one frame later.
class FlagPulse : public gd::Instance {
public:
    void onStep() override {
        if (fired) return;
        fired = true;
        key_set_flag(game(), InputAction::primary, 1);
        alarm[0] = 1;
    }
    void onAlarm(int) override { key_set_flag(game(), InputAction::primary, 0); }
    bool fired = false;
};

std::vector<int> states(gd::test::TestGame& t, InputAction a, int frames) {
    std::vector<int> out;
    for (int i = 0; i < frames; ++i) {
        t.run(1);
        out.push_back(key_state(t.game(), a));
    }
    return out;
}

TEST(coreInput, KeyStateSequences) {
    gd::test::TestGame t(core_options());
    boot_to(t, room_no(t, "room_unused_255"));
    // One frame down: pressed, released, idle.
    t.press("Z");
    EXPECT_EQ(states(t, InputAction::primary, 3), (std::vector<int>{1, 3, 0}));
    // Held: pressed then held; a new press right after the release skips idle.
    t.script("0 down X\n3 up X\n4 down X\n5 up X");
    EXPECT_EQ(states(t, InputAction::secondary, 7), (std::vector<int>{1, 2, 2, 3, 1, 3, 0}));
    // Z and Enter together count as one press.
    t.script("0 down Z\n0 down ENTER\n1 up Z\n2 up ENTER");
    EXPECT_EQ(states(t, InputAction::primary, 4), (std::vector<int>{1, 2, 3, 0}));
}

TEST(coreInput, OneFrameFlagIsAStateInTheSameFrame) {
    gd::test::TestGame t(core_options());
    t->addKind<FlagPulse>("FlagPulse");
    boot_to(t, room_no(t, "room_unused_255"));
    t->create<FlagPulse>();  // updates before KeyCont from the next frame on
    EXPECT_EQ(states(t, InputAction::primary, 3), (std::vector<int>{1, 3, 0}));
}

TEST(coreInput, PlayTimeCountsSecondsIn64Bits) {
    gd::test::TestGame t(core_options());
    boot_to(t, room_no(t, "room_unused_255"));
    play_timer_set(t.game(), 0);
    t.run(90);
    EXPECT_EQ(play_timer(t.game()), 300000000);
    play_timer_set(t.game(), 40000000000000000LL);  // far beyond 32 bits and doubles' exact range
    t.run(30);
    EXPECT_EQ(play_timer(t.game()), 40000000100000000LL);
}

TEST(coreInput, GamepadTakesTheHighestSlotAndStickBeatsDpad) {
    gd::test::TestGame t(core_options());
    boot_to(t, room_no(t, "room_unused_255"));
    t.script("0 pad 1 connect\n0 pad 3 connect");
    t.run(2);
    gd::Game& g = t.game();
    EXPECT_EQ(g.global("gamepadID").num(), 3);
    EXPECT_EQ(g.global("gamepad").num(), 1);
    auto* toast = g.first<PopUp>();
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->music, "Controller Connected (ID:3)");
    EXPECT_EQ(toast->color, gd::kLime);

    t.script("0 pad 3 button DRIGHT down\n0 pad 3 axis 0 -1");
    t.run(1);
    EXPECT_EQ(key_state(g, InputAction::left), KeyPressed);
    EXPECT_EQ(key_state(g, InputAction::right), KeyIdle);
    // Holding X on the pad is the pause action; releasing it resets the flag.
    t.script("0 pad 3 axis 0 0\n0 pad 3 button DRIGHT up\n0 pad 3 button X down\n2 pad 3 button X up");
    t.run(1);
    EXPECT_EQ(key_state(g, InputAction::pause), KeyPressed);
    t.run(3);
    EXPECT_EQ(key_state(g, InputAction::pause), KeyIdle);
}

}  // namespace

namespace {
class ServiceHostStandIn : public gd::Instance {};
// Like the game chat window: it holds the avatar from its creation.
class GameChatStandIn : public gd::Instance {
public:
    void onCreate() override { game().global("chatmenu") = 1; }
};
}  // namespace

TEST(coreInput, RightTriggerOpensTheChatAndStopsTheAvatar) {
    gd::test::TestGame t(core_options());
    gd::Game& g = t.game();
    // A host that pumps nothing stands for the service; the chat is the game's own once built.
    g.addKind<ServiceHostStandIn>("ServiceHostStandIn", g.kind("ZOV") ? "ZOV" : "");
    if (!g.kind("ZOVChat")) g.addKind<GameChatStandIn>("ZOVChat");
    boot_to(t, room_no(t, "room_unused_255"));
    g.create("ServiceHostStandIn");
    if (!g.exists("KeyCont")) g.create("KeyCont");
    auto* p = g.create<Player>(200, 200);
    g.global("playable") = 1;
    g.global("chatmenu") = 0;
    t.script("0 pad 3 connect");
    t.run(2);
    t.down("RIGHT");
    t.run(3);
    ASSERT_GT(p->xSPD, 0);  // walking
    t.script("0 pad 3 button RT down");
    t.run(1);
    EXPECT_TRUE(g.exists("ZOVChat"));
    EXPECT_EQ(p->xSPD, 0);
    EXPECT_EQ(p->ySPD, 0);
}
