/*
 * Reacts to the avatar touching a placed area. Pathway and Shopway stop it, work out the arrival
 * point and start a fade and switch, Saveway may call the autosave script, and Resetway calls
 * zov_format and heads for room_init. They share triggered, cleared at room start, so lasting
 * contact fires once.
 */
#include "core/RoomDoor.h"

#include "core/Event.h"
#include "core/core_util.h"
#include "core/player_helpers.h"

namespace gloam {

void RoomDoor::onCreate() {
    int spr = game().spriteNumber("sprDoor");
    // A sprite already set is kept; sprDoor fills in only when it exists.
    if (spr >= 0 && sprite_index == gd::kNoSprite) sprite_index = spr;
    visible = false;
}

void RoomDoor::onRoomStart() { triggered = 0; }

// Each axis is resolved alone: dest_x "player" and dest_y 20 with the avatar at x 150 give (150,
// 20). Without a player, a "player" axis becomes 0.
void RoomDoor::arrivalPoint(const gd::Instance* player) {
    auto axis = [&](const gd::Value& d, double own) {
        return d.isText() && d.text() == "player" ? own : d.num();
    };
    temp_dest_x = axis(dest_x, player ? player->x : 0);
    temp_dest_y = axis(dest_y, player ? player->y : 0);
}

void Pathway::onCollision(gd::Instance& other) {
    if (!other.isA("Player") || game().roomChangePending()) return;
    // Comes before the triggered test, so the avatar is stopped again on every contact while the
    // fade runs.
    player_stop(game());
    if (triggered) return;
    triggered = 1;
    arrivalPoint(&other);
    FadeSwitchSequence(game(), path_dest, temp_dest_x, temp_dest_y, fadeSpeed);
}

void Shopway::onCollision(gd::Instance& other) {
    if (!other.isA("Player") || game().roomChangePending()) return;
    gd::Game& g = game();
    player_stop(g);
    if (triggered) return;
    triggered = 1;
    double w = 0;
    if (const gd::SpriteInfo* s = g.sprite(sprite_index)) w = s->width * image_xscale;
    // The horizontal middle of the door: x 100, width 20 and scale 2 give 120. Without a sprite it
    // is plain x.
    g.global("shopX") = x + w / 2;
    g.global("shopY") = other.y + 10;
    g.global("shopRoom") = g.roomIndex();
    arrivalPoint(&other);
    // The fade is queued ahead of the switch, and nextEvent comes after both are in place.
    event_append(g, step::fadeController, {FadeOut, fadeSpeed});
    event_append(g, step::switchShop, {path_dest, temp_dest_x, temp_dest_y});
    nextEvent(g);
}

void Saveway::onCollision(gd::Instance& other) {
    if (!other.isA("Player") || triggered || game().roomChangePending()) return;
    triggered = 1;
    gd::Game& g = game();
    // Autosaves only when the stored value reads 0; saveID is set before the script runs.
    if (g.callScript("zov_player_ini_read", {gd::Value("Basic Stat"), gd::Value("Team"), gd::Value(0)}).num() == 0) {
        g.global("saveID") = -10;
        g.callScript("zov_autosave", {gd::Value(1)}, this);
    }
}

void Resetway::onCollision(gd::Instance& other) {
    if (!other.isA("Player") || triggered || game().roomChangePending()) return;
    triggered = 1;
    gd::Game& g = game();
    other.destroy();
    g.callScript("zov_format");
    int room = g.roomNumber("room_init");
    // Without a room_init only the room change is skipped.
    if (room >= 0) g.gotoRoom(room);
    g.global("initReset") = 0;
}

void RoomDoor::describe(gd::KindBuilder<RoomDoor>& b) {
    b.field("path_dest", &RoomDoor::path_dest)
        .field("dest_x", &RoomDoor::dest_x)
        .field("dest_y", &RoomDoor::dest_y)
        .field("temp_dest_x", &RoomDoor::temp_dest_x)
        .field("temp_dest_y", &RoomDoor::temp_dest_y)
        .field("fadeSpeed", &RoomDoor::fadeSpeed)
        .field("triggered", &RoomDoor::triggered);
}

void Pathway::describe(gd::KindBuilder<Pathway>& b) {
    b.contact("Player");
}

void Shopway::describe(gd::KindBuilder<Shopway>& b) {
    b.contact("Player");
}

void Saveway::describe(gd::KindBuilder<Saveway>& b) {
    b.field("place", &Saveway::place).contact("Player");
}

void Resetway::describe(gd::KindBuilder<Resetway>& b) {
    b.contact("Player");
}

}  // namespace gloam
