/*
 * Shows a short message that fades in, holds, fades out and removes itself. onStep changes the
 * opacity and arms an alarm at each end of the fade, and onAlarm starts the next phase. Here f is
 * the direction (1 in, 2 out), and state is 0 while fading and 1 once the alarm is set.
 */
#include "core/toasts.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "core/draw_helpers.h"

namespace gloam {

namespace {
// Rooms whose toasts use the large font, the 500-pixel wrap and the 2-pixel outline.
constexpr std::array<std::string_view, 9> kMenuRooms = {
    "room_mainmenu", "room_menu", "room_zov", "room_init", "room_disconnect",
    "room_begin", "room_combat", "room_pvp", "room_shop"};
// A full fade takes 20 steps.
constexpr double kStep = 0.05;
// Used twice: at full opacity, and again after the fade-out, before the object is destroyed.
constexpr int kHold = 35;
}  // namespace

void PopUp::onCreate() {
    image_alpha = 0;
    f = 1;
    state = 0;
}

void PopUp::onStep() {
    if (f == 1) {
        if (!gd::approxLE(1, image_alpha)) image_alpha = std::min(1.0, image_alpha + kStep);
        // The tolerant comparison absorbs the rounding of repeated 0.05 steps. Without the state
        // test the alarm would be set again every step and not run out.
        if (gd::approxLE(1, image_alpha) && state == 0) {
            image_alpha = 1;
            state = 1;
            alarm[0] = kHold;
        }
    } else if (f == 2) {
        if (!gd::approxLE(image_alpha, 0)) image_alpha = std::max(0.0, image_alpha - kStep);
        if (gd::approxLE(image_alpha, 0) && state == 0) {
            image_alpha = 0;
            state = 1;
            alarm[1] = kHold;
        }
    }
}

void PopUp::onAlarm(int n) {
    if (n == 0) {
        f = 2;
        // Back to 0 so that the end of the fade-out can arm alarm 1.
        state = 0;
    } else if (n == 1) {
        destroy();
    }
}

void PopUp::onRoomEnd() { destroy(); }

void PopUp::onDrawGui() {
    gd::Game& g = game();
    bool menu = std::any_of(kMenuRooms.begin(), kMenuRooms.end(), [&](std::string_view r) {
        // A room name the game does not know must not count as a match, hence the test for a
        // negative number.
        int n = g.roomNumber(r);
        return n >= 0 && n == g.roomIndex();
    });
    // The drawing settings are shared with other drawing code, so they are saved here and put back
    // at the end.
    int font = g.font();
    gd::Colour colour = g.colour();
    double alpha = g.alpha();
    gd::HAlign ha = g.hAlign();
    gd::VAlign va = g.vAlign();

    g.setFont(menu ? "bit" : "bit_overworld");
    const double wrap = menu ? 500 : 300;
    const double off = menu ? 2 : 1;
    g.setHAlign(gd::HAlign::Center);
    g.setVAlign(gd::VAlign::Top);
    g.setAlpha(image_alpha);
    // Wrap each '#' line at the width, then draw line by line, centred.
    std::string wrapped = string_wordwrap_width(g, music, wrap, "#", false);
    const double lh = g.textHeight("A");
    double ly = y;
    size_t start = 0;
    while (true) {
        // An empty line still takes up its height, and the last piece, which has no '#' after it,
        // ends the loop.
        size_t hash = wrapped.find('#', start);
        std::string line = wrapped.substr(start, hash == std::string::npos ? std::string::npos : hash - start);
        g.setColour(gd::kBlack);
        // Eight black copies around the position form the outline; the coloured text has to be
        // drawn after them to stay on top.
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                if (dx || dy) g.drawText(x + dx * off, ly + dy * off, line);
        g.setColour(color);
        g.drawText(x, ly, line);
        ly += lh;
        if (hash == std::string::npos) break;
        start = hash + 1;
    }
    g.setFont(font);
    g.setColour(colour);
    g.setAlpha(alpha);
    g.setHAlign(ha);
    g.setVAlign(va);
}

void zov_popup(gd::Game& game, const std::string& text, gd::Colour colour) {
    // Placed 70 below the middle of view 0: a 640 by 480 view gives 320, 310. Text and colour can
    // be set afterwards because onCreate touches only the fade.
    PopUp* p = game.create<PopUp>(game.view(0).w / 2, game.view(0).h / 2 + 70);
    if (!p) return;
    p->music = text;
    p->color = colour;
}

void PopUp::describe(gd::KindBuilder<PopUp>& b) {
    b.field("music", &PopUp::music).field("color", &PopUp::color).field("f", &PopUp::f)
        .field("state", &PopUp::state);
}

}  // namespace gloam
