#include "app/game_setup.h"

#include "core/service_keys.h"
#include "platform/engine/game.h"
#include "platform/service/client.h"
#include "platform/service/svc.h"

// Subsystems join as they are written.
#if __has_include("core/register_core.h")
#include "core/register_core.h"
#define GD_HAS_CORE 1
#endif
#if __has_include("core/text/register_text.h")
#include "core/text/register_text.h"
#define GD_HAS_TEXT 1
#endif
#if __has_include("player/register_player.h")
#include "player/register_player.h"
#define GD_HAS_PLAYER 1
#endif
#if __has_include("online/register_online.h")
#include "online/register_online.h"
#define GD_HAS_ONLINE 1
#endif
#if __has_include("battle/register_battle.h")
#include "battle/register_battle.h"
#define GD_HAS_BATTLE 1
#endif
#if __has_include("world/register_world.h")
#include "world/register_world.h"
#define GD_HAS_WORLD 1
#endif

namespace gd {

void setupGame(Game& game, bool demo) {
    service::client(game).setUpdateKey(service_keys::kVersionSection, service_keys::kVersionKey);
#ifdef GD_HAS_CORE
    register_core(game);
#endif
#ifdef GD_HAS_TEXT
    register_text(game);
#endif
#ifdef GD_HAS_PLAYER
    register_player(game);
#endif
#ifdef GD_HAS_ONLINE
    register_online(game);
#endif
#ifdef GD_HAS_BATTLE
    register_battle(game);
#endif
#ifdef GD_HAS_WORLD
    register_world(game);
#endif
    int demoRoom = registerDemo(game);
    int begin = game.roomNumber("room_begin");
    game.setFirstRoom(demo || begin < 0 || !game.kind("GlobalCont") ? demoRoom : begin);
}

bool titleRouteBuilt(const Game& game) {
    int keys = game.roomNumber("room_keys");
    return keys >= 0 && game.roomDefined(keys);
}

}  // namespace gd
