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
    a.expectRows("sprites.json", a.sprites.size(), 1201);  // with the battle bar, cursor, Miss, Slice and HP bar, and the save point
    a.expectRows("sounds.json", a.sounds.size(), 115);
    { auto b = game.addKind<GlobalCont>("GlobalCont"); GlobalCont::describe(b); }

    { auto b = game.addKind<KeyCont>("KeyCont"); KeyCont::describe(b); }

    game.addKind<Event>("Event");
    { auto b = game.addKind<Fade>("Fade"); Fade::describe(b); }
    { auto b = game.addKind<Escape>("Escape"); Escape::describe(b); }
    game.addKind<Camera>("Camera");
    game.addKind<GameOver>("GameOver");

    { auto b = game.addKind<RoomDoor>("RoomDoor"); RoomDoor::describe(b); }
    { auto b = game.addKind<Pathway>("Pathway", "RoomDoor"); Pathway::describe(b); }
    { auto b = game.addKind<Shopway>("Shopway", "RoomDoor"); Shopway::describe(b); }
    { auto b = game.addKind<Saveway>("Saveway", "RoomDoor"); Saveway::describe(b); }
    { auto b = game.addKind<Resetway>("Resetway", "RoomDoor"); Resetway::describe(b); }

    { auto b = game.addKind<Interactible>("Interactible"); Interactible::describe(b); }
    game.addKind<Solid>("Solid");

    { auto b = game.addKind<PopUp>("PopUp"); PopUp::describe(b); }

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
