/*
 * Connects the svc_ functions that a game calls to the service client and to the instances that
 * stand for other players. All of them work on the SvcState attached to the Game. svc_configure
 * opens the connection; after that svc_step carries the data: it publishes the local player's
 * fields, advances the client, moves the avatars and finally passes notifications to the game's
 * hook scripts. Most other functions forward to the client, converting between the engine's Value
 * and the service's Val. frameBoundary and takePeerLog serve the code that drives the game from
 * outside.
 */
#include "svc.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "platform/engine/game.h"
#include "svc_state.h"

namespace gd::service {

SvcState::SvcState() = default;
SvcState::~SvcState() = default;

namespace {

SvcState& state(Game& g) { return g.ext<SvcState>(); }

// Whatever is not a number travels as its text, since fromVal knows only a double and a string on
// the way back.
Val toVal(const Value& v) {
    if (v.isNumber()) return v.num();
    return v.text();
}
// std::get throws if the variant holds something else, so a third alternative in Val would need
// its own branch here.
Value fromVal(const Val& v) {
    if (const double* d = std::get_if<double>(&v)) return Value(*d);
    return Value(std::get<std::string>(v));
}

// The service address comes from the game's configuration (app/ starts the embedded host).
std::string serverUrl(Game& g) {
    // An empty address is only reported; it is still returned, and svc_configure hands it to
    // connect as it is.
    if (g.config().serverUrl.empty()) g.debug("no service address configured");
    return g.config().serverUrl;
}

// Negative numbers stand for "no object set" and never reach the game's lookup. Callers take null
// as a reason to skip their work.
const Kind* kindOf(Game& g, int number) { return number < 0 ? nullptr : g.kindByNumber(number); }

// Avatars are remembered by instance id, not by pointer, and looked up again on each use, so one
// that the game has already removed is simply passed over. Clearing the map lets syncAvatars build
// new ones for players who are still listed.
void destroyAvatars(Game& g, SvcState& s) {
    for (auto& [id, a] : s.avatars)
        if (Instance* inst = g.findAny(a.instance)) inst->destroy();
    s.avatars.clear();
}

// The fallback covers a missing key and a value of the wrong kind alike, so a peer that sends text
// under "x" cannot cause an exception. has() below is true for text as well, so it does not prove
// that a number is there.
double num(const OtherPlayer& p, const char* key, double fallback) {
    auto it = p.vals.find(key);
    if (it == p.vals.end() || !std::holds_alternative<double>(it->second)) return fallback;
    return std::get<double>(it->second);
}
bool has(const OtherPlayer& p, const char* key) { return p.vals.count(key) > 0; }

// Reads the first instance of the configured kind. When there is none, nothing is set, and the
// values given to the client earlier, the room included, stay as they were.
void publishSelf(Game& g, SvcState& s) {
    const Kind* k = kindOf(g, s.selfObject);
    if (!k) return;
    Instance* self = g.first(k->name);
    if (!self) return;
    Client& c = s.client;
    // These keys are the contract with syncAvatars on the other players' side, which reads the
    // same names; it compares "room" with its own room index to decide whether to show the avatar.
    c.selfSet("room", static_cast<double>(g.roomIndex()));
    c.selfSet("x", self->x);
    c.selfSet("y", self->y);
    c.selfSet("direction", self->direction());
    c.selfSet("speed", self->speed());
    if (s.syncSprite) {
        c.selfSet("sprite_index", static_cast<double>(self->sprite_index));
        c.selfSet("image_speed", self->image_speed);
        c.selfSet("image_xscale", self->image_xscale);
        c.selfSet("image_yscale", self->image_yscale);
        c.selfSet("image_alpha", self->image_alpha);
        c.selfSet("image_angle", self->image_angle);
        c.selfSet("image_blend", static_cast<double>(self->image_blend));
        // The frame needs both switches. Without it the receiving side lets the avatar animate by
        // image_speed alone.
        if (s.syncFrame) c.selfSet("image_index", self->image_index);
    }
}

// Works in two passes: the first removes avatars that no longer belong, the second creates what is
// missing and updates the rest. Removal has to come first, so that a changed kind or a destroyed
// instance is replaced within the same call.
void syncAvatars(Game& g, SvcState& s) {
    Client& c = s.client;
    // Gone players, and avatars of a kind no longer configured.
    for (auto it = s.avatars.begin(); it != s.avatars.end();) {
        Instance* inst = g.findAny(it->second.instance);
        // An instance the game destroyed itself loses just its entry here; if the player is still
        // present, the second pass makes a new one.
        if (!c.others().count(it->first) || it->second.kind != s.otherObject || !inst || !inst->alive()) {
            if (inst && inst->alive()) inst->destroy();
            // erase returns the following iterator, so only the other branch may advance.
            it = s.avatars.erase(it);
        } else {
            ++it;
        }
    }
    if (!kindOf(g, s.otherObject)) return;
    for (const auto& [id, p] : c.others()) {
        // Inserts an entry for a player seen for the first time; without an instance yet, it goes
        // through creation below.
        auto& a = s.avatars[id];
        Instance* inst = a.instance >= 0 ? g.findAny(a.instance) : nullptr;
        if (!inst) {
            inst = g.createByNumber(s.otherObject, -1000, -1000);
            if (!inst || !inst->alive()) {
                // Removes the entry just inserted, so creation is tried again next step. The
                // reference a is dead after this, which is why the loop must move on at once.
                s.avatars.erase(id);
                continue;
            }
            // Persistent instances outlive a room change, so the avatar and its id stay valid when
            // the local player moves on. It remains hidden off-screen until a position for this
            // room is known.
            inst->persistent = true;
            inst->visible = false;
            inst->set("player_id", Value(static_cast<double>(id)));
            inst->set("name", Value(p.name));
            // The unplaced mark forces the first position through even if it is 0, 0, and the
            // frame of -1 makes a first published frame 0 count as new.
            a = SvcState::Avatar{inst->id(), s.otherObject, 0, 0, -1, false};
        }
        // A player who has not published a room counts as elsewhere; has() is asked first so that
        // the -1 fallback can never match by chance.
        bool here = has(p, "room") && num(p, "room", -1) == g.roomIndex();
        if (!here) {
            inst->x = inst->y = -1000;
            // Stops the motion, or the parked avatar would drift away from -1000. Clearing placed
            // makes the position apply again on return, even if the player comes back to the same
            // spot.
            inst->hspeed = inst->vspeed = 0;
            inst->visible = false;
            a.placed = false;
            continue;
        }
        double px = num(p, "x", 0), py = num(p, "y", 0);
        // New positions only: between updates the published motion carries the avatar.
        if (!a.placed || px != a.x || py != a.y) {
            inst->x = px;
            inst->y = py;
            a.x = px;
            a.y = py;
            a.placed = true;
            inst->setDirection(num(p, "direction", 0));
            inst->setSpeed(num(p, "speed", 0));
        } else {
            // Motion is refreshed even when the position stands still, so a turn or a stop on the
            // spot is not missed. A missing direction keeps the current one.
            inst->setDirection(num(p, "direction", inst->direction()));
            inst->setSpeed(num(p, "speed", 0));
        }
        inst->visible = true;
        if (s.syncSprite) {
            // Without a published sprite the avatar keeps the one it has.
            if (has(p, "sprite_index")) inst->sprite_index = static_cast<int>(num(p, "sprite_index", -1));
            inst->image_speed = num(p, "image_speed", inst->image_speed);
            double xs = num(p, "image_xscale", 1), ys = num(p, "image_yscale", 1);
            // A scale of 0 becomes 0.0001: too small to see, yet still usable as a divisor.
            inst->image_xscale = xs == 0 ? 0.0001 : xs;
            inst->image_yscale = ys == 0 ? 0.0001 : ys;
            inst->image_alpha = num(p, "image_alpha", 1);
            inst->image_angle = num(p, "image_angle", 0);
            inst->image_blend = static_cast<Colour>(num(p, "image_blend", kWhite));
            double frame = num(p, "image_index", 0);
            // Applied only when the published frame changes. Setting the same frame 2 in every
            // step would hold the animation there, though image_speed should carry it on.
            if (has(p, "image_index") && frame != a.frame) {
                inst->image_index = frame;
                a.frame = frame;
            }
            inst->set("name", Value(p.name));
        }
    }
}

// Zero or less means no hook. The result is then 1, the same as a script that agrees.
Value callHook(Game& g, int script, const std::vector<Value>& args) {
    if (script <= 0 || !g.hasScript(script)) return Value(1);
    return g.callScript(script, args);
}

// Runs the notes in the order the client gave them. The vector belongs to svc_step, so a hook that
// calls back into the svc_ functions does not disturb this loop.
void dispatch(Game& g, SvcState& s, std::vector<Notification>& notes) {
    using K = Notification::Kind;
    for (auto& n : notes) {
        switch (n.kind) {
        case K::PeerMessage: {
            // The script receives the message number, then the sender, then the payload.
            std::vector<Value> args{Value(n.message), Value(static_cast<double>(n.sender))};
            for (auto& a : n.args) args.push_back(fromVal(a));
            // The log keeps the payload without those first two arguments. Once it is full,
            // further messages go unrecorded but still reach the hook.
            if (s.peerLog.received.size() < PeerLog::kPeerLogMax)
                s.peerLog.received.push_back(
                    {n.message, n.sender, s.client.selfId(), std::vector<Value>(args.begin() + 2, args.end())});
            callHook(g, s.hookP2P, args);
            break;
        }
        case K::SessionChange: callHook(g, s.hookSession, {}); break;
        case K::ChatVerify: {
            // The line is held until this point. With no usable hook it is sent as it stands;
            // otherwise the script's result decides, and a false one drops it.
            bool send = s.hookChatVerify <= 0 || !g.hasScript(s.hookChatVerify) ||
                        g.callScript(s.hookChatVerify, {Value(n.text)}).truthy();
            if (send) s.client.chatSendNow(n.text, n.colour);
            break;
        }
        case K::ConnectionLost:
            // Avatars go before the hook runs, so the script already finds the other players gone.
            destroyAvatars(g, s);
            s.chat.typing = false;
            callHook(g, s.hookLost, {Value(n.text)});
            break;
        case K::LoginFinished: callHook(g, s.hookLogin, {Value(n.code), Value(n.text)}); break;
        case K::RegisterFinished: s.registration.finished(g, n.code); break;
        }
    }
}

}  // namespace

Client& client(Game& g) { return state(g).client; }
std::string serverAddress(Game& g) { return serverUrl(g); }

// A game without service state has nothing to wait for and counts as answered. Latching follows
// the wait so that it can take in what came meanwhile, and it happens even when the wait ends
// without all answers; the result only tells the caller which case it was.
bool frameBoundary(Game& g, double waitSeconds) {
    SvcState* s = g.extIf<SvcState>();
    if (!s) return true;
    bool answered = s->client.waitForAnswers(waitSeconds);
    s->client.latchArrivals();
    return answered;
}

// Swapping with an empty log hands each entry out once and makes room below the limit again.
PeerLog takePeerLog(Game& g) {
    PeerLog out;
    if (SvcState* s = g.extIf<SvcState>()) std::swap(out, s->peerLog);
    return out;
}

}  // namespace gd::service

