#include "world/room_intro_test.h"

#include "platform/engine/game.h"

namespace gloam {

namespace {
// The wall sprite is 20 x 20; a wall is placed by its top-left corner and scaled.
void wall(gd::RoomDef& r, double x, double y, double w, double h) {
    r.place("Solid", x, y, {{"image_xscale", w / 20}, {"image_yscale", h / 20}, {"visible", 0}});
}
}  // namespace

void define_room_intro_test(gd::Game& game) {
    gd::RoomDef& r = game.defineRoom(23);
    r.width = 960;
    r.height = 720;
    r.instances.clear();
    r.views[0].enabled = true;
    r.views[0].w = 640;
    r.views[0].h = 480;
    const int wallSprite = game.spriteNumber("sprSolid");
    wall(r, 0, 0, 960, 20);
    wall(r, 0, 700, 960, 20);
    wall(r, 0, 0, 20, 720);
    wall(r, 940, 0, 20, 720);
    // A block in the middle of the hall, with corners to slide around.
    wall(r, 300, 200, 80, 40);
    for (auto& pi : r.instances) pi.settings.emplace_back("sprite_index", wallSprite);

    r.place("NPC", 240, 273,
            {{"sprite_index", 1080}, {"text[0]", "Bienvenido al vestíbulo."}, {"text[1]", "Las puertas llevan a todas partes."}});
    r.place("testNPC", 120, 200, {{"text[0]", "Hola."}, {"face[0]", 0}});
    // The door back to the arrival point.
    r.place("Pathway", 600, 600, {{"path_dest", 23}, {"dest_x", 188}, {"dest_y", 273}});
}

}  // namespace gloam
