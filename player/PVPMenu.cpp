/*
 * Takes an opponent's name from the keyboard and sends or accepts a duel challenge. While `ready`
 * is 0 the name can be edited; Enter then publishes the target and waits, or accepts if that
 * player has already named this one.
 */
#include "player/PVPMenu.h"

#include "core/draw_helpers.h"
#include "core/peer_messages.h"
#include "platform/service/svc.h"

namespace gloam {

namespace {

constexpr int kBufferCap = 45;
constexpr int kNameCap = 32;

// Two empty values withdraw any challenge other players could see.
void publish(gd::Game& g, const gd::Value& ready, const gd::Value& fight) {
    svc_self_set(g, "readyPVP", ready);
    svc_self_set(g, "pvpStatusFight", fight);
}

std::string withoutMarks(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c != '#' && c != '*') out += c;
    return string_limit(out, kNameCap, "");
}

}  // namespace

void PVPMenu::onCreate() {
    Layer::onCreate();
    // Drops keys typed before the menu opened, which would otherwise appear in the name.
    game().input().keyboardString.clear();
    text.clear();
    ready = 0;
    alarm[0] = 20;
    x = game().view(0).w / 2;
    y = game().view(0).h / 2;
}

void PVPMenu::onAlarm(int n) {
    if (n == 0) {
        // The two alarms start each other, so the text cursor blinks every 20 steps.
        timing = 1;
        alarm[1] = 20;
    } else if (n == 1) {
        timing = 0;
        alarm[0] = 20;
    }
}

void PVPMenu::onStep() {
    gd::Game& g = game();
    std::string& buffer = g.input().keyboardString;
    x = g.view(0).w / 2;
    y = g.view(0).h / 2;

    if (ready == 0) {
        buffer = string_limit(buffer, kBufferCap, "");
        text = buffer;
        publish(g, "", "");
    } else {
        svc_self_set(g, "readyPVP", static_cast<double>(svc_other_find_by_name(g, text)));
        // Undoes typing while waiting, so the name stays the one that was challenged.
        buffer = text;
    }
    buffer = withoutMarks(buffer);

    if (pressed(InputAction::pause)) {
        publish(g, "", "");
        // The first pause while waiting only returns to editing; pausing again closes the menu.
        if (ready == 0) {
            close();
            return;
        }
        ready = 0;
    }

    if (hasInput() && g.input().pressed(gd::vk::Enter)) {
        std::int64_t other = svc_other_find_by_name(g, text);
        // A negative id means nobody has that name, so the room is not asked for.
        bool sameRoom = other >= 0 && svc_other_get_real(g, other, "room") == g.roomIndex();
        if (!sameRoom) {
            publish(g, "", "");
        } else if (ready == 0) {
            // The other side already names this player, so this is an acceptance and no new
            // challenge is sent. Both names are lowered, making case irrelevant.
            if (gd::lower(svc_other_get_string(g, other, "pvpStatusFight")) == gd::lower(svc_self_name(g))) {
                g.global("playable") = 1;
                g.global("lastID") = static_cast<double>(other);
                g.callScript("pvp_send_accept", {gd::Value(static_cast<double>(other))});
                close();
                return;
            }
            svc_self_set(g, "pvpStatusFight", gd::lower(text));
            ready = 1;
            svc_p2p_send(g, peer::pvp_challenge, other, std::vector<gd::Value>{});
        }
    }
}

// Clears the published state on closing, so no stale challenge remains, and frees the avatar.
void PVPMenu::onLayerClose() {
    gd::Game& g = game();
    publish(g, "", "");
    g.global("playable") = 1;
}

void PVPMenu::onDrawGui() {
    gd::Game& g = game();
    if (int s = g.spriteNumber("sprPVPMenu"); s >= 0) g.drawSprite(s, 0, x, y);
    g.setFont("mars_overworld");
    g.setHAlign(gd::HAlign::Center);
    g.setVAlign(gd::VAlign::Middle);
    g.setColour(ready ? gd::kYellow : gd::kWhite);
    draw_text_outline(g, x, y, text + (timing && !ready ? "|" : ""));
    g.setHAlign(gd::HAlign::Left);
    g.setVAlign(gd::VAlign::Top);
    g.setColour(gd::kWhite);
}

}  // namespace gloam
