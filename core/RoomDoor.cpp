#include "core/RoomDoor.h"

#include "core/Event.h"
#include "core/core_util.h"
#include "online/zov_save.h"
#include "player/player_helpers.h"

void RoomDoor::onCreate() {
    int spr = game().spriteNumber("sprDoor");
    if (spr >= 0 && sprite_index == gd::kNoSprite) sprite_index = spr;
    visible = false;
}

void RoomDoor::onRoomStart() { triggered = 0; }

void RoomDoor::arrivalPoint(const gd::Instance* player) {
    auto axis = [&](const gd::Value& d, double own) {
        return d.isText() && d.text() == "player" ? own : d.num();
    };
    temp_dest_x = axis(dest_x, player ? player->x : 0);
    temp_dest_y = axis(dest_y, player ? player->y : 0);
}

void Pathway::onCollision(gd::Instance& other) {
    if (!other.isA("Player")) return;
    player_stop(game());
    if (triggered) return;
    triggered = 1;
    arrivalPoint(&other);
    FadeSwitchSequence(game(), path_dest, temp_dest_x, temp_dest_y, fadeSpeed);
}

void Shopway::onCollision(gd::Instance& other) {
    if (!other.isA("Player")) return;
    gd::Game& g = game();
    player_stop(g);
    if (triggered) return;
    triggered = 1;
    double w = 0;
    if (const gd::SpriteInfo* s = g.sprite(sprite_index)) w = s->width * image_xscale;
    g.global("shopX") = x + w / 2;
    g.global("shopY") = other.y + 10;
    g.global("shopRoom") = g.roomIndex();
    arrivalPoint(&other);
    event_append(g, step::fadeController, {FadeOut, fadeSpeed});
    event_append(g, step::switchShop, {path_dest, temp_dest_x, temp_dest_y});
    nextEvent(g);
}

void Saveway::onCollision(gd::Instance& other) {
    if (!other.isA("Player") || triggered) return;
    triggered = 1;
    gd::Game& g = game();
    if (zov_player_ini_read(g, "Basic Stat", "Team", 0).num() == 0) {
        g.global("saveID") = -10;
        zov_autosave(g, this, 1);
    }
}

void Resetway::onCollision(gd::Instance& other) {
    if (!other.isA("Player") || triggered) return;
    triggered = 1;
    gd::Game& g = game();
    other.destroy();
    zov_format(g);
    int room = g.roomNumber("room_init");
    if (room >= 0) g.gotoRoom(room);
    g.global("initReset") = 0;
}
