// The engine's demo room: a person can check the window, the fonts and the sound by eye.
#include <string>

#include "app/game_setup.h"
#include "platform/engine/game.h"

namespace gloam {

// The demo room is engine-facing through and through.
using namespace gd;

namespace {

class DemoWalker : public Instance {
public:
    // A fractional image_speed, so the walk cycle advances slower than the steps do.
    void onCreate() override { image_speed = 0.2; }
    void onStep() override {
        x += dir;
        // The turn is tested after the move: at x 600 the walker steps to 601 and flips, and the
        // next step brings it to 600, which passes the test, so it cannot flip twice and stick at
        // the edge.
        if (x > 600 || x < 40) dir = -dir;
        image_xscale = dir < 0 ? -1 : 1;
    }
    double dir = 1;
};

class DemoPanel : public Instance {
public:
    void onStep() override {
        for (int k = 0; k < 256; ++k)
            if (game().input().pressed(k) && !game().assets().sounds.rows().empty()) {
                const auto& rows = game().assets().sounds.rows();
                // The key code wraps round the sound table: with 100 rows, key 130 picks row 30.
                // The empty check above keeps the modulo from dividing by zero.
                const SoundInfo& s = rows[static_cast<size_t>(k) % rows.size()];
                // A sound outside group 1 is replaced by the first row's sound, so a key press
                // still makes a noise.
                if (s.group == 1) game().playSound(s.number);
                else game().playSound(rows.front().number);
            }
    }
    void onDraw() override {
        double y = 200;
        game().setHAlign(HAlign::Left);
        game().setVAlign(VAlign::Top);
        for (const FontInfo& f : game().assets().fonts.rows()) {
            game().setFont(f.number);
            game().setColour(kWhite);
            game().drawText(20, y, f.name + ": The quick brown fox 0123 ¿Qué tal? ♥");
            y += game().fonts().lineHeight(f.number) + 2;
            // Stops before a line that would start below y 470.
            if (y > 470) break;
        }
    }
};

}  // namespace

// The first room number no game room uses.
int demoRoomNumber(const Game& game) {
    // rfind from position 0 is a prefix test, so "room_unused7" matches too; 364 is the answer
    // when no row does.
    for (const NamedNumber& r : game.assets().rooms.rows())
        if (r.name.rfind("room_unused", 0) == 0) return r.number;
    return 364;
}

int registerDemo(Game& game) {
    game.addKind<DemoWalker>("DemoWalker");
    game.addKind<DemoPanel>("DemoPanel");
    int number = demoRoomNumber(game);
    RoomDef& room = game.defineRoom(number);
    room.instances.clear();
    room.place("DemoPanel", 0, 0);
    int placed = 0;
    for (const SpriteInfo& s : game.assets().sprites.rows()) {
        if (s.look != "figure" || s.frames < 2) continue;
        // Columns are 70 apart and rows cycle through three heights: the third walker (placed 2)
        // stands at 200, 160, the fourth at 270, 80. The eighth is at x 550, still inside the
        // turning point at 600.
        room.place("DemoWalker", 60 + placed * 70, 80 + (placed % 3) * 40, {{"sprite_index", s.number}});
        if (++placed == 8) break;
    }
    return number;
}

}  // namespace gloam