using gd::Game;
using gd::Value;
using gd::service::fromVal;
using gd::service::toVal;
using namespace gd::service;

namespace {
SvcState& st(Game& g) { return g.ext<SvcState>(); }
}  // namespace

// ---------------- set-up and pump ----------------

void svc_init(Game& g, int hostObject) { st(g).hostObject = hostObject; }
void svc_set_game_secret(Game& g, const std::string& secret) { st(g).client.setGameSecret(secret); }
void svc_declare_syncable_object(Game& g, int object) { st(g).syncable.insert(object); }

void svc_configure(Game& g, int /*simpleMode*/, int version, int selfObject, int otherObject) {
    SvcState& s = st(g);
    s.client.setVersion(version);
    s.selfObject = selfObject;
    s.otherObject = otherObject;
    // Calling this again while a connection is up or being made changes the settings but opens no
    // second one.
    if (!s.client.isConnected() && !s.client.isConnecting()) s.client.connect(gd::service::serverUrl(g));
    // A missing host object is created at once; its own set-up calls here again.
    if (const gd::Kind* host = gd::service::kindOf(g, s.hostObject); host && !s.creatingHost && !g.exists(host->name)) {
        // Creating the host can lead straight back into this function before the host counts as
        // existing; the flag stops that from creating another. The nested call still runs the
        // assignments above, so its arguments are the ones that remain.
        s.creatingHost = true;
        g.createByNumber(s.hostObject);
        s.creatingHost = false;
    }
}

