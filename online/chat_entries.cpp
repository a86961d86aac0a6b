/*
 * Turns typed text into room chat, game chat or duel talk. Each step an entry rebuilds its line
 * from a keyboard buffer, and the GUI draw shows a wrapped preview of it. Enter wraps the line
 * again, tests the wrapped text for forbidden words and sends it. Room and game chat share one
 * sending routine, held back by a cooldown kept on the Player, while duel talk has its own path
 * that also ends the turn.
 */
#include "online/chat_entries.h"

#include <algorithm>
#include <array>

#include "core/keyboard/OnScreenKeyboard.h"
#include "core/KeyCont.h"
#include "core/core_util.h"
#include "core/draw_helpers.h"
#include "core/peer_messages.h"
#include "core/text/SpeechChat.h"
#include "platform/service/svc.h"
#include "player/Player.h"

namespace gloam {

namespace {

constexpr gd::Colour kGameChatBlue = 16711680;

Player* avatar(gd::Game& g) { return g.first<Player>(); }

// Runs on every draw as well as on sending, so it must give a font even when no Player exists.
int skin_font(gd::Game& g) {
    Player* p = avatar(g);
    return p ? p->skin_font : 15;
}
std::array<int, 4> skin_sounds(gd::Game& g) {
    // Starts with four fallback sounds and replaces only the slots the skin fills, so callers can
    // read v[0] to v[3] whatever the skin holds. A skin with two sounds keeps 53 in the last two
    // slots.
    std::array<int, 4> v{53, 53, 53, 53};
    if (Player* p = avatar(g))
        for (size_t i = 0; i < v.size() && i < p->skin_sound.size(); ++i) v[i] = p->skin_sound[i];
    return v;
}

void set_keys_visible(gd::Game& g, bool on) {
    if (on) keyboard_show(g);
    else keyboard_hide(g);
}

// The Escape button stays visible because touch players need it to close an entry.
void hide_touch_buttons_but_escape(gd::Game& g) {
    if (!g.kind("AndroidControl")) return;
    const int esc = g.spriteNumber("sprContEsc");
    for (gd::Instance* c : g.all("AndroidControl"))
        if (c->sprite_index != esc) c->visible = false;
}

// A forbidden word bans the own account; the server applies the ban to the caller alone.
bool banned_for(gd::Game& g, const std::string& wrapped) {
    // This is more than a test, since a hit bans at once. Call it only when a line is really being
    // sent; calling it for the preview would ban a player in the middle of typing.
    if (!svc_is_bad_word(g, wrapped)) return false;
    svc_ban(g, svc_self_id(g), "using racial slurs \"" + wrapped + "\"", kForbiddenWordBanDays);
    return true;
}

// The flag blocks sending until something resets it, and nothing here does; the delay is handed to
// the Player's alarm 8. Without a Player there is no cooldown.
void start_cooldown(gd::Game& g, int frames) {
    if (Player* p = avatar(g)) {
        p->cooldown = 1;
        p->alarm[8] = frames;
    }
}

bool cooling_down(gd::Game& g) {
    Player* p = avatar(g);
    return p && p->cooldown != 0;
}

void draw_panel(gd::Game& g, const gd::Instance& self, const std::string& heading, gd::Colour headingColour,
                const std::string& text, int font) {
    g.drawSprite(g.spriteNumber("sprChatMenu"), 0, self.x, self.y);
    const gd::SpriteInfo* s = g.sprite(g.spriteNumber("sprChatMenu"));
    const double w = s ? s->width : 260, h = s ? s->height : 60;
    const double cx = self.x + w / 2;
    g.setHAlign(gd::HAlign::Center);
    g.setVAlign(gd::VAlign::Middle);
    g.setFont("bit_overworld");
    g.drawTextColour(cx, self.y - 10, heading, headingColour, 1);
    g.setFont(font);
    g.drawTextColour(cx, self.y + h / 2, text, gd::kWhite, 1);
    if (!g.isAndroid()) {
        g.setFont("bit_overworld");
        // Below the panel, but on the screen: the 320x240 overlay has no room for it under a
        // panel at y 170, so there it keeps to the bottom edge; too wide a line wraps.
        std::string hint = "(Presiona [enter] para enviar y [esc] para cerrar el chat)";
        const double ow = g.overlayWidth(), oh = g.overlayHeight();
        if (g.textWidth(hint) > ow - 4) hint = string_wordwrap_width(g, hint, ow - 4, "#", true);
        const double hw = g.textWidth(hint), hh = g.textHeight(hint);
        // std::clamp needs its lower bound to be no greater than its upper one. A hint still wider
        // than the overlay would break that, so the inner max raises the upper bound to hw / 2.
        const double hx = std::clamp(cx, hw / 2, std::max(hw / 2, ow - hw / 2));
        // With y 170, a height of 60 and a hint 16 high on a 240 high overlay, the wanted centre
        // is 242 but the limit is 232, so the hint is drawn at 232.
        const double hy = std::min(self.y + h + 12, oh - hh / 2);
        g.drawTextColour(hx, hy, hint, gd::kWhite, 1);
    }
    g.setHAlign(gd::HAlign::Left);
    g.setVAlign(gd::VAlign::Top);
}

}  // namespace

std::string chat_clean(std::string_view typed) {
    // Without a "]" the find gives npos and the whole text is kept. "a[b#c]d" is first cut to
    // "a[b#c" and then becomes "abc".
    std::string s(typed.substr(0, typed.find(']')));
    std::erase_if(s, [](char c) { return c == '[' || c == '#'; });
    return s;
}

std::string chat_wrap(gd::Game& game, const std::string& line, double width, int font, int keepLines) {
    // Wrapping measures in the current font, so the font is switched for the measurement and put
    // back for the caller's own drawing.
    const int old = game.font();
    game.setFont(font);
    std::string wrapped = string_wordwrap_width(game, line, width, "#", true);
    game.setFont(old);
    // "one#two#three" is cut to "one#two"; text with one break or none passes unchanged.
    if (keepLines == 2) {
        const size_t first = wrapped.find('#');
        if (first != std::string::npos) {
            const size_t second = wrapped.find('#', first + 1);
            if (second != std::string::npos) wrapped.resize(second);
        }
    }
    return wrapped;
}

void zov_dialog_send(gd::Game& game, const std::string& text) {
    const int font = skin_font(game);
    const auto v = skin_sounds(game);
    // The peers and the local bubble get the same text, font and sounds, so the sender sees what
    // the others are sent.
    svc_p2p_send(game, peer::bubble_chat, peer::kEveryPlayer, text, font, v[0], v[1], v[2], v[3]);
    scrBubbleChat(game, text, static_cast<double>(svc_self_id(game)), font, v[0], v[1], v[2], v[3]);
}

void zov_chat_close(gd::Game& game) { destroy_all_of(game, "ZOVChat"); }

// ---------------- shared ----------------

void ChatEntry::onEndStep() { hide_touch_buttons_but_escape(game()); }

void ChatEntry::sendLine(bool gameChat) {
    gd::Game& g = game();
    // This comes before the empty check, so during the cooldown Enter on an empty line does not
    // close the entry either.
    if (cooling_down(g)) return;  // kept: Enter after the cooldown sends it
    if (line.empty()) {
        g.global("chatmenu") = 0;
        close();
        return;
    }
    // Must be the font and width the preview uses, or the line sent would break and be cut at
    // other places than the one shown.
    const int font = gameChat ? g.assets().fonts.number("mars_overworld") : skin_font(g);
    const std::string wrapped = chat_wrap(g, line, 270, font, 2);
    // A forbidden line is neither sent nor followed by a cooldown, but the entry still closes
    // below.
    if (!banned_for(g, wrapped)) {
        if (gameChat) {
            // For game chat the wrap only serves to limit the length to two lines. The break then
            // turns into a space, so "hello#there" goes out as "hello there".
            std::string flat = wrapped;
            std::replace(flat.begin(), flat.end(), '#', ' ');
            svc_chat_send(g, flat, gd::kWhite);
        } else {
            zov_dialog_send(g, wrapped);
        }
        g.global("_keyboard_string") = "";
        start_cooldown(g, gameChat ? kGameChatCooldown : kRoomChatCooldown);
    }
    g.global("chatmenu") = 0;
    close();
}

// ---------------- ChatInput ----------------

void ChatInput::onCreate() {
    gd::Game& g = game();
    if (Player* p = avatar(g)) p->onlineState = "chat";
    svc_self_set(g, "chat", 1);
    // Both buffers are emptied because onStep reads one on Android and the other elsewhere; old
    // typing would otherwise appear in the new line.
    g.input().keyboardString.clear();
    g.global("_keyboard_string") = "";
}

void ChatInput::onStep() {
    gd::Game& g = game();
    // The buffer itself is not cleaned. After a typed "]" further letters stay hidden from the
    // line, and they appear once the "]" is deleted.
    line = chat_clean(g.isAndroid() ? g.globalOr("_keyboard_string", "").str() : g.input().keyboardString);
    set_keys_visible(g, true);
    if (key_pressed(g, InputAction::pause)) {
        g.global("chatmenu") = 0;
        close();
    }
}

void ChatInput::onKeyPress(int key) {
    // The alive() test keeps an entry that has already been closed from sending its line.
    if (key == gd::vk::Enter && alive()) sendLine(false);
}

void ChatInput::onDrawGui() {
    gd::Game& g = game();
    const int font = skin_font(g);
    draw_panel(g, *this, "- Chat -", gd::kYellow, chat_wrap(g, line, 270, font, 2), font);
}

void ChatInput::close() {
    // Undoes what onCreate set, both at the service and on the Player; otherwise the player would
    // still count as chatting.
    gd::Game& g = game();
    svc_self_set(g, "chat", 0);
    if (Player* p = avatar(g)) p->onlineState = "normal";
    set_keys_visible(g, false);
    g.global("_keyboard_string") = "";
    destroy();
}

// ---------------- ZOVInput ----------------

void ZOVInput::onCreate() {
    gd::Game& g = game();
    if (Player* p = avatar(g)) p->onlineState = "chat";
    svc_self_set(g, "chat", 1);
    g.input().keyboardString.clear();
}

void ZOVInput::onStep() {
    gd::Game& g = game();
    line = chat_clean(g.globalOr("_keyboard_string", "").str());
    set_keys_visible(g, true);
    g.global("chatmenu") = 1;
    if (key_pressed(g, InputAction::pause)) {
        g.global("chatmenu") = 0;
        close();
    }
}

void ZOVInput::onKeyPress(int key) {
    if (key == gd::vk::Enter && alive()) sendLine(true);
}

void ZOVInput::onDrawGui() {
    gd::Game& g = game();
    const int font = g.assets().fonts.number("mars_overworld");
    draw_panel(g, *this, "- Game Chat -", kGameChatBlue, chat_wrap(g, line, 270, font, 2), font);
}

void ZOVInput::close() {
    // Goes back to the game-chat screen instead of leaving chat, so the "chat" state set in
    // onCreate is not reset here.
    gd::Game& g = game();
    set_keys_visible(g, false);
    if (g.kind("ZOVChat")) g.create("ZOVChat");
    g.global("_keyboard_string") = "";
    destroy();
}

// ---------------- CombatInput ----------------

void CombatInput::onCreate() { game().input().keyboardString.clear(); }

void CombatInput::onStep() {
    gd::Game& g = game();
    destroy_all_of(g, "TextBox");
    destroy_all_of(g, "Letter");
    line = chat_clean(g.input().keyboardString);
    // Unlike the other two entries, Enter on an empty line does nothing here, so no turn is spent
    // on silence.
    if (!g.input().pressed(gd::vk::Enter) || line.empty()) return;
    const int font = skin_font(g);
    const std::string wrapped = chat_wrap(g, line, 130, font, 0);
    // The wrapped text and the font are already in locals, so the remaining steps do not depend on
    // the closed entry.
    close();
    g.playSound("sndStatusReceive");
    // The turn ends before the line is tested, so a forbidden word still ends it.
    call_if(g, "advanceTurn");
    if (banned_for(g, wrapped)) return;
    const auto v = skin_sounds(g);
    // Duel talk goes to the single peer in lastID, not to every player.
    svc_p2p_send(g, peer::pvp_talk, static_cast<std::int64_t>(g.globalOr("lastID", 0).num()), wrapped, font, v[0], v[1],
                 v[2], v[3]);
}

void CombatInput::onRoomEnd() { close(); }

void CombatInput::close() {
    // Both sending and the end of the room close the entry; the flag lets the resets below run
    // once.
    if (closed) return;
    closed = true;
    gd::Game& g = game();
    svc_self_set(g, "chat", 0);
    if (Player* p = avatar(g)) p->onlineState = "normal";
    g.global("lastChat") = 0;
    destroy();
}

void CombatInput::onDrawGui() {
    gd::Game& g = game();
    g.setFont("bit");
    g.drawTextColour(x, y, "What Did You Wanna Say?", gd::kWhite, 1);
    const int bit = g.assets().fonts.number("bit");
    g.drawTextColour(x, y + g.textHeight("A", bit), "* " + chat_wrap(g, line, 400, bit, 2), gd::kWhite, 1);
}

void register_chat_entries(gd::Game& game) {
    // `line` belongs to ChatEntry, so its member pointer is cast to the registered class.
    // CombatInput has a `line` of its own and needs no cast.
    game.addKind<ChatInput>("ChatInput").field("line", static_cast<std::string ChatInput::*>(&ChatEntry::line));
    game.addKind<ZOVInput>("ZOVInput").field("line", static_cast<std::string ZOVInput::*>(&ChatEntry::line));
    game.addKind<CombatInput>("CombatInput").field("line", &CombatInput::line);
}

}  // namespace gloam
