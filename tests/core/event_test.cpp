#include <string>
#include <vector>

#include "battle/battle.h"
#include "tests/core/core_fixture.h"

using namespace gloam;

namespace {

// A talker waiting for the end of a battle: counts its custom event 1.
class AfterBattle : public gd::Instance {
public:
    int calls = 0;
    void onUser(int n) override {
        if (n == 1) ++calls;
    }
};

struct QueueGame {
    gd::test::TestGame t{core_options()};
    std::vector<std::string> rooms;  // rooms entered, in order

    explicit QueueGame(bool talker = false) {
        if (talker) t->addKind<AfterBattle>("AfterBattle");
        for (const char* r : {"room_ruins_puzzle1", "room_ruins_puzzle2", "room_ruins_puzzle3"})
            t->defineRoom(r).setup = [this](gd::Game& g) { rooms.push_back(g.room().name); };
        if (talker) t->defineRoom("room_ruins_puzzle2").place("AfterBattle", 10, 10);
        boot_to(t, room_no(t, "room_ruins_puzzle1"));
        rooms.clear();
    }
    gd::Game& g() { return t.game(); }
};

TEST(coreEventQueue, TwoRoomChangesRunInOrderEachWaitingForItsStep) {
    QueueGame q;
    const int r2 = q.t->roomNumber("room_ruins_puzzle2"), r3 = q.t->roomNumber("room_ruins_puzzle3");
    event_append(q.g(), step::fadeController, {FadeOut, 0.2});
    event_append(q.g(), step::switchRoom, {r2, 40, 50});
    event_append(q.g(), step::fadeController, {FadeIn, 0.2});
    FadeSwitchSequence(q.g(), r3, 60, 70, 0.2);  // appends three more and asks
    EXPECT_EQ(event_queue_size(q.g()), 5);       // the first fade out runs
    EXPECT_EQ(q.g().global("playable").num(), 0);
    q.t.run(4);
    EXPECT_TRUE(q.rooms.empty());
    q.t.run(1);  // the fade out ends after 5 frames; the room changes at the frame's end
    EXPECT_EQ(q.rooms, (std::vector<std::string>{"room_ruins_puzzle2"}));
    EXPECT_EQ(q.g().count<Fade>(), 1);  // the fade in, started at the room entry
    EXPECT_EQ(q.g().global("playable").num(), 1);
    q.t.run(5 + 5);  // fade in, then the second fade out
    EXPECT_EQ(q.rooms, (std::vector<std::string>{"room_ruins_puzzle2", "room_ruins_puzzle3"}));
    q.t.run(5);
    EXPECT_EQ(q.g().count<Fade>(), 0);
    EXPECT_EQ(event_queue_size(q.g()), 0);
}

TEST(coreEventQueue, EntriesWaitInTheBattleRoomAndResumeBackInTheOverworld) {
    QueueGame q(true);
    gd::Game& g = q.g();
    const int r1 = g.roomNumber("room_ruins_puzzle1"), r2 = g.roomNumber("room_ruins_puzzle2");
    FadeSwitchSequence(g, r2, 0, 0, 0.5);
    q.t.run(2);
    ASSERT_EQ(q.rooms.back(), "room_ruins_puzzle2");
    q.t.run(3);  // the fade in is over: nothing asks the queue during the encounter transition
    // A talker of room 2 starts a battle; a door follows.
    auto* talker = g.first<AfterBattle>();
    ASSERT_NE(talker, nullptr);
    const int talkerId = talker->id();
    scr_add_battle_event(g, talker);
    FadeSwitchSequence(g, r1, 0, 0, 0.5);  // its request runs the battle at once
    EXPECT_EQ(g.global("gameState").num(), 1);
    EXPECT_TRUE(q.t.runUntilRoom(room_no(q.t, "room_combat"), 60));  // after the encounter transition
    EXPECT_EQ(global_cont(g)->player_room, r2);
    EXPECT_EQ(event_queue_size(g), 4);  // triggerEntityEvent, then the door's three
    q.t.run(10);
    nextEvent(g);  // nothing runs in the battle room
    EXPECT_EQ(event_queue_size(g), 4);

    // Back in room 2 after the battle: the new copy of the talker gets its event 1.
    g.global("gameState") = 0;
    g.gotoRoom(r2);
    q.t.run(1);
    auto* again = g.first<AfterBattle>();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->id(), talkerId);
    EXPECT_EQ(again->calls, 1);
    EXPECT_EQ(event_queue_size(g), 3);  // waits until the talker asks again
    nextEvent(g);
    q.t.run(4);
    EXPECT_EQ(q.rooms.back(), "room_ruins_puzzle1");
}