void svc_window_allow_guest(Game& g, int allow) { st(g).allowGuest = allow != 0; }
void svc_message_reporting(Game& g, int on) { st(g).messageReporting = on != 0; }
void svc_hide_errors(Game& g) { st(g).hideErrors = true; }
void svc_window_set_colour(Game& g, const std::string& constant, double colour) {
    st(g).theme.colours[constant] = colour;
}
void svc_window_set_fonts(Game& g, int title, int text, int small) {
    auto& t = st(g).theme;
    t.titleFont = title;
    t.textFont = text;
    t.smallFont = small;
}
// The frame switch has an effect only together with the sprite switch, since publishSelf checks it
// inside the sprite block.
void svc_sync_sprite_fields(Game& g, int sprite, int frame) {
    st(g).syncSprite = sprite != 0;
    st(g).syncFrame = frame != 0;
}

// The order counts. Windows and chat are updated first, and the player's own fields are set before
// the client steps, so that step can use them. Avatars follow the step because it may change the
// list of others, and hooks run last, when scripts see avatars that match the new state.
void svc_step(Game& g) {
    SvcState& s = st(g);
    if (s.registration.open) s.registration.update(g, s.client);
    s.chat.update(g, s.client);
    gd::service::publishSelf(g, s);
    auto notes = s.client.step();
    gd::service::syncAvatars(g, s);
    gd::service::dispatch(g, s, notes);
}

