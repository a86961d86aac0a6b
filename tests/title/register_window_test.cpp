// The registration window's layout, read from its draw calls.
#include <gtest/gtest.h>

#include "platform/engine/game.h"
#include "platform/service/svc_state.h"
#include "tests/support/harness.h"

namespace {

// Draws the window in the frame's draw pass, as the service does.
struct WindowDrawer : gd::Instance {
    gd::service::RegisterWindow* window = nullptr;
    gd::service::WindowTheme theme;
    void onDraw() override { window->draw(game(), theme); }
};

TEST(RegisterWindowLayout, TheLongestErrorWrapsInsideThePanel) {
    gd::test::TestGame t;
    gd::Game& g = t.game();
    gd::service::RegisterWindow w;
    w.open = true;
    w.message = "La contrasena que ingresaste es una contrasena debil. Utiliza una contrasena mas segura.";
    g.addKind<WindowDrawer>("WindowDrawer");
    auto* d = dynamic_cast<WindowDrawer*>(g.create("WindowDrawer"));
    ASSERT_NE(d, nullptr);
    d->window = &w;
    d->theme.titleFont = d->theme.textFont = 13;  // the fonts the game gives the service's windows
    d->theme.smallFont = 12;
    ASSERT_TRUE(g.runFrame());
    const auto& cmds = g.drawList();
    size_t from = 0;  // the window's background: the first rectangle of its size
    while (from < cmds.size() && !(cmds[from].op == gd::DrawOp::Rect && cmds[from].x2 - cmds[from].x == 300)) ++from;
    ASSERT_LT(from, cmds.size());
    const gd::DrawCmd& panel = cmds[from];  // the background comes first
    ASSERT_EQ(panel.op, gd::DrawOp::Rect);
    int texts = 0, errorLines = 0;
    for (size_t i = from; i < cmds.size(); ++i) {
        const gd::DrawCmd& c = cmds[i];
        if (c.op != gd::DrawOp::Text) continue;
        ++texts;
        errorLines += c.colour == gd::kRed;
        const double w = g.textWidth(c.text, c.asset), h = g.textHeight(c.text, c.asset);
        EXPECT_GE(c.x, panel.x) << c.text;
        EXPECT_LE(c.x + w, panel.x2) << c.text << " runs past the panel";
        EXPECT_GE(c.y, panel.y) << c.text;
        EXPECT_LE(c.y + h, panel.y2) << c.text;
    }
    EXPECT_GE(errorLines, 2);
    EXPECT_GT(texts, 8);
}

}  // namespace
