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
    a.expectRows("sprites.json", a.sprites.size(), 1168);
    a.expectRows("sounds.json", a.sounds.size(), 115);
    game.addKind<GlobalCont>("GlobalCont")
        .field("hp", &GlobalCont::hp)
        .field("maxHP", &GlobalCont::maxHP)
        .field("player_room", &GlobalCont::player_room)
        .field("player_x", &GlobalCont::player_x)
        .field("player_y", &GlobalCont::player_y)
        .priority(kGlobalContPriority);

    auto k = game.addKind<KeyCont>("KeyCont");
    k.priority(kKeyContPriority).field("players", &KeyCont::players);
#define GD_KEY(a) k.array("key_" #a, &KeyCont::key_##a);
    GD_KEY(outfit) GD_KEY(dance) GD_KEY(c) GD_KEY(skin) GD_KEY(message) GD_KEY(chat) GD_KEY(up) GD_KEY(down)
    GD_KEY(left) GD_KEY(right) GD_KEY(primary) GD_KEY(secondary) GD_KEY(pause)
#undef GD_KEY
#define GD_FIELD(f) k.field(#f, &KeyCont::f);
    GD_FIELD(bind_outfit) GD_FIELD(bind_dance) GD_FIELD(bind_c) GD_FIELD(bind_c2) GD_FIELD(bind_skin)
    GD_FIELD(bind_message) GD_FIELD(bind_chat) GD_FIELD(bind_up) GD_FIELD(bind_down) GD_FIELD(bind_left)
    GD_FIELD(bind_right) GD_FIELD(bind_primary) GD_FIELD(bind_primary2) GD_FIELD(bind_secondary)
    GD_FIELD(bind_secondary2) GD_FIELD(bind_pause)
    GD_FIELD(bind_outfitandroid) GD_FIELD(bind_danceandroid) GD_FIELD(bind_c_android) GD_FIELD(bind_skinandroid)
    GD_FIELD(bind_message_android) GD_FIELD(bind_chatandroid) GD_FIELD(bind_upandroid)
    GD_FIELD(bind_downandroid) GD_FIELD(bind_leftandroid) GD_FIELD(bind_rightandroid)
    GD_FIELD(bind_primaryandroid) GD_FIELD(bind_secondaryandroid) GD_FIELD(bind_pauseandroid)
#undef GD_FIELD

    game.addKind<Event>("Event");
    game.addKind<Fade>("Fade")
        .field("opacity", &Fade::opacity)
        .field("fadeSpeed", &Fade::fadeSpeed)
        .field("fadeDirection", &Fade::fadeDirection);
    game.addKind<Escape>("Escape").field("alpha", &Escape::alpha).field("num", &Escape::num).field("state",
                                                                                                   &Escape::state);
    game.addKind<Camera>("Camera");
    game.addKind<GameOver>("GameOver");

    game.addKind<RoomDoor>("RoomDoor")
        .field("path_dest", &RoomDoor::path_dest)
        .field("dest_x", &RoomDoor::dest_x)
        .field("dest_y", &RoomDoor::dest_y)
        .field("temp_dest_x", &RoomDoor::temp_dest_x)
        .field("temp_dest_y", &RoomDoor::temp_dest_y)
        .field("fadeSpeed", &RoomDoor::fadeSpeed)
        .field("triggered", &RoomDoor::triggered);
    game.addKind<Pathway>("Pathway", "RoomDoor").contact("Player");
    game.addKind<Shopway>("Shopway", "RoomDoor").contact("Player");
    game.addKind<Saveway>("Saveway", "RoomDoor").field("place", &Saveway::place).contact("Player");
    game.addKind<Resetway>("Resetway", "RoomDoor").contact("Player");

    game.addKind<Interactible>("Interactible").field("speechi", &Interactible::speechi);
    game.addKind<Solid>("Solid");

    game.addKind<PopUp>("PopUp").field("music", &PopUp::music).field("color", &PopUp::color).field("f", &PopUp::f)
        .field("state", &PopUp::state);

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
