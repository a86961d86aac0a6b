// The layer mechanism: who reads the keys in which frame, holding a layer
// under another, the culling, and the one close path.
#include <gtest/gtest.h>

#include "core/Layer.h"
#include "tests/player/avatar_fixture.h"

namespace avatar_test {
namespace {

// Who acted on a primary press, by frame.
struct ActLog {
    std::vector<std::pair<long long, int>> acts;  // frame, instance id
    int closes = 0;
};

// A layer that acts on primary, closes on secondary and opens another over
// itself on the c action.
class ProbeLayer : public Layer {
public:
    void onStep() override {
        gd::Game& g = game();
        if (pressed(InputAction::primary)) g.ext<ActLog>().acts.emplace_back(g.frame(), id());
        if (pressed(InputAction::secondary)) close();
        if (pressed(InputAction::c)) openOver("ProbeLayer");
    }

protected:
    void onLayerClose() override { ++game().ext<ActLog>().closes; }
};

class layers : public playerAvatar {
protected:
    void SetUp() override { g.addKind<ProbeLayer>("ProbeLayer"); }
    ActLog& log() { return g.ext<ActLog>(); }
    // Presses a key for one frame (the next one) and runs that frame.
    void tap(const std::string& key) {
        t.press(key);
        t.run(1);
    }
};

TEST_F(layers, HandOversTakeEachPressOnce) {
    enter(nullptr, 200, 200);
    // open: which layer is on top; key: pressed at frame `at` (relative to the
    // opening frame); acted: who took it, by the frame it acted in.
    struct Row {
        const char* what;
        int at;           // frame of the press, 0 = the frame the layer was opened in
        int actedFrame;   // -1: nobody acted
    };
    const Row rows[] = {
        {"press in the opening frame is not taken", 0, -1},
        {"press in the next frame is taken a frame later", 1, 2},
        {"press two frames later", 2, 3},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        log().acts.clear();
        t.run(2);
        long long opened = g.frame() + 1;
        // Opened inside frame `opened`, by an instance that runs after KeyCont (as Player does).
        t.backend().addCommand(opened + r.at, "press Z");
        ProbeLayer* l = nullptr;
        t.run(1);
        l = dynamic_cast<ProbeLayer*>(g.create("ProbeLayer"));
        t.run(6);
        if (r.actedFrame < 0) {
            EXPECT_TRUE(log().acts.empty());
        } else {
            ASSERT_EQ(log().acts.size(), 1u);
            EXPECT_EQ(log().acts[0].first, opened + r.actedFrame);
            EXPECT_EQ(log().acts[0].second, l->id());
        }
        l->close();
        t.run(1);
    }
}

TEST_F(layers, OverHoldsTheLowerLayerUntilTheUpperCloses) {
    enter(nullptr, 200, 200);
    auto* a = dynamic_cast<ProbeLayer*>(g.create("ProbeLayer"));
    t.run(2);
    tap("C");  // a sees it next frame and opens b over itself
    t.run(1);
    ASSERT_EQ(layers_open(g).size(), 2u);
    Layer* b = layer_top(g);
    EXPECT_FALSE(a->active());
    EXPECT_EQ(b->layerBelow, a->id());
    t.run(30);  // the culling does not wake a held layer
    EXPECT_FALSE(a->active());
    EXPECT_TRUE(layer_is_held(g, *a));

    // Z: only b acts. X: b closes, a wakes and takes keys from the frame after.
    tap("Z");
    t.run(1);
    ASSERT_EQ(log().acts.size(), 1u);
    EXPECT_EQ(log().acts[0].second, b->id());
    tap("X");
    t.run(1);
    EXPECT_TRUE(a->active());
    EXPECT_EQ(layer_top(g), a);
    EXPECT_EQ(log().closes, 1);
    tap("Z");
    t.run(1);
    ASSERT_EQ(log().acts.size(), 2u);
    EXPECT_EQ(log().acts[1].second, a->id());
}

TEST_F(layers, AvatarTakesNoKeysWhileALayerIsOpenNorInTheClosingFrame) {
    enter(nullptr, 200, 200);
    g.global("playable") = 1;  // a layer that does not freeze the avatar
    auto* a = dynamic_cast<ProbeLayer*>(g.create("ProbeLayer"));
    t.down("RIGHT");
    t.run(5);
    EXPECT_DOUBLE_EQ(pl().x, 200);  // the layer owns the arrows
    EXPECT_FALSE(avatar_has_input(g));
    a->close();
    long long closed = g.frame();
    t.run(1);  // the frame after the close: the avatar reads this frame's states
    EXPECT_TRUE(avatar_has_input(g));
    EXPECT_GT(pl().x, 200);
    EXPECT_EQ(g.frame(), closed + 1);
    t.up("RIGHT");
    t.run(1);
}

TEST_F(layers, OpenLayerIsNeverCulledWhereverTheViewIs) {
    enter(nullptr, 2800, 2800, 3000, 3000);
    auto* a = dynamic_cast<ProbeLayer*>(g.create("ProbeLayer", 10, 10));
    a->sprite_index = g.spriteNumber("sprSolid");
    t.run(3);
    EXPECT_TRUE(a->active());
    tap("Z");
    t.run(1);
    EXPECT_EQ(log().acts.size(), 1u);
}

TEST_F(layers, EveryEndGoesThroughTheOneClosePath) {
    enter(nullptr, 200, 200);
    // Destroyed by someone else, with a layer over it: the upper one holds nothing any more.
    auto* a = dynamic_cast<ProbeLayer*>(g.create("ProbeLayer"));
    auto* b = dynamic_cast<Layer*>(a->openOver("ProbeLayer"));
    ASSERT_NE(b, nullptr);
    a->destroy();
    EXPECT_EQ(b->layerBelow, 0);
    EXPECT_EQ(log().closes, 1);
    // A battle starting closes all of them, top first.
    auto* c = dynamic_cast<Layer*>(b->openOver("ProbeLayer"));
    ASSERT_NE(c, nullptr);
    layers_close_all(g);
    EXPECT_EQ(log().closes, 3);
    EXPECT_TRUE(layers_open(g).empty());
    // Left with its room.
    g.create("ProbeLayer");
    t.run(1);
    g.gotoRoom(kTestRoom);
    t.run(1);
    EXPECT_EQ(log().closes, 4);
    EXPECT_TRUE(layers_open(g).empty());
}

}  // namespace
}  // namespace avatar_test
