/*
 * Draws the names of the sounds in one group as a scrolling list; up and down move the whole list
 * through `y`.
 */
#include "player/MusicList.h"

#include "core/draw_helpers.h"

namespace gloam {

namespace {

constexpr int kMusicGroup = 0;

}  // namespace

void add_music_list(MusicList& self, const std::string& name) {
    gd::Game& g = self.game();
    ++self.n;
    g.setColour(gd::kWhite);
    draw_text_outline(g, 5, self.y + 30 + 20 * self.n, " - " + name);
}

void MusicList::onStep() {
    if (down(InputAction::up)) y += 2;
    if (down(InputAction::down)) y -= 2;
    // Without a way out the overlay would hold the keys for good.
    if (pressed(InputAction::pause) || pressed(InputAction::secondary)) close();
}

void MusicList::onDrawGui() {
    gd::Game& g = game();
    // Must restart with each drawing, since add_music_list() places rows by this count: the first
    // lies at y + 50, the second at y + 70.
    n = 0;
    g.setFont("mars_overworld");
    g.setHAlign(gd::HAlign::Left);
    g.setVAlign(gd::VAlign::Top);
    for (const auto& s : g.assets().sounds.rows())
        if (s.group == kMusicGroup) add_music_list(*this, s.name);
}

}  // namespace gloam
