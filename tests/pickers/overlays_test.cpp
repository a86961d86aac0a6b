// The emote menu, the manual, the music list and the player list through the
// real keys, and who takes a key when one of these layers opens or closes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "core/player_helpers.h"
#include "player/EmoteMenu.h"
#include "player/EnemyMenu.h"
#include "player/ManualMenu.h"
#include "player/MusicList.h"
#include "player/PVPMenu.h"
#include "player/PlayerList.h"
#include "player/SkinMenu.h"
#include "player/TreeMenu.h"
#include "player/WarpMenu.h"
#include "tests/pickers/pickers_fixture.h"

namespace pickers_test {
namespace {

// Stand-in for the player's menu: a layer that logs its primary presses and
// opens an overlay by kind name, as the real one does.
struct MenuLog {
    std::vector<long long> primaries;
};
class StandInMenu : public Layer {
public:
    std::string opens;
    std::string pickerOnConfirm;  // closes itself and opens this picker on confirm
    void onStep() override {
        if (pressed(InputAction::primary)) {
            game().ext<MenuLog>().primaries.push_back(game().frame());
            if (!pickerOnConfirm.empty()) {
                close();
                game().create(pickerOnConfirm);
            }
        }
        if (pressed(InputAction::c) && !opens.empty()) game().create(opens);
    }
};

class overlays : public pickers {
protected:
    void SetUp() override {
        g.addKind<StandInMenu>("StandInCMenu", "CMenu");  // the real CMenu is tested on its own
        pickers::SetUp();
    }
    void wear(int skin) {
        g.global("skin") = skin;
        pl().skinlist = skin;
        pl().outfitlist = 0;
        scrSkins(g, pl(), true);
    }
    EmoteMenu* emote() { return g.first<EmoteMenu>(); }
    std::vector<int> drawnFrames(const std::string& sprite) {
        std::vector<int> f;
        for (const gd::DrawCmd& d : g.drawList())
            if (d.op == gd::DrawOp::Sprite && d.asset == g.spriteNumber(sprite)) f.push_back(d.frame);
        return f;
    }
};

TEST_F(overlays, EmoteCursorFollowsTheLooksEmotes) {
    struct Row {
        int skin;
        const char* key;
        std::vector<int> cursor;  // after each press
        int moves;
    };
    const Row rows[] = {
        {0, "DOWN", {1, 1}, 0},
        {3, "DOWN", {2, 1}, 2},
        {3, "UP", {2, 1}, 2},
        {9, "DOWN", {2, 3, 1}, 3},
        {9, "UP", {3, 2, 1}, 3},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.skin) + " " + r.key);
        wear(r.skin);
        tap("E");
        ASSERT_NE(emote(), nullptr);
        EXPECT_EQ(g.global("playable").num(), 0);
        markSounds();
        for (int want : r.cursor) {
            tap(r.key);
            EXPECT_EQ(emote()->p, want);
        }
        EXPECT_EQ(sounds("sndOptionMove"), r.moves);
        tap("X");  // cancel: no emote
        EXPECT_EQ(emote(), nullptr);
        EXPECT_EQ(g.global("dance").num(), 0);
        EXPECT_EQ(g.global("playable").num(), 1);
    }
}

TEST_F(overlays, ConfirmStartsTheEmoteAndSecondaryEndsIt) {
    wear(9);
    tap("E");
    tap("DOWN");
    t.run(1);
    EXPECT_EQ(drawnFrames("sprEmoteMenu"), std::vector<int>{1});
    EXPECT_TRUE(drawnFrames("sprEmoteGray").empty());
    markSounds();
    tap("Z");
    EXPECT_EQ(emote(), nullptr);
    EXPECT_EQ(g.global("dance").num(), 2);
    EXPECT_EQ(g.global("playable").num(), 1);
    EXPECT_EQ(sounds("sndOptionSelect"), 1);
    t.run(2);
    EXPECT_EQ(pl().sprite_index, 508);
    tap("X");
    EXPECT_EQ(g.global("dance").num(), 0);
}

