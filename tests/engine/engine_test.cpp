// The engine's semantics: frame order, timers, events, rooms, suspension,
// collisions, views, text, settings and two games side by side.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/engine/game.h"
#include "platform/headless/headless.h"

namespace gd {
namespace {

using Log = std::vector<std::string>;

// Records what runs, in order, into a log kept by the test.
class Probe : public Instance {
public:
    // Shared by every Probe, also across two games. It points at the running test's log from SetUp
    // to TearDown, and notes are dropped while it is null.
    static Log* log;
    std::string tag;
    // The tag is still empty while create runs, because it is set after create returns. That is
    // why creation appears as ":create" in the expected logs.
    void note(const std::string& what) { if (log) log->push_back(tag + ":" + what); }
    void onCreate() override { note("create"); }
    void onBeginStep() override { note("begin"); }
    void onStep() override { note("step"); }
    void onEndStep() override { note("end"); }
    void onAlarm(int n) override { note("alarm" + std::to_string(n)); }
    void onUser(int n) override { note("user" + std::to_string(n)); }
    void onRoomStart() override { note("roomstart"); }
    void onDestroy() override { note("destroy"); }
    void onDraw() override { note("draw"); }
    void onKeyPress(int key) override { note("key" + std::to_string(key)); }
};
Log* Probe::log = nullptr;

class Early : public Probe {};  // a flag writer that runs first
class Wall : public Instance {};
class BrickWall : public Wall {};

// The test library builds a new fixture for each test, so log, backend and game start fresh. The
// game is declared last and holds a pointer to the backend, so it must not outlive it.
struct EngineTest : ::testing::Test {
    // The process id keeps test programs that run at the same time out of each other's settings.
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("gd-engine-" + std::to_string(::getpid()));
    HeadlessBackend backend;
    Log log;
    std::unique_ptr<Game> game;

