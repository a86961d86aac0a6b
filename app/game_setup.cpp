#include "app/game_setup.h"

#include "battle/register_battle.h"
#include "core/register_core.h"
#include "core/service_keys.h"
#include "core/text/register_text.h"
#include "online/register_online.h"
#include "online/register_title.h"
#include "platform/engine/game.h"
#include "platform/engine/room_files.h"
#include "platform/service/client.h"
#include "platform/service/svc.h"
#include "player/register_pickers.h"
#include "player/register_player.h"
#include "world/register_world.h"

namespace gloam {

void setupGame(gd::Game& game, bool demo) {
    gd::service::client(game).setUpdateKey(service_keys::kVersionSection, service_keys::kVersionKey);
    register_core(game);
    register_text(game);
    register_player(game);
    register_pickers(game);
    register_online(game);
    register_title(game);
    register_battle(game);
    register_world(game);
    // The authored rooms (data/rooms), once every kind they place is registered. A room's
    // own set-up code may be attached before or after: the files keep it.
    gd::loadRoomFiles(game);
    int demoRoom = registerDemo(game);
    int begin = game.roomNumber("room_begin");
    game.setFirstRoom(demo || begin < 0 || !game.kind("GlobalCont") ? demoRoom : begin);
}

bool titleRouteBuilt(const gd::Game& game) {
    int keys = game.roomNumber("room_keys"), title = game.roomNumber("room_mainmenu");
    return keys >= 0 && game.roomDefined(keys) && title >= 0 && game.roomDefined(title);
}

}  // namespace gloam