TEST_F(overlays, ALookWithoutEmotesOnlyCloses) {
    wear(137);
    tap("E");
    t.run(1);
    EXPECT_EQ(drawnFrames("sprEmoteMenu"), std::vector<int>{3});
    EXPECT_EQ(drawnFrames("sprEmoteGray"), (std::vector<int>{0, 1}));
    tap("Z");
    EXPECT_EQ(emote(), nullptr);
    EXPECT_EQ(g.global("dance").num(), 0);
    EXPECT_EQ(g.global("playable").num(), 1);
}

TEST_F(overlays, NoEmoteMenuInsideAnEmoteBlocker) {
    auto* b = g.create("EmoteBlocker", 180, 180);
    b->sprite_index = g.spriteNumber("sprSolid");
    b->image_xscale = b->image_yscale = 2;
    tap("E");
    EXPECT_EQ(emote(), nullptr);
}

TEST_F(overlays, ManualStaysBetweenItsFirstAndLastPage) {
    auto* menu = dynamic_cast<StandInMenu*>(g.create("StandInCMenu"));
    t.run(1);
    auto* m = dynamic_cast<ManualMenu*>(g.create("ManualMenu"));
    EXPECT_FALSE(menu->active());  // the player's menu is held under it
    const int pages = g.sprite(g.spriteNumber("sprManual"))->frames;
    markSounds();
    tap("LEFT");
    EXPECT_EQ(m->image_index, 0);
    for (int k = 0; k < pages + 1; ++k) tap("RIGHT");
    EXPECT_EQ(m->image_index, pages - 1);
    EXPECT_EQ(sounds("sndOptionMove"), pages + 2);
    t.run(1);
    EXPECT_EQ(drawnFrames("sprManual"), std::vector<int>(4, pages - 1));
    tap("X");
    EXPECT_EQ(g.first<ManualMenu>(), nullptr);
    EXPECT_TRUE(menu->active());
    EXPECT_EQ(g.global("playable").num(), 0);  // the player's menu is still open
}

TEST_F(overlays, MusicListRowsStandTwentyPixelsApartAndScroll) {
    auto* m = dynamic_cast<MusicList*>(g.create("MusicList"));
    t.run(2);
    std::vector<double> ys;
    for (const gd::DrawCmd& d : g.drawList())
        if (d.op == gd::DrawOp::Text && d.text.rfind(" - ", 0) == 0 && d.colour == gd::kWhite) ys.push_back(d.y);
    ASSERT_GE(ys.size(), 2u);
    EXPECT_DOUBLE_EQ(ys.front(), 50);
    EXPECT_NE(std::find(ys.begin(), ys.end(), 70.0), ys.end());
    t.down("DOWN");
    t.run(4);  // the held key reaches the list from the frame after it went down
    t.up("DOWN");
    t.run(1);
    EXPECT_LT(m->y, 0);
    EXPECT_EQ(static_cast<int>(m->y) % 2, 0);
    tap("ESCAPE");
    EXPECT_EQ(g.first<MusicList>(), nullptr);
}

TEST_F(overlays, PlayerListScrollsWithoutLimitAndFreesTheAvatar) {
    player_stop(g);
    auto* l = dynamic_cast<PlayerList*>(g.create("PlayerList"));
    t.down("UP");
    t.run(400);
    t.up("UP");
    t.run(1);
    EXPECT_GT(l->y, 700);
    t.run(1);
    bool title = false, own = false;
    for (const gd::DrawCmd& d : g.drawList()) {
        if (d.op == gd::DrawOp::Text && d.text == "- Lista de jugadores -" && d.y == 20) title = true;
        if (d.op == gd::DrawOp::Text && d.text == "* " && d.y == l->y + 50) own = true;
    }
    EXPECT_TRUE(title);
    EXPECT_TRUE(own);
    tap("X");
    EXPECT_EQ(g.first<PlayerList>(), nullptr);
    EXPECT_EQ(g.global("playable").num(), 1);
}