void svc_draw(Game& g) {
    SvcState& s = st(g);
    // With clientDraws off the game places the chat itself through svc_chat_draw. The registration
    // window is drawn afterwards, so it lies on top.
    if (s.chat.shown && s.chat.clientDraws) s.chat.draw(g, s.client);
    if (s.registration.open) s.registration.draw(g, s.theme);
}

// Clears up as a lost connection does, but calls no hook. Avatars disappear at once instead of at
// the next step.
void svc_logout(Game& g) {
    SvcState& s = st(g);
    s.client.logout();
    gd::service::destroyAvatars(g, s);
    s.chat.typing = false;
}

// ---------------- status ----------------

bool svc_is_connected(Game& g) { return st(g).client.isConnected(); }
bool svc_is_responding(Game& g) { return st(g).client.isResponding(); }
bool svc_is_logged_in(Game& g) { return st(g).client.isLoggedIn(); }
int svc_ping(Game& g) { return st(g).client.ping(); }
int svc_update_check(Game& g) { return st(g).client.updateCheck(); }
int svc_login_count(Game& g) { return st(g).client.loginCount(); }
std::string svc_location_country_name(Game& g) { return st(g).client.location().countryName; }
std::string svc_location_country_code(Game& g) { return st(g).client.location().countryCode; }
std::string svc_location_languages(Game& g) { return st(g).client.location().languages; }
double svc_location_iso_number(Game& g) { return st(g).client.location().isoNumber; }

// ---------------- hooks ----------------

void svc_on_p2p(Game& g, int script) { st(g).hookP2P = script; }
// Only the number is stored. Whether the script exists is checked when the hook fires, so 0
// switches it off again.
void svc_on_session_change(Game& g, int script) { st(g).hookSession = script; }
void svc_on_chat_verify(Game& g, int script) { st(g).hookChatVerify = script; }
void svc_on_connection_lost(Game& g, int script) { st(g).hookLost = script; }
void svc_on_transaction_result(Game& g, int script) { st(g).hookTransaction = script; }

// ---------------- accounts ----------------

int svc_account_exists(Game& g, const std::string& name) { return st(g).client.accountExists(name); }
void svc_login_set_username(Game& g, const std::string& name) { st(g).client.setLoginUsername(name); }
void svc_login_set_password(Game& g, const std::string& password) { st(g).client.setLoginPassword(password); }
void svc_login(Game& g, int finishScript) {
    // Stored before the login starts, so the script is in place when dispatch meets LoginFinished.
    // A later login replaces it.
    st(g).hookLogin = finishScript;
    st(g).client.login();
}
void svc_show_register_window(Game& g) { st(g).registration.show(g); }
// Window 0 is the registration window; other numbers are reported as closed.
bool svc_window_is_open(Game& g, int window) { return window == 0 && st(g).registration.open; }
void svc_keyboard_window_close(Game&) {
    // This client has no on-screen keyboard window of its own: the game's keyboard serves.
}

// ---------------- identity ----------------

std::int64_t svc_self_id(Game& g) { return st(g).client.selfId(); }
std::string svc_self_name(Game& g) { return st(g).client.selfName(); }
std::int64_t svc_self_admin_rights(Game& g) { return st(g).client.selfAdminRights(); }
std::int64_t svc_other_admin_rights(Game& g, std::int64_t player) { return st(g).client.otherAdminRights(player); }

// ---------------- synced values ----------------

void svc_self_set(Game& g, const std::string& key, const Value& value) { st(g).client.selfSet(key, toVal(value)); }
Value svc_other_get(Game& g, std::int64_t player, const std::string& key) {
    return fromVal(st(g).client.otherGet(player, key));
}
double svc_other_get_real(Game& g, std::int64_t player, const std::string& key) {
    return st(g).client.otherGetReal(player, key);
}
std::string svc_other_get_string(Game& g, std::int64_t player, const std::string& key) {
    return st(g).client.otherGetString(player, key);
}
int svc_other_count(Game& g) { return st(g).client.otherCount(); }
std::int64_t svc_other_find(Game& g, int index) { return st(g).client.otherFind(index); }
std::int64_t svc_other_find_by_name(Game& g, const std::string& name) { return st(g).client.otherFindByName(name); }

