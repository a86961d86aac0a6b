/*
 * Opens a dialog in the middle of the view when a save point is used, shows the stored record in
 * it and writes a new one on Save. The point hands over its place and save_id after creating the
 * dialog, whose onCreate reads the stored record instead; the two values come into use when the
 * player saves. Opening calls player_stop, and closeDialog sets the global "playable" to 1 again,
 * so the dialog should be closed through it.
 */
#include "online/obj_save_point.h"

#include <cmath>

#include "core/GlobalCont.h"
#include "core/KeyCont.h"
#include "core/core_util.h"
#include "online/zov_save.h"
#include "core/player_helpers.h"
#include "platform/service/svc.h"
#include "core/roomAU.h"

namespace gloam {

void obj_save_point::onCreate() {
    Interactible::onCreate();
    gd::Game& g = game();
    if (sprite_index == gd::kNoSprite) sprite_index = g.spriteNumber("sprSavePoint");
    image_speed = 0.2;
}

void obj_save_point::onUser(int n) {
    if (n != 0) return;
    // speechi is 1 once the dialog has been opened; the next interaction then just sets it back to
    // 0 and opens nothing.
    if (speechi == 0) {
        gd::Game& g = game();
        auto* d = g.create<obj_save_dialog>(g.view(0).w / 2, g.view(0).h / 2);
        if (d) {
            d->place = place;
            d->save_id = save_id;
        }
        speechi = 1;
        player_stop(g);
    } else {
        speechi = 0;
    }
}

void obj_save_dialog::playTimeTexts(double t, std::string& minutes, std::string& secs) {
    if (t == 0) {
        minutes = secs = "--";
        return;
    }
    // 125.7 becomes 125 whole seconds, so "2" and "05"; 0.5 gives "0" and "00", because the dashes
    // stand for exactly 0.
    const long long whole = static_cast<long long>(std::floor(t));
    minutes = std::to_string(whole / 60);
    const long long s = whole % 60;
    secs = (s < 10 ? "0" : "") + std::to_string(s);
}

std::string obj_save_dialog::timeText() const {
    return gd::substr1(minutes + ":" + gd::substr1(seconds, 1, 2), 1, 9);
}

void obj_save_dialog::onCreate() {
    Layer::onCreate();
    gd::Game& g = game();
    const double id = std::floor(zov_player_ini_read(g, "Pos", "ID", 0).num());
    const double room = zov_loadroom(g, id, "room");
    // Room 0 means the stored ID leads to no room, so there is no name to look up.
    AU = room != 0 ? roomAU(g, static_cast<int>(room)) : "--";
    time = zov_player_ini_read(g, "Player", "Playtime", 0).num();
    playTimeTexts(time, minutes, seconds);
    placedisplay = zov_player_ini_read(g, "Pos", "Place", "").str();
    if (placedisplay.empty()) placedisplay = "--";
    // Read with an empty default, so that a missing level shows as dashes and not as a number.
    level = zov_player_ini_read(g, "Stat", "Karvoth", "").str();
    if (level.empty()) level = "--";
    g.playSound("sndHeal");
    select = 0;
    c_select = gd::kWhite;
}

void obj_save_dialog::closeDialog() {
    game().global("playable") = 1;
    destroy();
}

void obj_save_dialog::onStep() {
    gd::Game& g = game();
    // Closing waits until the end of the step, so nothing below runs on a destroyed dialog. If
    // secondary and primary are pressed in one step on Save, the game is saved and the dialog then
    // closes.
    bool closing = false;
    if (pressed(InputAction::secondary)) closing = true;
    if (pressed(InputAction::left) || pressed(InputAction::right)) {
        if (select == 0 || select == 1) {
            // With two choices, left and right do the same: 1 - 0 is 1 and 1 - 1 is 0. Once saved,
            // select is 3 and can't be moved.
            select = 1 - select;
            g.playSound("sndOptionMove");
        }
    }
    if (pressed(InputAction::primary)) {
        // State 3 is the saved display, where the next primary press closes the dialog just as
        // Return does.
        if (select == 1 || select == 3) {
            closing = true;
        } else if (select == 0) {
            g.playSound("sndSave");
            c_select = gd::kYellow;
            // From here on the texts describe the new record instead of the one read at opening.
            placedisplay = place;
            level = g.globalOr("Level", 0).str();
            AU = roomAU(g, g.roomIndex());
            g.global("saveID") = save_id;
            zov_autosave(g, this, 1);
            minutes = std::to_string(static_cast<long long>(std::floor(time)) / 60);
            const long long s = static_cast<long long>(std::floor(time)) % 60;
            seconds = (s < 10 ? "0" : "") + std::to_string(s);
            select = 3;
            if (GlobalCont* gc = global_cont(g)) gc->hp = gc->maxHP;
        }
    }
    if (closing) closeDialog();
}

void obj_save_dialog::onDrawGui() {
    gd::Game& g = game();
    const double w = 300, h = 110;
    // The dialog's position is the centre of the box, and the texts are placed from its top left
    // corner.
    const double l = x - w / 2, t = y - h / 2;
    const int box = g.spriteNumber("sprSaveDialog");
    if (box >= 0) {
        // Frames 0 and 1 highlight the choice, and state 3 maps to frame 2.
        g.drawSprite(box, select == 3 ? 2 : select, l, t);
    } else {
        g.setColour(gd::kBlack);
        g.drawRect(l, t, l + w, t + h, false);
        g.setColour(gd::kWhite);
        g.drawRect(l, t, l + w, t + h, true);
    }
    g.setFont("bit_overworld");
    g.setColour(c_select);
    g.setHAlign(gd::HAlign::Left);
    g.setVAlign(gd::VAlign::Top);
    g.drawText(l + 15, t + 12, AU);
    g.drawText(l + 15, t + 32, gd::substr1(svc_self_name(g), 1, 13));
    g.drawText(l + 15, t + 52, placedisplay);
    // The plain box has no lettering of its own, so the two choices are written out.
    if (box < 0) {
        g.drawText(l + 50, t + 82, "Save");
        g.drawText(l + 180, t + 82, "Return");
    }
    g.setHAlign(gd::HAlign::Right);
    g.drawText(l + w - 15, t + 12, timeText());
    g.drawText(l + w - 15, t + 32, "LV " + level);
    g.setHAlign(gd::HAlign::Left);
    // The heart marks the current choice and disappears after saving. Without a player it falls
    // back to frame 0 and red.
    if (select == 0 || select == 1) {
        const int heart = g.spriteNumber("sprHeartMenu");
        gd::Instance* p = find_player(g);
        const double soul = p ? p->get("skin_soul_type").num() : 0;
        const gd::Colour colour = p ? static_cast<gd::Colour>(p->get("NameColor").num()) : gd::kRed;
        if (heart >= 0)
            g.drawSpriteExt(heart, soul, select == 0 ? l + 38 : l + 168, t + 88, 1, 1, 0, colour, 1);
    }
    g.setColour(gd::kWhite);
}

void obj_save_point::describe(gd::KindBuilder<obj_save_point>& b) {
    b.field("save_id", &obj_save_point::save_id)
        .field("place", &obj_save_point::place);
}

void obj_save_dialog::describe(gd::KindBuilder<obj_save_dialog>& b) {
    b.field("place", &obj_save_dialog::place)
        .field("save_id", &obj_save_dialog::save_id)
        .field("AU", &obj_save_dialog::AU)
        .field("placedisplay", &obj_save_dialog::placedisplay)
        .field("level", &obj_save_dialog::level)
        .field("minutes", &obj_save_dialog::minutes)
        .field("seconds", &obj_save_dialog::seconds)
        .field("time", &obj_save_dialog::time)
        .field("select", &obj_save_dialog::select)
        .field("c_select", &obj_save_dialog::c_select);
}

}  // namespace gloam
