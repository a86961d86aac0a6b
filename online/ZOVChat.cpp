/*
 * Runs the chat screen and the slash commands typed into it. zov_console lowers a line, looks for
 * an exact command, then for a prefix, and hands the rest of the line to a handler that checks the
 * player's rights itself. Handlers act on the local player, on globals or through messages to
 * another player's client, and many close the chat first. The screen claims the chat and player
 * state in onCreate and gives it back in onDestroy, so each way of closing has to end in its
 * destruction.
 */
#include "online/ZOVChat.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/KeyCont.h"
#include "core/core_util.h"
#include "core/installation.h"
#include "core/player_helpers.h"
#include "online/ZOV.h"
#include "online/zov_save.h"
#include "online/zov_session.h"
#include "platform/service/svc.h"
#include "player/Player.h"

namespace gloam {

namespace {

constexpr double kGreen = 65280, kWhite = 16777215, kRed = 255, kCyan = 16776960, kYellow = 65535;
constexpr int kChatFont = 14;
constexpr int kNoAdminLineLength = 40;

// Two separate tests: any admin right at all, and membership of team 1 in the player's saved data.
// Teleport, noclip and ghost need both; pull, size, speed, unban and the id lookup need just the
// first.
bool admin(gd::Game& g) { return svc_self_admin_rights(g) != 0; }
bool staff(gd::Game& g) { return zov_player_ini_read(g, "Basic Stat", "Team", 0).num() == 1; }

void chatClose(gd::Game& g) {
    // A zov_chat_close script takes precedence if one is registered; otherwise the screen is
    // destroyed directly.
    if (g.scriptNumber("zov_chat_close") >= 0) g.callScript("zov_chat_close");
    else destroy_all_of(g, "ZOVChat");
}

// Anything other than 1, an unset global included, turns into 1.
void toggle(gd::Game& g, const char* global) { g.global(global) = g.globalOr(global, 0).num() == 1 ? 0 : 1; }

// Positions count from 1 and the huge length means the rest of the line: "/tp bob" with at 5 gives
// "bob".
std::string argument(const std::string& line, int at) { return gd::substr1(line, at, 1 << 20); }

// A whole number text, else 0.
double number(const std::string& text) {
    std::string t = text;
    while (!t.empty() && t.back() == ' ') t.pop_back();
    while (!t.empty() && t.front() == ' ') t.erase(t.begin());
    if (t.empty()) return 0;
    char* end = nullptr;
    double v = std::strtod(t.c_str(), &end);
    // The whole text has to be used up, which is why trailing spaces are cut above. "4.5" passes,
    // while "4x", "inf" and "nan" give 0.
    if (end != t.c_str() + t.size() || !std::isfinite(v)) return 0;
    return v;
}

Player* player(gd::Game& g) { return g.kind("Player") ? g.first<Player>() : nullptr; }

void openPlayerList(gd::Game& g, int listType) {
    // Closing comes first because ZOVChat's onDestroy calls player_start, which would undo the
    // player_stop below.
    chatClose(g);
    player_stop(g);
    if (!g.kind("PlayerList")) return;
    gd::Instance* list = g.create("PlayerList");
    if (list && list->alive()) list->set("list_type", listType);
}

void sizeCommand(gd::Game& g, const std::string& line, int at) {
    if (!admin(g)) {
        svc_chat_local(g, "You do not have permission to use this command.", kRed);
        return;
    }
    // Text that is no number counts as 0 and so ends at the lower bound: "/size abc" gives 3,
    // "/size 9" gives 5. The chat stays open to show the reply.
    const double size = std::clamp(number(argument(line, at)), 3.0, 5.0);
    if (Player* p = player(g)) p->image_xscale = p->image_yscale = size;
    svc_chat_local(g, "Your size has been changed to " + gd::formatNumber(size) + ".", kCyan);
}

void debugInfo(gd::Game& g) {
    auto tf = [](bool b) { return b ? std::string("true") : std::string("false"); };
    svc_chat_local(g, " > ZOV DEBUG INFO <", kGreen);
    svc_chat_local(g, "   ZOV CLIENT VER = " + std::to_string(kZovClientVersion), kWhite);
    svc_chat_local(g, "   RESPONDING = " + tf(svc_is_responding(g)), kWhite);
    svc_chat_local(g, "   PING = " + std::to_string(svc_ping(g)) + "ms", kWhite);
    svc_chat_local(g, "   CONNECTED = " + tf(svc_is_connected(g)), kWhite);
    svc_chat_local(g, "   LOGIN COUNT = " + std::to_string(svc_login_count(g)), kWhite);
    svc_chat_local(g, "   COUNTRY NAME = " + svc_location_country_name(g), kWhite);
    svc_chat_local(g, "   COUNTRY CODE = " + svc_location_country_code(g), kWhite);
    svc_chat_local(g, "   LANGUAGE = " + svc_location_languages(g), kWhite);
    svc_chat_local(g, "   ISO NUM = " + gd::formatNumber(svc_location_iso_number(g)), kWhite);
}

// Commands that take no argument; the whole line must equal one of the words. Words have to be in
// lower case, because zov_console lowers the line before comparing.
struct ExactRow {
    std::vector<const char*> words;
    void (*run)(gd::Game&);
};

const std::vector<ExactRow>& exactRows() {
    static const std::vector<ExactRow> rows = {
        {{"//zov"}, [](gd::Game& g) { debugInfo(g); }},
        {{"/hide-name", "/roleplay-mode", "//script-name-toggle", "/toggle-name", "//function 1"},
         [](gd::Game& g) {
             toggle(g, "visiblename");
             chatClose(g);
         }},
        {{"/list", "/list all", "/list-all", "//script-list all"}, [](gd::Game& g) { openPlayerList(g, 0); }},
        {{"/list room", "/list-room", "//script-list room"}, [](gd::Game& g) { openPlayerList(g, 1); }},
        {{"/noclip", "/fly-mode", "/fly", "/no-clip", "/disable-wall", "/no-wall", "/no-collision",
          "/disable-collision", "//script-fly"},
         [](gd::Game& g) {
             // Without the rights nothing is said and the chat stays open, yet zov_console still
             // counts the line as handled.
             if (!admin(g) || !staff(g)) return;
             toggle(g, "anticlip");
             chatClose(g);
         }},
        {{"/ghost", "/vanish", "/invisible", "/ghost-mode", "/hide", "/hide-self", "//script-ghost"},
         [](gd::Game& g) {
             if (!admin(g) || !staff(g)) return;
             toggle(g, "ghost");
             chatClose(g);
         }},
    };
    return rows;
}

// at is where the argument starts, counted from 1: the prefix length plus 2, which skips one
// separator. "/size" has 5 characters, so its argument starts at 7.
struct PrefixRow {
    const char* prefix;
    int (*run)(gd::Game&, const std::string&, int);
    int at;
};

int sizeRow(gd::Game& g, const std::string& line, int at) {
    sizeCommand(g, line, at);
    return 0;
}

// The first matching prefix wins, so longer ones must come before those they begin with. If "/tp"
// stood first, "/tp2me bob" would reach cmd_tp with the name "me bob".
constexpr PrefixRow kPrefixes[] = {
    {"/size", sizeRow, 7},          {"/tp2me", cmd_pull, 8},       {"/tp2", cmd_tp, 6},
    {"/tp", cmd_tp, 5},             {"/teleport", cmd_tp, 11},     {"/pull", cmd_pull, 7},
    {"//skin", cmd_skin, 8},        {"//script-skin", cmd_skin, 15}, {"/unban", cmd_unban, 8},
    {"/pardon", cmd_unban, 9},      {"/speed", cmd_spd, 8},        {"/spd", cmd_spd, 6},
    {"/playerid", cmd_playerid, 11}, {"/player-id", cmd_playerid, 12}, {"/get-id", cmd_playerid, 9},
};

}  // namespace

// ---- the commands ---------------------------------------------------------------

int cmd_tp(gd::Game& g, const std::string& line, int at) {
    // Closes the chat before checking rights, so a refused command closes it as well.
    chatClose(g);
    if (!admin(g) || !staff(g)) return 0;
    const std::string name = argument(line, at);
    const std::int64_t target = svc_other_find_by_name(g, name);
    if (target < 0) return 0;
    const RoleUser* r = installation(g).roleOf(name);
    // A role can exempt its user from being teleported to.
    if (r && r->noTeleport) return 0;
    // Keeps whom was asked, then sends that player our own id as the request.
    g.global("tpRequestID") = static_cast<double>(target);
    svc_p2p_send(g, peer::tp_request, target, static_cast<double>(svc_self_id(g)));
    return 0;
}

int cmd_pull(gd::Game& g, const std::string& line, int at) {
    chatClose(g);
    if (!admin(g)) return 0;
    const std::string name = argument(line, at);
    // Queued: it passes the chat check once, at the next pump.
    svc_chat_send(g, svc_self_name(g) + " Pulled " + name, kYellow);
    const std::int64_t target = svc_other_find_by_name(g, name);
    Player* p = player(g);
    // The message carries the puller's position and room, so a local Player is needed as well as a
    // target. This side moves nobody.
    if (target < 0 || !p) return 0;
    svc_p2p_send(g, peer::tp_goto, target, p->x, p->y, static_cast<double>(g.roomIndex()),
                 static_cast<double>(target));
    return 0;
}

int cmd_skin(gd::Game& g, const std::string& line, int at) {
    chatClose(g);
    const RoleUser* r = installation(g).roleOf(svc_self_name(g));
    // Tests a single bit of the rights: 9 contains 8 and passes, 5 does not. A role can grant the
    // command instead, but either way staff is required too.
    const bool allowed = (svc_self_admin_rights(g) & 8) != 0 || (r && r->skinCommand);
    if (!allowed || !staff(g)) return 0;
    // Fractions are cut before clamping: "12.9" gives 12, "200" gives 168 and text that is no
    // number gives 0.
    g.global("skin") = std::clamp(std::trunc(number(argument(line, at))), 0.0, 168.0);
    return 0;
}

int cmd_unban(gd::Game& g, const std::string& line, int at) {
    chatClose(g);
    if (!admin(g)) return 0;
    const std::string name = argument(line, at);
    svc_unban(g, name);
    svc_chat_local(g, name + " is unbanned.", kGreen);
    return 0;
}

int cmd_playerid(gd::Game& g, const std::string& line, int at) {
    if (!admin(g)) {
        chatClose(g);
        return 0;
    }
    const std::string name = argument(line, at);
    // The lookup covers other players, so our own name is handled here. It is lowered because the
    // line already is. The chat stays open on this path so the id can be read.
    const std::int64_t id = name == gd::lower(svc_self_name(g)) ? svc_self_id(g) : svc_other_find_by_name(g, name);
    svc_chat_local(g, std::to_string(id), kGreen);
    return 0;
}

int cmd_spd(gd::Game& g, const std::string& line, int at) {
    chatClose(g);
    if (!admin(g)) return 0;
    const double s = std::clamp(number(argument(line, at)), 3.0, 10.0);
    if (Player* p = player(g)) {
        // Animation speeds follow the walking speed: 5 gives a running speed of 7, a walking
        // animation of 0.4 and a running one of 0.5.
        p->spd = p->defaultspd = s;
        p->runspd = s + 2;
        p->defaultimg_spd = (s - 1) / 10;
        p->runimg_spd = s / 10;
    }
    return 0;
}

// Returns 0 when the line was a command, even a refused one, and 1 when it was not, so the caller
// can tell the two apart. Lowering the text also lowers names in the arguments.
int zov_console(gd::Game& game, const std::string& text) {
    const std::string line = gd::lower(text);
    for (const ExactRow& row : exactRows())
        for (const char* w : row.words)
            if (line == w) {
                row.run(game);
                return 0;
            }
    for (const PrefixRow& row : kPrefixes)
        if (line.rfind(row.prefix, 0) == 0) {
            row.run(game, line, row.at);
            return 0;
        }
    return 1;
}

// ---- the screen -----------------------------------------------------------------

void ZOVChat::onCreate() {
    gd::Game& g = game();
    svc_on_chat_verify(g, 139);
    svc_chat_set_font(g, kChatFont);
    svc_chat_colours(g, kWhite, 0, 0);
    svc_draw_toggle(g, 0);
    g.input().keyboardString.clear();
    svc_chat_bind_view(g, 0, 0, g.view(0).h);
    svc_chat_toggle(g, 1);
    // Other text inputs are removed first, so they do not take the same typed keys as the chat.
    destroy_all_of(g, "TextBox");
    destroy_all_of(g, "ChatInput");
    if (Player* p = player(g)) p->onlineState = "gamechat";
    g.global("playable") = 1;
    // While this is 1, the Avatar touch buttons stay hidden.
    g.global("chatmenu") = 1;
    svc_self_set(g, "chat", 0);
    openFrames = 0;
}

void ZOVChat::onStep() {
    gd::Game& g = game();
    // Ignores keys for the first ten steps, so the press that opened the chat cannot close it at
    // once.
    if (openFrames < 10) {
        ++openFrames;
        return;
    }
    if (!g.isAndroid()) {
        if (key_pressed(g, InputAction::pause)) destroy();
        return;
    }
    if (key_pressed(g, InputAction::secondary) || key_pressed(g, InputAction::pause)) {
        destroy();
    } else if (key_pressed(g, InputAction::c)) {
        // The chat goes first, so that the cleanup in onDestroy cannot overwrite state the new
        // input sets up.
        destroy();
        if (g.kind("ZOVInput")) g.create("ZOVInput");
    }
}

void ZOVChat::onEndStep() {
    gd::Game& g = game();
    if (admin(g)) return;
    std::string& buf = g.input().keyboardString;
    // Runs after the step's typing and keeps the first 40 characters; admins have no limit here.
    if (gd::length(buf) > kNoAdminLineLength) buf = gd::substr1(buf, 1, kNoAdminLineLength);
}

void ZOVChat::onDraw() {
    gd::Game& g = game();
    const gd::View& v = g.view(0);
    g.setColour(gd::kBlack);
    g.setAlpha(0.5);
    // Room coordinates, so the view's offset is added to keep the shade over the screen. onDrawGui
    // works in the overlay and starts at 0.
    g.drawRect(v.x, v.y, v.x + 320, v.y + 240, false);
    g.setAlpha(1);
    g.setColour(gd::kWhite);
    svc_chat_draw(g);
}

void ZOVChat::onDrawGui() {
    gd::Game& g = game();
    g.setColour(gd::kBlack);
    const double w = g.overlayWidth();
    g.drawRect(0, 0, w, 25, false);
    Player* p = player(g);
    g.setFont("mars_overworld");
    g.setHAlign(gd::HAlign::Center);
    g.setVAlign(gd::VAlign::Middle);
    g.drawTextColour(w / 2, 12, "Chat Global (Presiona enter para comenzar a chatear)",
                     static_cast<gd::Colour>(p ? p->NameColor : kWhite), 1);
    g.setHAlign(gd::HAlign::Left);
    g.setVAlign(gd::VAlign::Top);
    g.setColour(gd::kWhite);
}

// Undoes onCreate for every way of closing. If it were skipped, chatmenu would stay 1 and the
// player's online state would remain "gamechat".
void ZOVChat::onDestroy() {
    gd::Game& g = game();
    svc_self_set(g, "chat", 0);
    g.global("chatmenu") = 0;
    svc_chat_toggle(g, 0);
    player_start(g, nullptr);
    if (Player* p = player(g)) p->onlineState = "normal";
}

void register_zov_chat(gd::Game& game) {
    game.addKind<ZOVChat>("ZOVChat").field("openFrames", &ZOVChat::openFrames);
    game.addScript("zov_console", [](gd::Game& g, gd::Instance*, const std::vector<gd::Value>& a) {
        return gd::Value(zov_console(g, a.empty() ? "" : a[0].str()));
    });
    using Cmd = int (*)(gd::Game&, const std::string&, int);
    const std::pair<const char*, Cmd> cmds[] = {{"cmd_tp", cmd_tp},       {"cmd_pull", cmd_pull},
                                                 {"cmd_skin", cmd_skin},   {"cmd_unban", cmd_unban},
                                                 {"cmd_playerid", cmd_playerid}, {"cmd_spd", cmd_spd}};
    for (const auto& [name, fn] : cmds)
        game.addScript(name, [fn](gd::Game& g, gd::Instance*, const std::vector<gd::Value>& a) {
            // Lowers the text as zov_console does, since the handlers expect that. Without a start
            // position the whole text is the argument: cmd_unban called with "Bob" looks for
            // "bob".
            return gd::Value(fn(g, a.empty() ? "" : gd::lower(a[0].str()), a.size() > 1 ? a[1].i() : 1));
        });
}

}  // namespace gloam
