#include "world/register_world.h"

#include "world/MusicCont.h"
#include "world/builtin_texts.h"
#include "world/escalators.h"
#include "world/house_layers.h"
#include "world/passages.h"
#include "world/props.h"
#include "world/room_setup.h"
#include "world/shopData.h"
#include "world/talk_fight.h"
#include "world/talkers.h"
#include "world/music_table.h"
#include "world/area_names.h"
#include "core/roomAU.h"

namespace gloam {

namespace {

// Kinds the area rooms place whose behaviour is not built yet (the look-only
// props, the staff-only instance, the trapdoor when the player layer has none): they stand in their rooms
// and keep their settings, so the rooms load and can be walked.
class WorldPlaceholder : public gd::Instance {};

// A kind another layer already registered keeps its own class.
void register_placeholders(gd::Game& game) {
    if (!game.kind("obj_ruins_trap")) game.addKind<WorldPlaceholder>("obj_ruins_trap");
    if (!game.kind("obj_prop")) game.addKind<WorldPlaceholder>("obj_prop");
    if (!game.kind("obj_staff_only")) game.addKind<WorldPlaceholder>("obj_staff_only");
}

}  // namespace

void register_world(gd::Game& game) {
    load_builtin_texts(game);
    register_talkers(game);
    register_passages(game);
    register_talk_fight(game);
    register_house_layers(game);
    register_escalators(game);
    register_props(game);
    register_shop_data(game);
    register_placeholders(game);
    define_area_room_setups(game);
    load_room_music(game);
    load_area_names(game);
    game.addDescribed<MusicCont>("MusicCont");
    game.addScript("roomAU", [](gd::Game& g, gd::Instance*, const std::vector<gd::Value>& a) {
        return gd::Value(roomAU(g, a.empty() ? g.roomIndex() : a[0].i()));
    });
}

}  // namespace gloam