// Open a layer in a frame, press a key in the same frame or the next: who acted.
TEST_F(overlays, LayerHandOvers) {
    wear(9);
    g.global("Quorvane") = 1;
    struct Row {
        const char* kind;
        const char* key;
        std::function<double(gd::Instance*)> state;  // what the key changes (nullptr: gone)
        double before, after;
    };
    auto field = [](const char* name) { return [name](gd::Instance* i) { return i->get(name).num(); }; };
    const Row rows[] = {
        {"SkinMenu", "DOWN", field("p"), 0, 1},
        {"WarpMenu", "DOWN", field("p"), 0, 1},
        {"EmoteMenu", "DOWN", field("p"), 1, 2},
        {"EnemyMenu", "LEFT", field("p"), 2, 1},
        {"ManualMenu", "RIGHT", [](gd::Instance* i) { return i->image_index; }, 0, 1},
        {"PlayerList", "DOWN", [](gd::Instance* i) { return i->y; }, 0, -2},
        {"PVPMenu", "ESCAPE", [](gd::Instance* i) { return i ? 1.0 : 0.0; }, 1, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.kind);
        g.global("playable") = 0;
        const double x0 = pl().x;
        // Opened in the frame the key went down: not taken, by it or by the avatar.
        t.press(r.key);
        t.down("RIGHT");
        t.run(1);
        gd::Instance* created = g.create(r.kind);
        ASSERT_NE(created, nullptr);
        const int id = created->id();
        auto l = [&] { return g.findAny(id); };
        t.run(3);
        EXPECT_EQ(r.state(l()), r.before);
        // Pressed the frame after: taken by the layer, a frame later.
        t.press(r.key);
        t.run(1);
        EXPECT_EQ(r.state(l()), r.before);
        t.run(1);
        EXPECT_EQ(r.state(l()), r.after);
        EXPECT_DOUBLE_EQ(pl().x, x0);  // the avatar never had the keys
        t.up("RIGHT");
        if (auto* open = dynamic_cast<Layer*>(l())) open->close();
        t.run(2);
        ASSERT_TRUE(layers_open(g).empty());
    }
}

// The player's menu under the encounter picker: the Z that picks is not the menu's.
TEST_F(overlays, ClosingPressIsNotTakenByTheMenuBelow) {
    auto* menu = dynamic_cast<StandInMenu*>(g.create("StandInCMenu"));
    menu->opens = "EnemyMenu";
    player_stop(g);
    t.run(1);
    tap("C");
    t.run(1);
    ASSERT_NE(g.first<EnemyMenu>(), nullptr);
    EXPECT_FALSE(menu->active());
    tap("Z");  // picks and closes
    EXPECT_EQ(g.first<EnemyMenu>(), nullptr);
    EXPECT_TRUE(menu->active());
    t.run(2);
    EXPECT_TRUE(g.ext<MenuLog>().primaries.empty());
    tap("Z");
    EXPECT_EQ(g.ext<MenuLog>().primaries.size(), 1u);
    EXPECT_EQ(g.global("encounterMode").num(), 0);
}

// The player's menu closes itself and opens a picker on its confirm: that
// confirm does not select in the picker.
TEST_F(overlays, ConfirmThatOpensAPickerIsNotTakenByIt) {
    for (const char* kind : {"SkinMenu", "WarpMenu"}) {
        SCOPED_TRACE(kind);
        auto* menu = dynamic_cast<StandInMenu*>(g.create("StandInCMenu"));
        menu->pickerOnConfirm = kind;
        player_stop(g);
        t.run(1);
        tap("Z");
        auto* picker = dynamic_cast<TreeMenu*>(g.first(kind));
        ASSERT_NE(picker, nullptr);
        t.run(3);
        EXPECT_EQ(picker->page.category, "Main");
        EXPECT_EQ(g.global("playable").num(), 0);
        tap("Z");
        EXPECT_EQ(picker->page.category, "Gloamdeep");
        picker->close();
        t.run(1);
    }
}

}  // namespace
}  // namespace pickers_test
