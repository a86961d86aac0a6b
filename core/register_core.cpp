#include "core/register_core.h"

#include "core/Event.h"
#include "core/GlobalCont.h"
#include "core/KeyCont.h"
#include "core/RoomDoor.h"
#include "core/Interactible.h"
#include "core/Solid.h"
#include "core/room_begin.h"
#include "core/toasts.h"
#include "core/keyboard/OnScreenKeyboard.h"
#include "core/touch/AndroidControl.h"

namespace gloam {

void register_event_steps(gd::Game& game);  // core/Event.cpp

void register_core(gd::Game& game) {
    // What the engine's tables must hold for this game (objects and scripts list only
    // the fixed numbers, so they grow as kinds are added).
    const gd::Assets& a = game.assets();
    a.expectRows("rooms.json", a.rooms.size(), 365);
    a.expectRows("patterns.json", a.patterns.size(), 43);
    a.expectRows("fonts.json", a.fonts.size(), 17);
    a.expectRows("sprites.json", a.sprites.size(), 1289);  // with the battle bar, cursor, Miss, Slice and HP bar, the save point, the rooms' decor, props and edge tiles, the monsters' bullets and parts, and the monsters of the rooms
    a.expectRows("sounds.json", a.sounds.size(), 115);
    game.addDescribed<GlobalCont>("GlobalCont");

    game.addDescribed<KeyCont>("KeyCont");

    game.addKind<Event>("Event");
    game.addDescribed<Fade>("Fade");
    game.addDescribed<Escape>("Escape");
    game.addKind<Camera>("Camera");
    game.addKind<GameOver>("GameOver");

    game.addDescribed<RoomDoor>("RoomDoor");
    game.addDescribed<Pathway>("Pathway", "RoomDoor");
    game.addDescribed<Shopway>("Shopway", "RoomDoor");
    game.addDescribed<Saveway>("Saveway", "RoomDoor");
    game.addDescribed<Resetway>("Resetway", "RoomDoor");

    game.addDescribed<Interactible>("Interactible");
    game.addKind<Solid>("Solid");

    game.addDescribed<PopUp>("PopUp");

    register_event_steps(game);
    game.addScript("zov_popup", [](gd::Game& g, gd::Instance*, const std::vector<gd::Value>& a) {
        zov_popup(g, a.empty() ? "" : a[0].str(), a.size() > 1 ? static_cast<gd::Colour>(a[1].num()) : gd::kWhite);
        return gd::Value(0);
    });
    define_room_begin(game);
    register_touch(game);
    register_keyboard(game);
}

}  // namespace gloam