// ---------------- peer messages ----------------

void svc_p2p_send(Game& g, int message, std::int64_t target, const std::vector<Value>& args) {
    std::vector<Val> out;
    out.reserve(args.size());
    for (const auto& a : args) out.push_back(toVal(a));
    SvcState& s = st(g);
    // Recorded before sending, with the arguments as the game gave them, whatever the client then
    // does with the message. When the log is full the message still goes out, only unrecorded.
    if (s.peerLog.sent.size() < PeerLog::kPeerLogMax) s.peerLog.sent.push_back({message, s.client.selfId(), target, args});
    s.client.p2pSend(message, target, std::move(out));
}

// ---------------- sessions ----------------

int svc_session_count(Game& g) { return st(g).client.sessionCount(); }
std::int64_t svc_session_id(Game& g, int index) { return st(g).client.sessionId(index); }
int svc_session_type(Game& g, std::int64_t session) { return st(g).client.sessionType(session); }
std::int64_t svc_session_current(Game& g) { return st(g).client.sessionCurrent(); }
void svc_session_create(Game& g, int type) { st(g).client.sessionCreate(type); }
void svc_session_join(Game& g, std::int64_t session) { st(g).client.sessionJoin(session); }

// ---------------- stores ----------------

bool svc_player_store_exists(Game& g, const std::string& section, const std::string& key) {
    return st(g).client.playerStoreExists(section, key);
}
Value svc_player_store_read(Game& g, const std::string& section, const std::string& key) {
    return fromVal(st(g).client.playerStoreRead(section, key));
}
// Text and numbers keep their kind through toVal, so "5" is stored as text and 5 as a number.
void svc_player_store_write(Game& g, const std::string& section, const std::string& key, const Value& v) {
    st(g).client.playerStoreWrite(section, key, toVal(v));
}
void svc_player_store_delete(Game& g, const std::string& section, const std::string& key) {
    st(g).client.playerStoreDelete(section, key);
}
bool svc_game_store_exists(Game& g, const std::string& section, const std::string& key) {
    return st(g).client.gameStoreExists(section, key);
}
Value svc_game_store_read(Game& g, const std::string& section, const std::string& key) {
    return fromVal(st(g).client.gameStoreRead(section, key));
}
bool svc_highscore_list_exists(Game& g, int list) { return st(g).client.highscoreListExists(list); }
void svc_highscore_set(Game& g, int list, double value) { st(g).client.highscoreSet(list, value); }

// ---------------- moderation ----------------

bool svc_is_bad_word(Game& g, const std::string& text) { return st(g).client.isBadWord(text); }
void svc_ban(Game& g, std::int64_t player, const std::string& reason, double days) {
    st(g).client.ban(player, reason, days);
}
void svc_unban(Game& g, const std::string& name) { st(g).client.unban(name); }

// ---------------- chat ----------------

void svc_chat_send(Game& g, const std::string& text, double colour) { st(g).client.chatSend(text, colour); }
void svc_chat_local(Game& g, const std::string& text, double colour) { st(g).client.chatLocal(text, colour); }
void svc_chat_set_font(Game& g, int font) { st(g).chat.font = font; }
void svc_chat_colours(Game& g, double text, double background, double backgroundAlpha) {
    auto& c = st(g).chat;
    c.text = static_cast<gd::Colour>(text);
    c.background = static_cast<gd::Colour>(background);
    c.backgroundAlpha = backgroundAlpha;
}
void svc_draw_toggle(Game& g, int clientDraws) { st(g).chat.clientDraws = clientDraws != 0; }
void svc_chat_bind_view(Game& g, int view, double top, double height) {
    auto& c = st(g).chat;
    c.view = view;
    c.top = top;
    c.height = height;
}
void svc_chat_toggle(Game& g, int shown) {
    auto& c = st(g).chat;
    c.shown = shown != 0;
    // svc_step goes on updating the chat while it is hidden, so an entry line left open would stay
    // open unseen.
    if (!c.shown) c.typing = false;
}
void svc_chat_draw(Game& g) {
    SvcState& s = st(g);
    // clientDraws is not consulted, because calling this is itself the game's request to draw; a
    // hidden chat stays hidden all the same.
    if (s.chat.shown) s.chat.draw(g, s.client);
}
