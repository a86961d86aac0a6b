#include "app/game_setup.h"

#include "battle/register_battle.h"
#include "core/register_core.h"
#include "core/text/register_text.h"
#include "online/register_online.h"
#include "online/register_title.h"
#include "platform/engine/game.h"
#include "player/register_player.h"
#include "world/register_world.h"

namespace gloam {

namespace {
struct KeysPassThrough : gd::Instance {
    void onStep() override { game().gotoRoom(game().roomNumber("room_mainmenu")); }
    void onDraw() override {}
};
}  // namespace

void setupGame(gd::Game& game, bool demo) {
    register_core(game);
    register_text(game);
    register_player(game);
    register_online(game);
    register_title(game);
    register_battle(game);
    register_world(game);
    // Until the keyboard rooms are built, start-up goes on to the title after one frame there.
    if (int keys = game.roomNumber("room_keys"); keys >= 0 && !game.roomDefined(keys)) {
        game.addKind<KeysPassThrough>("KeysPassThrough");
        game.defineRoom(keys).place("KeysPassThrough", 0, 0);
    }
    int demoRoom = registerDemo(game);
    int begin = game.roomNumber("room_begin");
    game.setFirstRoom(demo || begin < 0 || !game.kind("GlobalCont") ? demoRoom : begin);
}

bool titleRouteBuilt(const gd::Game& game) {
    int keys = game.roomNumber("room_keys");
    return keys >= 0 && game.roomDefined(keys);
}

}  // namespace gloam
