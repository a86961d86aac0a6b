// The shop's status line through the real shop: what it says with enough and too
// little gold, with a gap in the backpack and with a full one.
#include "player/items.h"
#include "world/shopData.h"
#include "tests/world/world_fixture.h"

namespace world_test {
namespace {

struct ShopLine : ::testing::Test {
    gd::test::TestGame t{noStart()};
    gd::Game& g = t.game();
    void SetUp() override {
        startInLobby(t);
        auto* p = g.create<gloam::Player>(188, 273);
        g.global("playable") = 1;
        g.global("shopRoom") = 23;
        g.global("shopX") = 188;
        g.global("shopY") = 273;
        p->visible = false;
        g.gotoRoom(g.roomNumber("room_shop"));
        t.run(2);
    }
    void key(const std::string& k) {
        t.press(k);
        t.run(2);
    }
    // The status line as drawn in the last frame, with its font and alignment checked.
    std::string shown() {
        std::string out = "(not drawn)";
        for (const gd::DrawCmd& c : g.drawList())
            if (c.op == gd::DrawOp::Text && c.text.rfind("Backpack ", 0) == 0) {
                EXPECT_EQ(c.halign, gd::HAlign::Right);
                EXPECT_EQ(c.valign, gd::VAlign::Bottom);
                EXPECT_EQ(c.asset, g.assets().fonts.number("bit_overworld"));
                EXPECT_EQ(c.colour, gd::kWhite);
                out = c.text;
            }
        return out;
    }
    int hurts() {
        int n = 0;
        for (const auto& e : g.soundLog()) n += e.op == gd::SoundEvent::Play && e.sound == g.soundNumber("sndPlayerHurt");
        return n;
    }
};

TEST_F(ShopLine, SaysWhyABuyFailsAndCountsUpToTheFirstGap) {
    ASSERT_NE(g.first<gloam::shopData>(), nullptr);
    g.global("G") = 0;
    t.run(1);
    EXPECT_EQ(shown(), "Backpack 0/8#Gold 0G");
    key("DOWN");  // Hot Chocolate, 8 G
    const int before = hurts();
    key("Z");
    EXPECT_EQ(hurts(), before + 1);
    EXPECT_EQ(shown(), "Backpack 0/8#Gold 0G") << "too little gold: nothing changes, the line says why";

    g.global("G") = 10;
    key("Z");
    EXPECT_EQ(shown(), "Backpack 1/8#Gold 2G");

    auto& inv = gloam::inventory_of(g).item;
    gloam::item_add(g, 3);
    inv[3] = inv[0];  // item_add never leaves a gap; a load can
    t.run(1);
    EXPECT_EQ(shown(), "Backpack 2/8#Gold 2G") << "items in slots 0, 1 and 3: it counts to the first empty slot";

    for (int s = 0; s < 8; ++s) inv[static_cast<size_t>(s)] = inv[0];
    g.global("G") = 100;
    key("Z");
    EXPECT_EQ(shown(), "Backpack 8/8#Gold 100G") << "a full backpack costs nothing";
}

}  // namespace
}  // namespace world_test