    void SetUp() override {
        std::filesystem::create_directories(dir);
        Probe::log = &log;
        game = make();
    }
    void TearDown() override {
        // The game goes first, while the log that its instances may write to and its directory
        // still exist.
        game.reset();
        Probe::log = nullptr;
        std::filesystem::remove_all(dir);
    }
    // Builds a game that has not started, so a test can define rooms first. The fixed seed makes
    // runs repeatable, and the order of the addKind calls counts, since queries go through kinds
    // in that order.
    std::unique_ptr<Game> make() {
        GameConfig cfg;
        cfg.dataDir = GD_TEST_DATA;
        cfg.configDir = dir.string();
        cfg.fixedSeed = true;
        cfg.seed = 7;
        auto g = std::make_unique<Game>(cfg, &backend);
        // Naming the member lets a room's placed settings fill it in, as the room tests do with
        // "tag".
        g->addKind<Probe>("Probe").field("tag", &Probe::tag);
        g->addKind<Early>("Early", "Probe").priority(-10);
        g->addKind<Wall>("Wall");
        g->addKind<BrickWall>("BrickWall", "Wall");
        return g;
    }
    // The kind must derive from Probe; for any other the cast gives null and the next line would
    // fail.
    Probe* probe(const std::string& tag, double x = 0, double y = 0, const char* kind = "Probe") {
        auto* p = dynamic_cast<Probe*>(game->create(kind, x, y));
        p->tag = tag;
        return p;
    }
};

TEST_F(EngineTest, FrameRunsPhasesInOrderWithPriorities) {
    game->start();
    probe("a");
    probe("e", 0, 0, "Early");
    log.clear();
    game->step();
    // A phase ends for both instances before the next begins. The Early one goes first though it
    // was created later, because its priority is -10. Drawing has its own order, and here a comes
    // first.
    EXPECT_EQ(log, (Log{"e:begin", "a:begin", "e:step", "a:step", "e:end", "a:end", "a:draw", "e:draw"}));
}

TEST_F(EngineTest, InstancesCreatedDuringAPhaseRunFromTheNextFrame) {
    game->start();
    // The guard makes it spawn once, so the second frame has a child to run but no further create.
    struct Spawner : Probe {
        void onStep() override {
            Probe::onStep();
            if (!spawned) {
                spawned = true;
                auto* c = dynamic_cast<Probe*>(game().create("Probe"));
                c->tag = "child";  // the creator sets fields right after create
            }
        }
        bool spawned = false;
    };
    game->addKind<Spawner>("Spawner", "Probe");
    probe("s", 0, 0, "Spawner");
    game->step();
    // The child is made in the step phase. It misses the end phase of that same frame but is
    // already drawn in it, and its first begin comes in the next frame.
    EXPECT_EQ(log, (Log{":create", "s:begin", "s:step", ":create", "s:end", "s:draw", "child:draw"}));
    log.clear();
    game->step();
    EXPECT_EQ(log[0], "s:begin");
    EXPECT_EQ(log[1], "child:begin");
}

TEST_F(EngineTest, TimersCountFramesAndMayBeRearmed) {
    game->start();
    struct Ticker : Probe {
        void onAlarm(int n) override {
            Probe::onAlarm(n);
            // Firings 1 and 2 set the timer again and the third does not. With a length of 2 it
            // therefore fires in frames 2, 4 and 6 and then stays quiet for the rest of the ten.
            if (++fired < 3) alarm[n] = 2;
        }
        int fired = 0;
    };
    game->addKind<Ticker>("Ticker", "Probe");
    auto* t = dynamic_cast<Ticker*>(game->create("Ticker"));
    t->alarm[3] = 2;
    std::vector<long long> at;
    for (int f = 0; f < 10; ++f) {
        // Only the entries added by this frame are searched, so each firing is matched with the
        // frame it happened in.
        size_t before = log.size();
        game->step();
        for (size_t k = before; k < log.size(); ++k)
            if (log[k] == ":alarm3") at.push_back(game->frame());
    }
    EXPECT_EQ(at, (std::vector<long long>{2, 4, 6}));
}

TEST_F(EngineTest, CustomEventsSkipGoneAndSuspendedInstances) {
    game->start();
    Probe* a = probe("a");
    Probe* b = probe("b");
    Probe* c = probe("c");
    game->deactivateInstance(b);
    c->destroy();
    log.clear();
    game->performAll("Probe", 4);
    a->perform(2);
    // b is suspended, and c is destroyed though no frame has yet removed it. Both are passed over,
    // and only a answers the call to the whole kind.
    EXPECT_EQ(log, (Log{"a:user4", "a:user2"}));
}

TEST_F(EngineTest, DestroyIsDeferredAndAnInstanceMayRemoveItselfInCreate) {
    game->start();
    struct Ghost : Instance {
        void onCreate() override { destroy(); }
    };
    game->addKind<Ghost>("Ghost");
    // The pointer is usable even though the instance destroyed itself in onCreate. It is no longer
    // alive or counted, but its memory is freed later, so a caller can still set fields on it.
    Instance* g = game->create("Ghost");
    ASSERT_NE(g, nullptr);
    EXPECT_FALSE(g->alive());
    EXPECT_EQ(game->count("Ghost"), 0);
    struct SelfKill : Probe {
        void onStep() override {
            destroy();
            // Writing a member after destroy() is allowed because the object stays in memory while
            // its handler runs.
            tag = "still-here";  // the handler runs to its end
            Probe::onStep();
        }
    };
    game->addKind<SelfKill>("SelfKill", "Probe");
    probe("k", 0, 0, "SelfKill");
    game->step();
    EXPECT_NE(std::find(log.begin(), log.end(), "still-here:step"), log.end());
    EXPECT_EQ(game->count("SelfKill"), 0);
}

TEST_F(EngineTest, RoomChangeWaitsForTheSafePointAndKeepsPlacedIdsAndPersistents) {
    RoomDef& a = game->defineRoom("room_a");
    a.place("Probe", 10, 10, {{"tag", "p1"}});
    a.place("Probe", 20, 10, {{"tag", "p2"}});
    game->defineRoom("room_b").place("Probe", 5, 5, {{"tag", "b1"}});
    game->start();
    std::vector<int> idsFirst;
    // Collected before the keeper exists, so the list holds the two placed instances alone.
    for (Instance* i : game->all("Probe")) idsFirst.push_back(i->id());
    Probe* keeper = probe("keeper");
    keeper->persistent = true;
    log.clear();
    // Rooms are numbered in the order they were defined, so 1 is room_b.
    game->gotoRoom(1);
    EXPECT_EQ(game->roomIndex(), 0);  // not under a running handler
    game->step();
    EXPECT_EQ(game->roomIndex(), 1);
    // placed instances are created with their settings, then every room-entry handler runs, persistent ones too
    Log tail(log.end() - 3, log.end());
    // The single create belongs to b1, whose tag is set after its create handler. Room start comes
    // after that for both, the older keeper first.
    EXPECT_EQ(tail, (Log{":create", "keeper:roomstart", "b1:roomstart"}));
    game->gotoRoom(0);
    game->step();
    std::vector<int> idsAgain;
    for (Instance* i : game->all("Probe"))
        if (i != keeper) idsAgain.push_back(i->id());
    // Going back to the room builds the placed instances again, and they must get the same ids as
    // the first time. The keeper is left out because it came along and was not placed.
    EXPECT_EQ(idsFirst, idsAgain);
    EXPECT_TRUE(keeper->alive());
    EXPECT_LT(idsFirst[0], 10000000);  // runtime ids never collide with placed ones
    EXPECT_GE(keeper->id(), 10000000);
    game->gotoRoom(300);  // not in the room table: ignored
    game->step();
    EXPECT_EQ(game->roomIndex(), 0);
}

TEST_F(EngineTest, SuspendedInstancesKeepFieldsAndAreInvisibleToQueries) {
    game->start();
    Probe* near = probe("near", 100, 100);
    Probe* far = probe("far", 900, 900);
    // This gives the far instance a 16x16 box, so the point 905,905 would hit it if it were
    // active. Without a sprite the null below would prove nothing.
    far->sprite_index = 0;
    far->hspeed = 0;
    far->vars["note"] = Value("kept");
    // With false as the last argument, what lies outside the region is suspended; the later
    // activateRegion passes true and wakes what lies inside.
    game->deactivateRegion(0, 0, 640, 480, false);
    EXPECT_TRUE(near->active());
    EXPECT_FALSE(far->active());
    EXPECT_EQ(game->count("Probe"), 1);
    EXPECT_EQ(game->collisionPoint(905, 905, "Probe"), nullptr);
    // The lookup by id does not find a suspended instance, though the test's own pointer still
    // works.
    EXPECT_EQ(game->find(far->id()), nullptr);
    log.clear();
    game->step();
    for (const auto& l : log) EXPECT_EQ(l.rfind("far", 0), std::string::npos) << l;
    game->activateRegion(800, 800, 200, 200, true);
    EXPECT_TRUE(far->active());
    EXPECT_EQ(far->vars["note"].str(), "kept");
    EXPECT_EQ(game->activeCount(), 2);
}

// The suspended instances of a kind are kept per kind, so every way of suspending, waking
// and destroying must keep them right.
TEST_F(EngineTest, TheSuspendedOfAKindIncludeDerivedKindsAndNeverTheGone) {
    game->start();
    // Gives the tags of the suspended instances. The kinds asked for must derive from Probe, since
    // the cast is not checked.
    auto ids = [&](const char* kind) {
        std::vector<std::string> tags;
        for (Instance* i : game->suspended(*game->kind(kind))) tags.push_back(dynamic_cast<Probe*>(i)->tag);
        return tags;
    };
    probe("a", 900, 900);
    Probe* b = probe("b", 10, 10, "Early");
    Probe* c = probe("c", 950, 950, "Early");
    EXPECT_TRUE(ids("Probe").empty());
    game->deactivateRegion(0, 0, 640, 480, false);
    game->deactivateInstance(b);
    // b was suspended last but stands between a and c, so the list does not follow the order of
    // suspending.
    EXPECT_EQ(ids("Probe"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(ids("Early"), (std::vector<std::string>{"b", "c"}));
    game->activateInstance(b->id());
    game->activateInstance(b->id());  // waking twice counts once
    // Destroyed while suspended. After the next frame it must be gone from the list, or the list
    // would hold a pointer to a freed instance.
    c->destroy();
    game->step();
    EXPECT_EQ(ids("Probe"), (std::vector<std::string>{"a"}));
    EXPECT_TRUE(ids("Early").empty());
    game->deactivateKind("Early");
    game->activateAll();
    EXPECT_TRUE(ids("Probe").empty());
    game->deactivateAllExcept({"Early"});
    // The Early one is spared and stays awake, which leaves a as the only suspended instance.
    EXPECT_EQ(ids("Probe"), (std::vector<std::string>{"a"}));
}

TEST_F(EngineTest, CollisionsIncludeDerivedKindsAndFollowScale) {
    game->start();
    Instance* w = game->create("BrickWall", 100, 100);
    w->sprite_index = 0;  // 16x16 box at the origin
    // Twice 16 makes the box reach from x 100 to 131, so 130 hits and 133 misses.
    w->image_xscale = 2;  // now 32 wide
    Instance* me = game->create("Probe", 0, 0);
    me->sprite_index = 1;  // feet box: x-7..x+6, y-8..y-1
    EXPECT_TRUE(game->collisionPoint(130, 110, "Wall"));
    EXPECT_FALSE(game->collisionPoint(133, 110, "Wall"));
    EXPECT_TRUE(me->placeMeeting(95, 105, "Wall"));
    // At x 90 the feet box covers 83 to 96 and ends before the wall at 100. At 95 it covers 88 to
    // 101 and overlaps.
    EXPECT_FALSE(me->placeMeeting(90, 105, "Wall"));
    EXPECT_FALSE(me->placeMeeting(110, 100, "Wall"));  // feet end just above the wall
    EXPECT_TRUE(me->placeMeeting(110, 101, "Wall"));
    EXPECT_EQ(me->instancePlace(110, 101, "Wall"), w);
    // The sprite stays, but without a mask the wall takes no part in collisions.
    w->mask_index = kNoMask;
    EXPECT_FALSE(me->placeMeeting(110, 101, "Wall"));
}

TEST_F(EngineTest, ViewFollowsWithBordersAndStaysInTheRoom) {
    RoomDef& r = game->defineRoom("room_a");
    r.width = 2000;
    r.height = 480;
    r.views[0].enabled = true;
    r.views[0].w = 640;
    r.views[0].h = 480;
    // Borders of half the view's size keep the followed instance in the middle. At x 1000 the view
    // starts at 1000 - 320 = 680. At x 100 it would start at -220 and is held at 0, and at 1990
    // the limit is 2000 - 640 = 1360.
    r.views[0].hborder = 320;
    r.views[0].vborder = 240;
    game->start();
    Instance* p = game->create("Probe", 100, 200);
    game->view(0).follow = p->id();
    game->step();
    EXPECT_DOUBLE_EQ(game->view(0).x, 0);
    p->x = 1000;
    game->step();
    EXPECT_DOUBLE_EQ(game->view(0).x, 680);
    p->x = 1990;
    game->step();
    EXPECT_DOUBLE_EQ(game->view(0).x, 1360);  // clamped to the room's right edge
}

TEST_F(EngineTest, TextMeasuresLinesBrokenByHash) {
    game->setFont(0);
    double one = game->textWidth("abc");
    EXPECT_GT(one, 0);
    // A hash starts a new line. The width is that of the widest line, here "abc", and the height
    // grows with the number of lines.
    EXPECT_DOUBLE_EQ(game->textWidth("abc#a"), one);
    EXPECT_DOUBLE_EQ(game->textWidth("a#abcd"), game->textWidth("abcd"));
    EXPECT_DOUBLE_EQ(game->textHeight("a#b#c"), 3 * game->textHeight("a"));
    EXPECT_GT(game->textWidth("\xE2\x99\xA5"), 0);  // any code point draws as some glyph
    EXPECT_GT(game->textWidth("abc", 1), one);      // the bigger font is wider
}

TEST_F(EngineTest, SettingsRoundTripAndSurviveAReload) {
    game->settings().write("OPTIONS", "Music", 0);
    game->settings().write("Controls", "opacity", 55.5);
    // The line break comes back as a space, since a value takes up one line of the file.
    game->settings().write("Names", "who", Value("a b\nc"));
    Ini again;
    // A second reader opens the file while the game still runs, so the writes have to reach the
    // disk at once and not at the end of the game.
    again.open((dir / "settings.ini").string());
    EXPECT_EQ(again.read("OPTIONS", "Music", 1).num(), 0);
    EXPECT_EQ(again.readReal("Controls", "opacity", 70), 55.5);
    EXPECT_EQ(again.readString("Names", "who", ""), "a b c");
    EXPECT_EQ(again.read("OPTIONS", "Missing", 3).num(), 3);
}

TEST_F(EngineTest, SoundsPlayForTheirLengthAndStopByHandleOrAsset) {
    game->start();
    int h = game->playSound("snd_blip");
    int loop = game->playSound(0, 0, true);
    // soundIsPlaying takes an asset number or a handle: 1 is the asset behind snd_blip, and h on
    // the next line is this one playback.
    EXPECT_TRUE(game->soundIsPlaying(1));
    EXPECT_TRUE(game->soundIsPlaying(h));
    game->step();
    game->step();
    game->step();
    game->step();
    EXPECT_FALSE(game->soundIsPlaying(1));  // 0.1 s is 3 frames
    EXPECT_TRUE(game->soundIsPlaying(loop));
    // Stopping asset 0 also ends the looping playback started from it, which would otherwise never
    // run out.
    game->stopSound(0);
    EXPECT_FALSE(game->soundIsPlaying(loop));
    EXPECT_EQ(game->playSound("no_such_sound"), -1);
}

TEST_F(EngineTest, TwoGamesRunSideBySide) {
    // Both games share the backend, the settings directory and Probe's log. Globals and instances
    // must stay apart all the same, and a global that was never set reads as 0.
    auto other = make();
    game->start();
    other->start();
    game->global("Level") = 5;
    probe("mine");
    other->step();
    game->step();
    EXPECT_EQ(other->global("Level").num(), 0);
    EXPECT_EQ(other->count("Probe"), 0);
    EXPECT_EQ(game->count("Probe"), 1);
}

TEST_F(EngineTest, ValuesConvertLikeTheGameScripts) {
    EXPECT_EQ(Value("12abc").num(), 12);
    EXPECT_EQ(Value("abc").num(), 0);
    EXPECT_EQ(Value(3.0).str(), "3");
    EXPECT_EQ(Value(2.5).str(), "2.5");
    // Positions count from 1 and in characters, not bytes. The second character takes two bytes,
    // and three characters from there give four bytes.
    EXPECT_EQ(substr1("h\xC3\xA9llo", 2, 3), "\xC3\xA9ll");
    EXPECT_EQ(lower("ZoV"), "zov");
    // In doubles 0.1 * 3 is slightly more than 0.3, so values are compared with a small tolerance.
    EXPECT_TRUE(Value(0.1 * 3) == Value(0.3));
}

}  // namespace
}  // namespace gd

namespace gd {
namespace {

TEST_F(EngineTest, MotionPathsContactsAndAnimation) {
    game->start();
    struct Mover : Probe {
        void onCollision(Instance& other) override { touched.push_back(other.id()); }
        void onAnimationEnd() override { note("animend"); }
        void onPathEnd() override { note("pathend"); }
        std::vector<int> touched;
    };
    // The contact is declared for Wall, and the BrickWall created further down counts because it
    // derives from Wall.
    game->addKind<Mover>("Mover", "Probe").contact("Wall");
    auto* m = dynamic_cast<Mover*>(game->create("Mover", 0, 0));
    m->motionSet(90, 2);  // up, y grows downward
    game->step();
    EXPECT_NEAR(m->y, -2, 1e-9);
    EXPECT_NEAR(m->direction(), 90, 1e-9);
    m->setSpeed(0);
    m->gravity = 1;
    // Direction 270 points down. Starting from rest, two frames with gravity 1 give a vspeed of 2.
    m->gravity_direction = 270;
    game->step();
    game->step();
    EXPECT_NEAR(m->vspeed, 2, 1e-9);
    m->gravity = 0;
    // Friction takes 0.5 off the speed in a frame, so 2 becomes 1.5.
    m->friction = 0.5;
    game->step();
    EXPECT_NEAR(m->vspeed, 1.5, 1e-9);
    m->friction = 0;
    m->setSpeed(0);

    // An open path 10 long. At speed 5 the end is reached after two frames, and the third leads
    // back. The points begin at 0,0 but x goes from 100 to 105, so the path runs from where the
    // mover stands.
    game->addPath("square", PathDef{{{0, 0}, {10, 0}}, false});
    m->x = 100;
    m->y = 100;
    m->pathStart("square", 5, 2, true);  // reverse at the end
    game->step();
    EXPECT_NEAR(m->x, 105, 1e-9);
    game->step();
    EXPECT_NEAR(m->x, 110, 1e-9);
    game->step();
    EXPECT_NEAR(m->x, 105, 1e-9);  // came back
    EXPECT_NE(std::find(log.begin(), log.end(), ":pathend"), log.end());
    // Ends the path so that the mover stays put over the wall in the part that follows.
    m->pathEnd();

    m->sprite_index = 0;  // 4 frames
    m->image_speed = 1;
    // From image 0 at speed 1, four frames go through the four images once, so the end of the
    // animation is reported a single time.
    m->image_index = 0;
    Instance* w = game->create("BrickWall", m->x, m->y);
    w->sprite_index = 0;
    log.clear();
    for (int f = 0; f < 4; ++f) game->step();
    EXPECT_EQ(std::count(log.begin(), log.end(), ":animend"), 1);
    EXPECT_EQ(m->touched.size(), 4u);  // once in every overlapping frame
    m->x = -50;
    EXPECT_TRUE(m->outsideRoom());
}

TEST_F(EngineTest, RestartClearsEverythingAndEndRunsGameEndOnce) {
    game->start();
    Probe* p = probe("p");
    p->persistent = true;
    game->global("Level") = 3;
    // Like a room change, the restart happens in the next frame. It also removes persistent
    // instances, and globals are erased, not set to 0.
    game->restart();
    game->step();
    EXPECT_EQ(game->count("Probe"), 0);
    EXPECT_FALSE(game->hasGlobal("Level"));
    struct Ender : Probe {
        void onGameEnd() override { note("gameend"); }
    };
    game->addKind<Ender>("Ender", "Probe");
    game->create("Ender");
    // end() is only a request. The next frame runs the game-end handlers and sets ended(), and
    // after that runFrame refuses to go on.
    game->end();
    EXPECT_FALSE(game->ended());
    game->step();
    EXPECT_TRUE(game->ended());
    EXPECT_EQ(std::count(log.begin(), log.end(), ":gameend"), 1);
    EXPECT_FALSE(game->runFrame());
}

}  // namespace
}  // namespace gd

namespace gd {
namespace {

TEST_F(EngineTest, StillInstancesAndCachedBoxesFollowWhatChanges) {
    struct Block : Instance {};
    // Kinds marked still are found through a grid and not by looking at each instance, so the test
    // changes, moves, suspends and destroys blocks to see that the grid keeps up.
    game->addKind<Block>("Block", "Wall").still();
    game->start();
    Instance* b = game->create("Block", 100, 100);
    b->sprite_index = 0;  // 16x16 at the origin
    Instance* far = game->create("Block", 3000, 3000);
    far->sprite_index = 0;
    Instance* me = game->create("Probe", 0, 0);
    me->sprite_index = 1;  // feet box: x-7..x+6, y-8..y-1
    EXPECT_EQ(game->collisionPoint(105, 105, "Wall"), b);  // a parent's query reaches the grid
    EXPECT_EQ(game->collisionPoint(3010, 3010, "Block"), far);
    EXPECT_EQ(me->instancePlace(110, 101, "Wall"), b);
    b->image_xscale = 2;  // the cached box follows the scale at once
    EXPECT_EQ(game->collisionPoint(130, 110, "Wall"), b);
    // The other sprite has the feet box, which lies above the origin, so a point 10 below it is no
    // longer covered.
    b->sprite_index = 1;
    EXPECT_EQ(game->collisionPoint(130, 110, "Wall"), nullptr);
    b->sprite_index = 0;
    b->x = 500;  // a still instance moved after all is found there from the next phase on
    game->step();
    EXPECT_EQ(game->collisionPoint(105, 105, "Wall"), nullptr);
    EXPECT_EQ(game->collisionPoint(505, 105, "Wall"), b);
    Instance* brick = game->create("BrickWall", 500, 100);  // a moving kind registered before Block
    brick->sprite_index = 0;
    EXPECT_EQ(game->collisionPoint(505, 105, "Wall"), brick);  // kinds in their order, as before the grid
    game->deactivateInstance(brick);
    EXPECT_EQ(game->collisionPoint(505, 105, "Wall"), b);
    Instance* twin = game->create("Block", 500, 100);
    twin->sprite_index = 0;
    EXPECT_EQ(game->collisionPoint(505, 105, "Block"), b);  // creation order within a kind
    game->deactivateInstance(b);
    EXPECT_EQ(game->collisionPoint(505, 105, "Block"), twin);
    // One block is destroyed while awake and the other just after being woken. Both must leave the
    // grid, and the far block must still be found.
    twin->destroy();
    game->activateInstance(b->id());
    b->destroy();
    game->step();
    EXPECT_EQ(game->collisionPoint(505, 105, "Block"), nullptr);
    EXPECT_EQ(game->collisionPoint(3010, 3010, "Block"), far);
}

TEST_F(EngineTest, ATimerArmedInAnotherTimersHandlerCountsItsFullLength) {
    struct Chain : Probe {
        void onAlarm(int n) override {
            Probe::onAlarm(n);
            firedAt.push_back({n, game().frame()});
            if (n == 0) alarm[1] = 3;  // as the fades and the caret do
            if (n == 2) alarm[0] = 0;  // stops a timer by hand: it does not fire
        }
        std::vector<std::pair<int, long long>> firedAt;
    };
    game->addKind<Chain>("Chain", "Probe");
    game->start();
    auto* c = dynamic_cast<Chain*>(game->create("Chain"));
    c->alarm[0] = 2;
    for (int f = 0; f < 8; ++f) game->step();
    // Timer 0 fires in frame 2 and sets timer 1 to 3, which makes it due in frame 5. Had timer 1
    // already been counted down in frame 2, it would fire in frame 4.
    EXPECT_EQ(c->firedAt, (std::vector<std::pair<int, long long>>{{0, 2}, {1, 5}}));
    c->alarm[2] = 1;
    c->alarm[0] = 1;  // due in the same frame as 2, but 2's handler comes later and 0 already fired
    game->step();
    // Timers fire in the order of their numbers. In this frame 0 is the third firing and 2 the
    // fourth, so clearing 0 comes too late to stop it.
    EXPECT_EQ(c->firedAt.back().first, 2);
    EXPECT_EQ(c->firedAt.size(), 4u);
}

}  // namespace
}  // namespace gd

namespace gd {
namespace {

TEST_F(EngineTest, KeyPressRunsAfterTimersBeforeUpdateForActiveInstancesOnly) {
    game->start();
    Probe* a = probe("a");
    Probe* e = probe("e", 0, 0, "Early");
    Probe* off = probe("off");
    game->deactivateInstance(off);
    a->alarm[0] = 1;
    game->input().keyDown('B');
    game->input().keyDown(vk::Left);
    log.clear();
    game->step();
    // B is pressed first, but Left has the lower code, 37 against 66, and is handled first. Both
    // instances get one key before the next key starts.
    Log want{"e:begin", "a:begin", "a:alarm0", "e:key37", "a:key37", "e:key66", "a:key66", "e:step", "a:step"};
    // Only the front of the log is compared; the end and draw entries that follow do not matter
    // here.
    EXPECT_EQ(Log(log.begin(), log.begin() + want.size()), want);
    log.clear();
    game->step();  // still held, no longer pressed
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.find(":key") != std::string::npos; }), 0);
    (void)e;
}

TEST_F(EngineTest, TheRealFrameRateIsMeasured) {
    game->start();
    EXPECT_EQ(game->realFrameRate(), 0);
    for (int f = 0; f < 3; ++f) game->step();
    EXPECT_GT(game->realFrameRate(), 0);  // headless runs as fast as it can
}

}  // namespace
}  // namespace gd