TEST(coreEventQueue, SwitchToAnUnknownRoomIsSkipped) {
    QueueGame q;
    gd::Game& g = q.g();
    event_append(g, step::switchRoom, {9999, 0, 0});
    event_append(g, step::switchRoom, {-4, 0, 0});
    event_append(g, step::fadeController, {FadeIn, 0.5});
    nextEvent(g);
    EXPECT_EQ(event_queue_size(g), 0);
    EXPECT_EQ(g.count<Fade>(), 1);
    q.t.run(3);
    EXPECT_TRUE(q.rooms.empty());
    EXPECT_EQ(g.roomName(g.roomIndex()), "room_ruins_puzzle1");
}

TEST(coreEventQueue, LoginRoomOnlyFreesTheAvatar) {
    QueueGame q;
    gd::Game& g = q.g();
    g.gotoRoom(room_no(q.t, "room_zov"));
    q.t.run(1);
    event_append(g, step::fadeController, {FadeOut, 0.1});
    g.global("playable") = 0;
    nextEvent(g);
    EXPECT_EQ(event_queue_size(g), 1);
    EXPECT_EQ(g.global("playable").num(), 1);
    EXPECT_EQ(g.count<Fade>(), 0);
}

TEST(coreEventQueue, FadeLengthFollowsItsSpeed) {
    for (auto [speed, frames] : {std::pair{0.01, 100}, {0.05, 20}, {0.1, 10}}) {
        QueueGame q;
        event_append(q.g(), step::fadeController, {FadeIn, speed});
        nextEvent(q.g());
        q.t.run(frames - 1);
        EXPECT_EQ(q.g().count<Fade>(), 1) << speed;
        q.t.run(1);
        EXPECT_EQ(q.g().count<Fade>(), 0) << speed;
    }
}

}  // namespace

namespace {
bool fully_black(gd::Game& g) {
    for (const gd::DrawCmd& d : g.drawList())
        if (d.op == gd::DrawOp::Rect && d.colour == gd::kBlack && d.alpha >= 1 && d.x <= 0 && d.y <= 0 &&
            d.x2 >= g.view(0).w && d.y2 >= g.view(0).h)
            return true;
    return false;
}
}  // namespace

// A door's fade to black must cover the frame in which the room changes: that frame's
// picture already has the avatar at its arrival point.
TEST(coreEventQueue, TheFrameOfTheRoomChangeIsFullyBlack) {
    for (double speed : {0.1, 0.2, 0.3}) {
        QueueGame q;
        gd::Game& g = q.g();
        const int r1 = g.roomIndex(), r2 = g.roomNumber("room_ruins_puzzle2");
        FadeSwitchSequence(g, r2, 40, 50, speed);
        int frames = 0;
        while (g.roomIndex() == r1 && frames < 100) {
            q.t.run(1);
            ++frames;
        }
        ASSERT_EQ(g.roomIndex(), r2) << speed;
        EXPECT_TRUE(fully_black(g)) << "speed " << speed << ": the old room shows in its last frame";
        EXPECT_EQ(g.count<Fade>(), 1) << speed;  // only the new room's fade in
    }
}

TEST(coreEventQueue, AFadeToBlackNotFollowedByARoomChangeGoesAFrameLater) {
    QueueGame q;
    gd::Game& g = q.g();
    event_append(g, step::fadeController, {FadeOut, 0.5});
    nextEvent(g);
    q.t.run(2);  // black at the end of this frame
    EXPECT_EQ(g.count<Fade>(), 1);
    EXPECT_TRUE(fully_black(g));
    q.t.run(1);
    EXPECT_EQ(g.count<Fade>(), 0);
}
