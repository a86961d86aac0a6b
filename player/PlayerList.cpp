/*
 * Draws the player list over a dimmed screen and closes on pause or secondary. Nothing is cached:
 * each drawing asks the service again, so joins and departures show at once. The layer's y is the
 * scroll offset of all rows.
 */
#include "player/PlayerList.h"

#include "core/core_util.h"
#include "core/draw_helpers.h"
#include "platform/service/svc.h"
#include "player/Player.h"

namespace gloam {

namespace {

constexpr gd::Colour kTitleColour = 16776960;

// Only the asterisk takes the mark colour; the text starts where its measured width ends.
void line(gd::Game& g, double ly, gd::Colour mark, const std::string& rest) {
    g.setColour(mark);
    draw_text_outline(g, 5, ly, "* ");
    g.setColour(gd::kWhite);
    draw_text_outline(g, 5 + g.textWidth("* "), ly, rest);
}

std::string entry(const gd::Value& level, const std::string& name, std::int64_t id) {
    return "[" + level.str() + "] " + name + " ID:" + std::to_string(id);
}

}  // namespace

void PlayerList::onCreate() {
    Layer::onCreate();
    list_type = 0;
    y = 0;
}

void PlayerList::onStep() {
    gd::Game& g = game();
    destroy_all_of(g, "ZOVChat");
    // Down moves the rows up by 2 a frame, which brings later entries into sight.
    if (down(InputAction::down)) y -= 2;
    if (down(InputAction::up)) y += 2;
    if (pressed(InputAction::pause) || pressed(InputAction::secondary)) close();
}

// Player::onStep() moves the avatar only while playable is 1.
void PlayerList::onLayerClose() { game().global("playable") = 1; }

void PlayerList::onDrawGui() {
    gd::Game& g = game();
    g.setFont("mars_overworld");
    g.setHAlign(gd::HAlign::Left);
    g.setVAlign(gd::VAlign::Top);
    g.setAlpha(0.5);
    g.setColour(gd::kBlack);
    g.drawRect(-1, -1, 641, 481, false);
    g.setAlpha(1);

    Player* pl = g.first<Player>();
    line(g, y + 50, pl ? static_cast<gd::Colour>(pl->NameColor) : gd::kWhite,
         entry(g.global("Level"), svc_self_name(g), svc_self_id(g)));
    int k = 0;
    for (int i = 0, n = svc_other_count(g); i < n; ++i) {
        std::int64_t id = svc_other_find(g, i);
        // Skipped before k is counted, so hidden players leave no gap; the first shown one lands
        // at y + 70.
        if (list_type == 1 && svc_other_get_real(g, id, "room") != g.roomIndex()) continue;
        ++k;
        line(g, y + 50 + 20 * k, static_cast<gd::Colour>(svc_other_get_real(g, id, "name_color")),
             entry(svc_other_get(g, id, "Level"), svc_other_get_string(g, id, "name"), id));
    }

    // Drawn after the rows, so scrolled entries pass beneath the title band.
    g.setColour(gd::kBlack);
    g.drawRect(-1, -1, 641, 25, false);
    g.setHAlign(gd::HAlign::Center);
    g.setColour(kTitleColour);
    draw_text_outline(g, g.view(0).w / 2, 20, "- Lista de jugadores -");
    g.setHAlign(gd::HAlign::Left);
    g.setColour(gd::kWhite);
}

}  // namespace gloam