namespace gd {
namespace {

TEST_F(EngineTest, RoomWallShapesCollideTilesDrawByDepthAndTheViewFollowsAKind) {
    // Shown keeps the engine's own drawing, while Probe replaces onDraw with a note. That is why
    // the draw list below holds one sprite though both have one.
    struct Shown : Instance {};
    game->addKind<Shown>("Shown");
    RoomDef& r = game->defineRoom("room_a");
    r.width = 1000;
    r.views[0].enabled = true;
    // The room names a kind, not an instance. At the start it is resolved to the id of the placed
    // Probe, even though that is placed later in this setup.
    r.views[0].followKind = "Probe";
    r.walls.push_back(WallShape{"Wall", 0, 0, 100, 20, {}});
    r.walls.push_back(WallShape{"Wall", 0, 0, 0, 0, {{200, 0}, {300, 0}, {200, 100}}});
    // A shape of an unknown kind is passed over: the game still starts, and the count below finds
    // the two real walls.
    r.walls.push_back(WallShape{"NoSuchKind", 0, 0, 10, 10, {}});
    r.tiles.push_back(TileRect{0, 1, 0, 0, 64, 48, 10});
    r.tiles.push_back(TileRect{0, 0, 5, 5, 0, 0, -10});  // drawn once
    r.place("Shown", 400, 400);
    r.place("Probe", 50, 50, {{"tag", "me"}});
    game->start();
    ASSERT_EQ(game->count("Wall"), 2);
    // Shapes become ordinary Wall instances that queries can find, but they stand still and are
    // not drawn.
    for (Instance* w : game->all("Wall")) {
        EXPECT_TRUE(w->still());
        EXPECT_FALSE(w->visible);
    }
    Instance* me = game->first("Probe");
    EXPECT_EQ(game->view(0).follow, me->id());

    struct Case {
        double x, y;
        bool hit;
    };
    // In the triangle a point is inside while (x - 200) + y stays under 100. 240,40 gives 80 and
    // hits; 260,60 gives 120 and misses, though it lies inside the bounding box.
    for (const Case& c : {Case{50, 10, true}, Case{50, 25, false}, Case{210, 10, true}, Case{240, 40, true},
                          Case{290, 90, false}, Case{260, 60, false}})
        EXPECT_EQ(game->collisionPoint(c.x, c.y, "Wall") != nullptr, c.hit) << c.x << "," << c.y;
    me->sprite_index = 1;  // feet box: x-7..x+6, y-8..y-1
    EXPECT_TRUE(me->placeMeeting(260, 45, "Wall"));
    // The feet box's upper left corner is at 267,32, and 67 + 32 = 99 is just inside. One step
    // right gives exactly 100, which is on the slope.
    EXPECT_TRUE(me->placeMeeting(274, 40, "Wall"));   // one pixel over the slope
    EXPECT_FALSE(me->placeMeeting(275, 40, "Wall"));  // touching the slope is not a hit
    // At y 28 the feet box begins at row 20, and the rectangle's last row is 19. At y 27 it begins
    // at 19 and overlaps.
    EXPECT_FALSE(me->placeMeeting(50, 28, "Wall"));   // feet just under the rectangle
    EXPECT_TRUE(me->placeMeeting(50, 27, "Wall"));
    EXPECT_TRUE(game->collisionRect(220, 50, 230, 60, "Wall"));
    EXPECT_FALSE(game->collisionRect(280, 50, 290, 60, "Wall"));

    game->first("Shown")->sprite_index = 0;
    game->step();
    std::vector<std::string> ops;
    for (const DrawCmd& d : game->drawList())
        if (d.op == DrawOp::Tiles || d.op == DrawOp::Sprite)
            ops.push_back(std::string(drawOpName(d.op)) + (d.op == DrawOp::Tiles ? ":" + std::to_string(d.frame) : ""));
    // Greater depth is drawn first and so lies behind: the tile at depth 10, then the sprite, then
    // the tile at -10.
    EXPECT_EQ(ops, (std::vector<std::string>{"tiles:1", "sprite", "tiles:0"}));
    // The tile at depth -10 is drawn last, so it is the last command in the list.
    const DrawCmd& once = game->drawList().back();
    EXPECT_EQ(once.x2, game->sprite(0)->width);  // a tile drawn once covers its frame
}

}  // namespace
}  // namespace gd
