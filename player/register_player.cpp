/*
 * Loads the skin data, then makes the avatar kinds and their helper functions known to the engine
 * by name. Kinds added through addDescribed or addKind may name a parent kind. The scripts are
 * thin lambdas that unpack the engine's arguments, call the C++ function and return 0, as none has
 * a result to give. Items, shop, effects and menu add their own registrations at the end.
 */
#include "player/register_player.h"

#include "platform/engine/game.h"
#include "player/Button.h"
#include "player/CMenu.h"
#include "player/Shop.h"
#include "player/effects.h"
#include "player/items.h"
#include "player/Entity.h"
#include "player/InsideBase.h"
#include "player/NPC.h"
#include "player/OutsideBase.h"
#include "player/Player.h"
#include "player/PlayerOther.h"
#include "core/player_helpers.h"
#include "player/skin_tables.h"
#include "player/testNPC.h"

namespace gloam {

void register_player(gd::Game& game) {
    // Both loads come first, so a skin data file that is refused with an exception stops the
    // set-up before any kind is added.
    load_skin_catalogue(game);
    load_skin_tables(game);
    game.addDescribed<Entity>("Entity");
    game.addDescribed<NPC>("NPC", "Interactible");
    game.addDescribed<testNPC>("testNPC", "Interactible");
    game.addKind<OutsideBase>("OutsideBase");
    game.addKind<InsideBase>("InsideBase");
    game.addKind<Button>("Button");

    game.addDescribed<Player>("Player", "Entity");
    game.addDescribed<PlayerOther>("PlayerOther");

    game.addScript("player_stop", [](gd::Game& g, gd::Instance*, const std::vector<gd::Value>&) {
        player_stop(g);
        return gd::Value(0);
    });
    game.addScript("player_start", [](gd::Game& g, gd::Instance* self, const std::vector<gd::Value>&) {
        player_start(g, self);
        return gd::Value(0);
    });
    // scr_depth takes a reference, so a call without an instance does nothing.
    game.addScript("scr_depth", [](gd::Game&, gd::Instance* self, const std::vector<gd::Value>&) {
        if (self) scr_depth(*self);
        return gd::Value(0);
    });
    // Called without an argument it applies skin 0.
    game.addScript("scrPlayerApplySkin", [](gd::Game& g, gd::Instance*, const std::vector<gd::Value>& a) {
        scrPlayerApplySkin(g, a.empty() ? 0 : a[0].num());
        return gd::Value(0);
    });
    // The four table scripts build on each other: this one must run before scrPVPMusic and
    // scrPVPBattleSprite, which size their rows by the outfit counts it fills in.
    game.addScript("scrPlayerOutfit", [](gd::Game& g, gd::Instance*, const std::vector<gd::Value>&) {
        scrPlayerOutfit(g);
        return gd::Value(0);
    });
    game.addScript("scrPlayerPVP", [](gd::Game& g, gd::Instance*, const std::vector<gd::Value>&) {
        scrPlayerPVP(g);
        return gd::Value(0);
    });
    game.addScript("scrPVPMusic", [](gd::Game& g, gd::Instance*, const std::vector<gd::Value>&) {
        scrPVPMusic(g);
        return gd::Value(0);
    });
    game.addScript("scrPVPBattleSprite", [](gd::Game& g, gd::Instance*, const std::vector<gd::Value>&) {
        scrPVPBattleSprite(g);
        return gd::Value(0);
    });

    register_items(game);
    register_shop(game);
    register_effects(game);
    register_cmenu(game);

}

}  // namespace gloam
