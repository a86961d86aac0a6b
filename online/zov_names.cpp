/*
 * Publishes the own avatar's state to other players and draws the name tags. zov_draw_name finds
 * the role of an avatar's player and leaves role and colour on the avatar as Role2 and NameColor;
 * scrPlayerSendData publishes that NameColor, so others get the colour of the last tag drawn. With
 * visiblename other than 1 the draw returns before it updates either.
 */
#include "online/zov_names.h"

#include <cstdint>

#include "core/core_util.h"
#include "core/draw_helpers.h"
#include "core/installation.h"
#include "platform/service/svc.h"
#include "player/SkinCatalogue.h"

namespace gloam {

// Starts from the admin rights and lets a configured role replace the result. VIP does not replace
// Admin, but Co-Owner and Owner do: an admin listed as VIP stays Admin, one listed as Owner
// becomes Owner. Any other role text changes nothing.
NameTag name_tag_role(gd::Game& game, bool admin, std::string_view name) {
    NameTag t = admin ? NameTag{"Admin", 6384127} : NameTag{"Player", 16777215};
    if (const RoleUser* r = installation(game).roleOf(name)) {
        if (r->role == "VIP" && !admin) t = {"VIP", 65535};
        else if (r->role == "Co-Owner") t = {"Co-Owner", 13402423};
        else if (r->role == "Owner") t = {"Owner", 15391129};
    }
    return t;
}

void scrPlayerSendData(gd::Game& game, gd::Instance& self) {
    gd::Game& g = game;
    if (in_room(g, "room_brisselm_tuvrishouse") || in_room(g, "room_surface_tuvrishouse")) {
        gd::Instance* layer = first_of(g, "obj_tuvris_kitchen");
        svc_self_set(g, "tuvrisstate", layer ? gd::Value(layer->get("state").str()) : gd::Value("notkitchen"));
    }
    svc_self_set(g, "badge_index", g.globalOr("badge", -1));
    svc_self_set(g, "name_color", self.get("NameColor"));
    svc_self_set(g, "sprite_index", self.sprite_index);
    svc_self_set(g, "image_index", self.image_index);
    const auto* look = dynamic_cast<const SkinLook*>(&self);
    // An avatar without a SkinLook part publishes soul type 1.
    svc_self_set(g, "soul_type", look ? look->skin_soul_type : 1);
    svc_self_set(g, "room", g.roomIndex());
    svc_self_set(g, "ghost", g.globalOr("ghost", 0));
    svc_self_set(g, "Level", g.globalOr("Level", 0));
    svc_self_set(g, "yOffset", self.get("yOffset"));
    svc_self_set(g, "skin", g.globalOr("skin", 0));
    svc_self_set(g, "outfit", g.globalOr("Outfit", 0));
}

void zov_draw_name(gd::Game& game, gd::Instance& self, int own) {
    gd::Game& g = game;
    if (g.globalOr("visiblename", 1).num() != 1) return;
    bool admin;
    std::string lookup, shown;
    const double yOffset = self.get("yOffset").num();
    if (own == 1) {
        admin = svc_self_admin_rights(g) != 0;
        lookup = shown = svc_self_name(g);
        self.set("pvpStatus", "");
        if (self.get("onlineState").str() == "encounter") {
            int bubble = g.spriteNumber("sprBubble");
            if (bubble >= 0) g.drawSprite(bubble, 2, self.x, self.y - yOffset - 12);
        }
    } else {
        const auto id = static_cast<std::int64_t>(self.get("player_id").num());
        admin = svc_other_admin_rights(g, id) != 0;
        // Two copies, because the marker below goes on the shown name only; the role lookup needs
        // the plain one.
        lookup = shown = svc_other_get_string(g, id, "name");
        // The marker needs a machine fast enough to notice it.
        const double fps = g.realFrameRate();
        // pvpStatus is compared with the own name in lower case, so it has to be lower case itself
        // to match. The empty test keeps an empty status from matching an empty own name.
        if (!self.get("pvpStatus").str().empty() && self.get("pvpStatus").str() == gd::lower(svc_self_name(g)) &&
            fps > 20)
            shown = "[!]" + shown;
    }
    const NameTag t = name_tag_role(g, admin, lookup);
    self.set("Role2", t.role);
    self.set("NameColor", t.colour);
    draw_outline_name(self, shown, yOffset, 0, static_cast<gd::Colour>(t.colour));
}

void register_zov_names(gd::Game& game) {
    game.addScript("scrPlayerSendData", [](gd::Game& g, gd::Instance* self, const std::vector<gd::Value>&) {
        if (self) scrPlayerSendData(g, *self);
        return gd::Value(0);
    });
    game.addScript("zov_draw_name", [](gd::Game& g, gd::Instance* self, const std::vector<gd::Value>& a) {
        if (self) zov_draw_name(g, *self, a.empty() ? 0 : a[0].i());
        return gd::Value(0);
    });
}

}  // namespace gloam
