/*
 * Shows another player's avatar from values the service reports. Each step fetches name, frame,
 * offset and ghost state and makes them fit to draw; the drawing methods then decide whether the
 * avatar, its reflection and its name appear. The service is mostly asked through PlayerID, which
 * onDraw() copies from player_id at its end and which is therefore -1 until the first drawing.
 */
#include "player/PlayerOther.h"

#include <cmath>

#include "core/core_util.h"
#include "player/Player.h"
#include "player/service_link.h"

namespace gloam {

namespace {
double num(gd::Game& g, std::string_view name) { return g.global(name).num(); }

bool inHouseRooms(gd::Game& g) {
    return in_room(g, "room_brisselm_tuvrishouse") || in_room(g, "room_surface_tuvrishouse");
}

bool inAvatarFreeRoom(gd::Game& g) {
    return in_room(g, "room_combat") || in_room(g, "room_mainmenu") || in_room(g, "room_shop") ||
           in_room(g, "room_pvp") || in_room(g, "room_menu");
}

// A missing local avatar counts as an encounter, so the other avatars are not drawn without one.
bool localEncounter(gd::Game& g) {
    Player* p = g.first<Player>();
    return !p || p->onlineState == "encounter";
}
}  // namespace

void PlayerOther::onCreate() {
    gd::Game& g = game();
    skinlist = 0;
    outfitlist = 0;
    preview = 1;
    scrSkins(g, *this, false);
    // Must follow scrSkins, so that the placeholder replaces the walking sprites of the look it
    // applied.
    walk_down = walk_up = walk_right = walk_left = kPlaceholderSprite;
    dance_sprite[0] = dance_sprite[1] = kPlaceholderSprite;
    dance_speed = 0;
    skin_font = 15;
    skin_sound.assign(4, 53);
    skin_soul_type = 1;
    alarm[0] = 120;
    alarm[1] = 5;
    alarm[3] = 5;
}

// Alarm 0 fetches the duel marker in lower case and sets alarm 1, which clears it 800 later. Both
// leave the marker alone unless pvp_enable is 1. Alarm 3 repeats and keeps the badge current.
void PlayerOther::onAlarm(int n) {
    gd::Game& g = game();
    if (n == 0) {
        if (num(g, "pvp_enable") == 1) pvpStatus = gd::lower(avatar_svc::other_get_string(g, player_id, "pvpStatusFight"));
        alarm[1] = 800;
    } else if (n == 1) {
        if (num(g, "pvp_enable") == 1) pvpStatus = "";
    } else if (n == 3) {
        double b = avatar_svc::other_get_real(g, PlayerID, "badge_index");
        // A value that is not finite becomes -1, the same as the field's initial value.
        badge_index = std::isfinite(b) ? b : -1;
        alarm[3] = 60;
    }
}

// What arrives from the other client is outside input: a sprite this build does
// not know shows the placeholder, a frame is kept finite.
void PlayerOther::checkLook() {
    if (sprite_index < 0 || !game().sprite(sprite_index)) sprite_index = kPlaceholderSprite;
    if (!std::isfinite(image_index) || image_index < 0) image_index = 0;
    const gd::SpriteInfo* s = game().sprite(sprite_index);
    // Wraps a frame past the end: with 4 frames, 5.7 is floored to 5 and becomes 1, while 3.5 is
    // in range and stays as it is.
    if (s && image_index >= s->frames) image_index = std::fmod(std::floor(image_index), s->frames);
}

void PlayerOther::onStep() {
    gd::Game& g = game();
    // A ghost only when the service vouches that the player is an administrator.
    bool ghost = avatar_svc::other_get_real(g, PlayerID, "ghost") > 0.5;
    // Both conditions are needed; a ghost flag from a player who is no administrator is ignored,
    // and the avatar is drawn normally.
    ghostOther = ghost && avatar_svc::other_admin(g, PlayerID) ? 1 : 0;
    double yo = avatar_svc::other_get_real(g, PlayerID, "yOffset");
    yOffset = std::isfinite(yo) ? yo : 30;
    playerName = avatar_svc::other_get_string(g, PlayerID, "name");
    image_index = avatar_svc::other_get_real(g, PlayerID, "image_index");
    // Has to come right after image_index is taken over unchecked from the service.
    checkLook();

    if (avatar_svc::other_get_real(g, PlayerID, "room") == g.roomIndex()) {
        // A smaller depth is drawn in front, so -y puts avatars lower on the screen before those
        // higher up. With the ghost global set, the value lies in front of every place in the
        // room: a height of 480 gives -485, while y 480 alone would give -480.
        depth = num(g, "ghost") == 0 ? -y : -g.roomHeight() - 5;
        if (in_room(g, "room_home_4") || in_room(g, "room_newhome_6")) {
            preview = 1;
            // These are the two rooms with a mirror. onDrawBegin() compares the current sprite
            // with the four walking sprites, so they must belong to the player's real look and not
            // to the placeholder.
            skinlist = avatar_svc::other_get_real(g, PlayerID, "skin");
            outfitlist = avatar_svc::other_get_real(g, PlayerID, "outfit");
            scrSkins(g, *this, false);
        }
    }
}

void PlayerOther::onDrawBegin() {
    gd::Game& g = game();
    // Repeated before drawing, so that a sprite or frame set after the step is checked too.
    checkLook();
    Player* local = g.first<Player>();
    bool mirror = (local && local->onlineState != "encounter" && ghostOther == 0 && in_room(g, "room_home_4")) ||
                  in_room(g, "room_newhome_6");
    if (!mirror) return;
    // The reflection faces the other way: walking up, away from the viewer, shows the front. Left
    // and right swap as well, and the negative x scale below flips them. Any other sprite, such as
    // a dance, leaves s at -1 and has no reflection.
    int s = -1;
    if (sprite_index == walk_left) s = walk_right;
    else if (sprite_index == walk_right) s = walk_left;
    else if (sprite_index == walk_down) s = walk_up;
    else if (sprite_index == walk_up) s = walk_down;
    if (s < 0 || !g.sprite(s)) return;
    // Height is mirrored across the room: with a height of 240, y 200 is drawn at 36, and walking
    // up to y 150 brings the image down to 86.
    g.drawSpriteExt(s, image_index, x, g.roomHeight() - y - 4, -image_xscale, image_yscale, image_angle, image_blend,
                    image_alpha);
}

// A player in the kitchen is seen only from the kitchen, and one on the roof from everywhere but
// the kitchen. Any other state is always shown.
bool PlayerOther::layerShows(const std::string& other, const std::string& local) {
    if (other == "kitchen") return local == "kitchen";
    if (other == "roof") return local != "kitchen";
    return true;
}

void PlayerOther::onDraw() {
    gd::Game& g = game();
    checkLook();
    if (!localEncounter(g)) {
        if (inHouseRooms(g)) {
            tuvrisstate = avatar_svc::other_get_string(g, PlayerID, "tuvrisstate");
            gd::Instance* holder = g.kind("obj_tuvris_kitchen") ? g.first("obj_tuvris_kitchen") : nullptr;
            // Without the kitchen object the local side counts as outside the kitchen, which hides
            // players who are in it.
            std::string local = holder ? holder->get("state").str() : "notkitchen";
            visible = layerShows(tuvrisstate, local);
        }
        if (!inAvatarFreeRoom(g) && visible) {
            if (ghostOther == 0) {
                g.drawSpriteExt(sprite_index, image_index, x, y, image_xscale, image_yscale, image_angle, image_blend,
                                image_alpha);
                if (num(g, "name_style") != 2) call_if(g, "zov_draw_name", {0}, this);
            } else if (avatar_svc::self_admin(g)) {
                // Administrators see a ghost at reduced opacity, 1 becoming 0.5, and its name
                // appears whatever name_style says; for others nothing is drawn.
                g.drawSpriteExt(sprite_index, image_index, x, y, image_xscale, image_yscale, image_angle, image_blend,
                                image_alpha - 0.5);
                call_if(g, "zov_draw_name", {0}, this);
            }
        }
    }
    PlayerID = player_id;
}

void PlayerOther::onMousePressed(int button) {
    gd::Game& g = game();
    // Only the left button counts, and only for an administrator away from Android.
    if (button != 0 || g.isAndroid() || num(g, "Android") == 1 || !avatar_svc::self_admin(g)) return;
    call_if(g, "zov_popup", {"Username copied to the clipboard.", 32768});
    g.setClipboard(avatar_svc::other_get_string(g, PlayerID, "name"));
}

void PlayerOther::describe(gd::KindBuilder<PlayerOther>& b) {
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
    look_fields(b);
}

}  // namespace gloam
