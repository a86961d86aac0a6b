#include "world/register_world.h"

#include "world/MusicCont.h"
#include "world/music_table.h"
#include "core/roomAU.h"

namespace gloam {

void register_world(gd::Game& game) {
    load_room_music(game);
    { auto b = game.addKind<MusicCont>("MusicCont"); MusicCont::describe(b); }
    game.addScript("roomAU", [](gd::Game& g, gd::Instance*, const std::vector<gd::Value>& a) {
        return gd::Value(roomAU(g, a.empty() ? g.roomIndex() : a[0].i()));
    });
}

}  // namespace gloam
