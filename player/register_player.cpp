#include "player/register_player.h"

#include "platform/engine/game.h"
#include "player/Button.h"
#include "player/CMenu.h"
#include "player/Shop.h"
#include "player/effects.h"
#include "player/items.h"
#include "player/Entity.h"
#include "player/InsideBase.h"
#include "core/Interactible.h"
#include "player/NPC.h"
#include "player/OutsideBase.h"
#include "player/Player.h"
#include "player/PlayerOther.h"
#include "core/Solid.h"
#include "core/player_helpers.h"
#include "player/skin_tables.h"
#include "player/testNPC.h"

namespace gloam {

namespace {

// After KeyCont (priority 100), so the avatar reads this frame's action states.
constexpr int kPlayerPriority = 200;

template <class T>
void lookFields(gd::KindBuilder<T>& b) {
    b.template field<int>("walk_down", &T::walk_down)
        .template field<int>("walk_up", &T::walk_up)
        .template field<int>("walk_right", &T::walk_right)
        .template field<int>("walk_left", &T::walk_left)
        .template array<int>("dance_sprite", &T::dance_sprite)
        .template field<double>("dance_speed", &T::dance_speed)
        .template field<int>("skin_canidle", &T::skin_canidle)
        .template field<int>("skin_idlewalkdown", &T::skin_idlewalkdown)
        .template field<int>("skin_idlewalkup", &T::skin_idlewalkup)
        .template field<int>("skin_idlewalkleft", &T::skin_idlewalkleft)
        .template field<int>("skin_idlewalkright", &T::skin_idlewalkright)
        .template field<int>("skin_font", &T::skin_font)
        .template array<int>("skin_sound", &T::skin_sound)
        .template field<int>("skin_soul_type", &T::skin_soul_type)
        .template field<std::string>("skin_name", &T::skin_name)
        .template field<double>("skinlist", &T::skinlist)
        .template field<double>("outfitlist", &T::outfitlist);
}

}  // namespace

void register_player(gd::Game& game) {
    game.addKind<Entity>("Entity")
        .field("face", &Entity::face)
        .field("xSPD", &Entity::xSPD)
        .field("ySPD", &Entity::ySPD);
    game.addKind<NPC>("NPC", "Interactible").array("text", &NPC::text).field("sound", &NPC::sound);
    game.addKind<testNPC>("testNPC", "Interactible")
        .array("text", &testNPC::text)
        .array("face", &testNPC::face)
        .array("face_index", &testNPC::face_index)
        .array("font", &testNPC::font)
        .array("sound", &testNPC::sound)
        .array("code", &testNPC::code)
        .field("sprite_down", &testNPC::sprite_down)
        .field("sprite_up", &testNPC::sprite_up)
        .field("sprite_left", &testNPC::sprite_left)
        .field("sprite_right", &testNPC::sprite_right)
        .field("fade_away", &testNPC::fade_away);
    game.addKind<OutsideBase>("OutsideBase");
    game.addKind<InsideBase>("InsideBase");
    game.addKind<Button>("Button");

    {
        auto b = game.addKind<Player>("Player", "Entity");
        b.priority(kPlayerPriority)
            .field("spd", &Player::spd)
            .field("defaultspd", &Player::defaultspd)
            .field("runspd", &Player::runspd)
            .field("img_spd", &Player::img_spd)
            .field("defaultimg_spd", &Player::defaultimg_spd)
            .field("runimg_spd", &Player::runimg_spd)
            .field("dir", &Player::dir)
            .field("dirStore", &Player::dirStore)
            .field("interactRange", &Player::interactRange)
            .field("primaryEnable", &Player::primaryEnable)
            .field("p", &Player::p)
            .field("auto_down", &Player::auto_down)
            .field("auto_up", &Player::auto_up)
            .field("auto_left", &Player::auto_left)
            .field("auto_right", &Player::auto_right)
            .field("onlineState", &Player::onlineState)
            .field("playerName", &Player::playerName)
            .field("NameColor", &Player::NameColor)
            .field("Role2", &Player::Role2)
            .field("cooldown", &Player::cooldown)
            .field("yOffset", &Player::yOffset)
            .field("image_index2", &Player::image_index2)
            .field("preview", &Player::preview)
            .field("badge_index", &Player::badge_index);
        lookFields(b);
    }
    {
        auto b = game.addKind<PlayerOther>("PlayerOther");
        b.field("player_id", &PlayerOther::player_id)
            .field("name", &PlayerOther::name)
            .field("PlayerID", &PlayerOther::PlayerID)
            .field("playerName", &PlayerOther::playerName)
            .field("yOffset", &PlayerOther::yOffset)
            .field("ghostOther", &PlayerOther::ghostOther)
            .field("NameColor", &PlayerOther::NameColor)
            .field("Role2", &PlayerOther::Role2)
            .field("pvpStatus", &PlayerOther::pvpStatus)
            .field("badge_index", &PlayerOther::badge_index)
            .field("tuvrisstate", &PlayerOther::tuvrisstate)
            .field("preview", &PlayerOther::preview);
        lookFields(b);
    }

    game.addScript("player_stop", [](gd::Game& g, gd::Instance*, const std::vector<gd::Value>&) {
        player_stop(g);
        return gd::Value(0);
    });
    game.addScript("player_start", [](gd::Game& g, gd::Instance* self, const std::vector<gd::Value>&) {
        player_start(g, self);
        return gd::Value(0);
    });
    game.addScript("scr_depth", [](gd::Game&, gd::Instance* self, const std::vector<gd::Value>&) {
        if (self) scr_depth(*self);
        return gd::Value(0);
    });
    game.addScript("scrPlayerApplySkin", [](gd::Game& g, gd::Instance*, const std::vector<gd::Value>& a) {
        scrPlayerApplySkin(g, a.empty() ? 0 : a[0].num());
        return gd::Value(0);
    });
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
