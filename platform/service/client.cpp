/*
 * Keeps the game's side of the service connection on the caller's thread: it sends requests,
 * applies what the socket thread received and fills the caches the getters read. request() numbers
 * a message and stores a callback in replies_. A later step() passes the received frames through
 * handleInbound(), handleFrame() and handleEvent(), where the reply with that number runs its
 * callback, while other events update the caches or become Notifications. connect() has to come
 * first, since without a socket send() drops messages silently. The caches need no lock, because
 * callbacks and events are handled inside step().
 */
#include "client.h"

#include <algorithm>
#include <cmath>

#include "client_socket.h"
#include "events.h"
#include "frame_vals.h"
#include "messages.h"

#include <chrono>
#include <thread>

namespace gd::service {

using nlohmann::json;

namespace {

double nowSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

Client::Client() : Client(Options{}) {}
Client::Client(Options options) : options_(options) {}
Client::~Client() = default;

// Does nothing while a connection is up or being made. The old socket goes first, then its replies
// and latched frames, so neither can reach the new connection. The resume token stays.
void Client::connect(const std::string& url) {
    if (connected_ || connecting_) return;
    socket_.reset();
    clearLogin();
    helloDone_ = false;
    newest_ = -1;
    replies_.clear();
    waiting_.clear();
    latched_.clear();
    lostReported_ = false;
    banText_.clear();
    connecting_ = true;
    socket_ = std::make_unique<Socket>(url, options_, pingMs_);
    // The hello waits in the socket's queue until the handshake is done.
    request(encode(HelloMsg{kProtocolVersion, static_cast<double>(version_), secret_}),
            [this](const json& r) { onHelloReply(r); });
}

void Client::disconnect() {
    socket_.reset();
    connected_ = connecting_ = false;
    clearLogin();
    replies_.clear();
    waiting_.clear();
}

// Any frame renews lastHeard(). With the default options a silence of 2.5 seconds gives false here
// while isConnected() is still true, because a loss is reported after 4.0 seconds.
bool Client::isResponding() const {
    return connected_ && socket_ && nowSeconds() - socket_->lastHeard() < 2.0;
}

// With version_ 12, a newest_ of 13 gives 1 and a newest_ of 12 gives 0. A missing update key
// counts as newest_ 0.
int Client::updateCheck() const {
    if (newest_ < 0) return -1;
    return newest_ > version_ ? 1 : 0;
}

void Client::onHelloReply(const json& r) {
    if (r.value("e", "") == "err") return;
    helloDone_ = true;
    words_.clear();
    for (const auto& w : r.value("words", json::array()))
        if (w.is_string()) words_.push_back(lowerAscii(w.get<std::string>()));
    setStore(decodeStore(r.value("gstore", json::array())), gameStore_);
    readNewest();
    const json loc = r.value("location", json::object());
    // The current value is the default, so a field the server leaves out keeps what it had.
    location_.countryName = loc.value("country_name", location_.countryName);
    location_.countryCode = loc.value("country_code", location_.countryCode);
    location_.languages = loc.value("languages", location_.languages);
    location_.isoNumber = loc.value("iso_number", location_.isoNumber);
}

// Before the hello reply the key is only remembered, and onHelloReply() does the lookup. Reading
// at once would set newest_ to 0 and make updateCheck() answer too early.
void Client::setUpdateKey(std::string section, std::string key) {
    updateKey_ = {std::move(section), std::move(key)};
    if (helloDone_) readNewest();
}

void Client::readNewest() {
    newest_ = 0;
    if (auto it = gameStore_.find(updateKey_); it != gameStore_.end()) newest_ = valNumber(it->second);
}

// Replaces the whole map. When a section and key occur twice, the later item wins.
void Client::setStore(const std::vector<StoreItem>& items, std::map<std::pair<std::string, std::string>, Val>& into) {
    into.clear();
    for (const auto& i : items) into[{i.section, i.key}] = i.value;
}

void Client::send(const json& msg) {
    if (socket_) socket_->send(dumpSafe(msg));
}

void Client::sendRaw(std::string frame, bool binary) {
    if (socket_) socket_->send(std::move(frame), binary);
}

// Ids keep rising across connections, so a late reply cannot match a newer request. An awaited
// request also enters waiting_, which waitForAnswers() watches; the others are left to arrive
// whenever they do.
void Client::request(json msg, Reply onReply, bool awaited) {
    std::int64_t id = nextRequest_++;
    msg["id"] = id;
    if (awaited) waiting_.insert(id);
    if (onReply) replies_[id] = std::move(onReply);
    send(msg);
}

// Blocks the calling thread while it polls. A dropped line also gives true, since no more answers
// can come over it.
bool Client::waitForAnswers(double seconds) {
    if (waiting_.empty() || !socket_) return true;
    // Answers latched before and not yet handed over count too.
    std::set<std::int64_t> open;
    // answered() searches only the frames still in the socket and wants all the ids it is given.
    // With 4 latched and 5 in the socket, asking for both would time out, so only 5 is asked for.
    for (std::int64_t id : waiting_)
        if (!answeredIn(latched_, {id})) open.insert(id);
    if (open.empty()) return true;
    const double deadline = nowSeconds() + seconds;
    while (!socket_->answered(open)) {
        if (nowSeconds() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return true;
}

// Switches step() to latched frames for good; nothing sets latching_ back. New arrivals go behind
// those not yet handed over.
void Client::latchArrivals() {
    latching_ = true;
    if (!socket_) return;
    for (auto& f : socket_->drain()) latched_.push_back(std::move(f));
}

// Shared by connect(), disconnect(), logout() and a lost connection, so new state that belongs to
// a login must be reset here too. The token is left to logout().
void Client::clearLogin() {
    loggedIn_ = loginRunning_ = false;
    selfId_ = selfAdmin_ = 0;
    selfName_.clear();
    selfVals_.clear();
    dirty_.clear();
    others_.clear();
    order_.clear();
    sessions_.clear();
    session_ = -1;
    playerStore_.clear();
    unsaved_ = 0;
    lists_.clear();
    chatPending_.clear();
}

// The order matters: results queued by login() or registerAccount(), then received frames, then
// chat lines to verify. Own values go last, so a login that succeeds in this step sends the
// waiting values at once.
std::vector<Notification> Client::step() {
    std::vector<Notification> out;
    out.swap(localQueue_);
    if (latching_) {
        std::vector<Inbound> frames;
        frames.swap(latched_);
        for (auto& in : frames) handleInbound(in, out);
    } else if (socket_) {
        for (auto& in : socket_->drain()) handleInbound(in, out);
    }
    for (auto& [text, colour] : chatPending_) {
        Notification n;
        n.kind = Notification::Kind::ChatVerify;
        n.text = text;
        n.colour = colour;
        out.push_back(std::move(n));
    }
    chatPending_.clear();
    if (loggedIn_ && !dirty_.empty()) sendValues();
    return out;
}

// If one frame key holds 12.5, another a text and a third infinity, the first goes into the binary
// frame and the other two into the JSON set.
void Client::sendValues() {
    // Numbers of frame keys go in one binary frame, everything else in the JSON set.
    // The JSON goes first, so a room change in the same step is in place for the positions.
    SetMsg set;
    std::vector<FrameVal> frame;
    for (auto& [k, v] : dirty_) {
        int key = frameKeyIndex(k);
        // A non-finite number would spoil the whole binary frame; the JSON set refuses it alone.
        if (key >= 0 && std::holds_alternative<double>(v) && std::isfinite(std::get<double>(v)))
            frame.push_back({static_cast<std::uint8_t>(key), std::get<double>(v)});
        else set.vals[k] = v;
    }
    dirty_.clear();
    ++valueFrames_;
    if (!set.vals.empty()) send(encode(set));
    if (!frame.empty() && socket_) socket_->send(encodeBinarySet(frame), true);
}

void Client::handleInbound(const Inbound& in, std::vector<Notification>& out) {
    if (!in.binary) return handleFrame(in.frame, out);
    ++binaryFrames_;
    for (const auto& v : in.vals) applyVals(v);
}

// Serves binary frames and JSON events alike. A key missing from the record keeps its last value.
void Client::applyVals(const ValsEvent& v) {
    // The own record of a frame shared by the room, and players not known here, are dropped.
    if (loggedIn_ && v.player == selfId_) return;
    auto it = others_.find(v.player);
    if (it == others_.end()) return;
    for (auto& [k, val] : v.vals) it->second.vals[k] = val;
}

// The socket thread makes the _open and _lost frames itself and puts them in the same queue as
// server frames, so their order in time is kept.
void Client::handleFrame(const json& frame, std::vector<Notification>& out) {
    const std::string t = frame.value("t", "");
    if (t == "_open") {
        connected_ = true;
        connecting_ = false;
        return;
    }
    if (t == "_lost") {
        // Read before clearLogin() resets the flag. The login's callback is dropped unrun below,
        // so its LoginFinished has to be made here.
        bool wasLoggingIn = loginRunning_;
        connected_ = connecting_ = false;
        clearLogin();
        replies_.clear();
        waiting_.clear();
        if (wasLoggingIn) {
            Notification n;
            n.kind = Notification::Kind::LoginFinished;
            n.code = login_code::NoConnection;
            n.text = "no connection";
            out.push_back(std::move(n));
        }
        if (!lostReported_) {
            lostReported_ = true;
            Notification n;
            n.kind = Notification::Kind::ConnectionLost;
            n.text = banText_.empty() ? frame.value("text", "connection lost") : banText_;
            banText_.clear();
            out.push_back(std::move(n));
        }
        return;
    }
    if (t != "b") return;
    auto ev = frame.find("ev");
    if (ev == frame.end() || !ev->is_array()) return;
    for (const auto& e : *ev) {
        if (!e.is_object()) continue;
        try {
            handleEvent(e, out);
        } catch (const nlohmann::json::exception&) {
            // A malformed event is dropped; the rest of the frame still counts.
        }
    }
}

void Client::handleEvent(const json& event, std::vector<Notification>& out) {
    const std::string e = event.value("e", "");
    if (e == ev::Reply || e == ev::Error) {
        if (auto err = decodeError(event)) {
            errors_.emplace_back(err->code, err->message);
            if (errors_.size() > 50) errors_.pop_front();
        }
        auto id = event.find("id");
        if (id == event.end() || !id->is_number_integer()) return;
        // Done before the callback lookup, because a request without a callback stands in waiting_
        // but not in replies_.
        waiting_.erase(id->get<std::int64_t>());
        auto it = replies_.find(id->get<std::int64_t>());
        if (it == replies_.end()) return;
        // Moved out and erased first, so the callback can make new requests, which change
        // replies_, without disturbing itself.
        Reply r = std::move(it->second);
        replies_.erase(it);
        r(event);
        // Replies that finish a login or registration produce notifications.
        for (auto& n : localQueue_) out.push_back(std::move(n));
        localQueue_.clear();
        return;
    }
    if (auto j = decodeJoin(event)) {
        OtherPlayer p{j->player, std::move(j->name), j->admin, {}};
        for (auto& [k, v] : j->vals) p.vals[k] = std::move(v);
        // A repeated join keeps the player's place. order_ and others_ must hold the same ids,
        // since otherFindByName() uses at(), which throws for a missing one.
        if (!others_.count(p.id)) order_.push_back(p.id);
        others_[p.id] = std::move(p);
    } else if (auto l = decodeLeave(event)) {
        others_.erase(l->player);
        order_.erase(std::remove(order_.begin(), order_.end(), l->player), order_.end());
    } else if (auto v = decodeVals(event)) {
        applyVals(*v);
    } else if (auto m = decodeP2P(event)) {
        Notification n;
        n.kind = Notification::Kind::PeerMessage;
        n.message = m->message;
        n.sender = m->from;
        n.args = std::move(m->args);
        out.push_back(std::move(n));
    } else if (auto c = decodeChat(event)) {
        chatLog_.push_back({c->from, std::move(c->name), std::move(c->text), c->colour});
        while (chatLog_.size() > options_.chatLogLines) chatLog_.pop_front();
    } else if (auto se = decodeSession(event)) {
        others_.clear();
        order_.clear();
        session_ = se->session;
        Notification n;
        n.kind = Notification::Kind::SessionChange;
        out.push_back(std::move(n));
    } else if (auto ss = decodeSessions(event)) {
        sessions_ = std::move(ss->list);
    } else if (auto g = decodeGameStore(event)) {
        setStore(g->store, gameStore_);
        readNewest();
    } else if (auto b = decodeBanned(event)) {
        // The server closes the connection right after; the loss it causes names the ban.
        banText_ = "banned: " + b->reason + " (" + std::to_string(static_cast<int>(std::ceil(b->daysLeft))) + " days)";
    }
}

// ---------------- accounts ----------------

int Client::accountExists(const std::string& name) {
    // Answers from the cache and asks in the background. An answer asked for at second 10 is
    // returned at 12 with no new request; at 13.5 it is still returned, but a new request goes
    // out. Case does not matter in the key.
    std::string key = lowerAscii(name);
    auto& entry = exists_[key];
    double now = nowSeconds();
    if (!entry.asking && connected_ && (entry.answer < 0 || now - entry.askedAt > 3.0)) {
        entry.asking = true;
        entry.askedAt = now;
        request(encode(ExistsMsg{name}), [this, key](const json& r) {
            auto& en = exists_[key];
            en.asking = false;
            if (r.value("e", "") == "r") en.answer = r.value("exists", false) ? 1 : 0;
        });
    }
    return entry.answer;
}

// Allowed while still connecting, since the message waits in the socket's queue behind the hello.
// A call while another login is running is ignored and gives no LoginFinished of its own.
void Client::login() {
    // A result queued by login() itself goes out with the next step(). One queued from the reply
    // is passed on by handleEvent() within the same step.
    auto finish = [this](int code, std::string text) {
        Notification n;
        n.kind = Notification::Kind::LoginFinished;
        n.code = code;
        n.text = std::move(text);
        localQueue_.push_back(std::move(n));
    };
    if (loggedIn_) return finish(login_code::AlreadyLoggedIn, "already logged in");
    if (!connected_ && !connecting_) return finish(login_code::NoConnection, "no connection");
    if (loginRunning_) return;
    loginRunning_ = true;
    // Case is ignored, so a token got as Ann also resumes ann. A set password takes precedence
    // over the token.
    bool resume = loginPassword_.empty() && !token_.empty() && lowerAscii(loginName_) == lowerAscii(tokenName_);
    json msg = resume ? encode(ResumeMsg{loginName_, token_}) : encode(LoginMsg{loginName_, loginPassword_});
    request(std::move(msg), [this, finish, resume](const json& r) {
        loginRunning_ = false;
        if (r.value("e", "") == "err") return finish(login_code::TooManyAttempts, r.value("msg", ""));
        int code = r.value("code", -1);
        if (resume && code != login_code::Ok) token_.clear();
        if (code == login_code::Ok) {
            token_ = r.value("token", "");
            tokenName_ = loginName_;
            loggedIn_ = true;
            const json self = r.value("self", json::object());
            selfId_ = self.value("id", std::int64_t{0});
            selfName_ = self.value("name", "");
            selfAdmin_ = self.value("admin", std::int64_t{0});
            loginCount_ = r.value("logins", 0);
            setStore(decodeStore(r.value("store", json::array())), playerStore_);
            lists_.clear();
            for (const auto& l : r.value("lists", json::array()))
                if (l.is_number_integer()) lists_.insert(l.get<int>());
            sessions_ = decodeSessionList(r.value("sessions", json::array()));
            // Values set before the login go out now.
            for (auto& [k, v] : selfVals_) dirty_[k] = v;
        }
        finish(code, r.value("text", ""));
    });
    // The message already holds the password. Clearing it lets the next login() without a new
    // password use the token.
    loginPassword_.clear();
}

void Client::registerAccount(const std::string& name, const std::string& email, const std::string& password,
                             const std::string& password2) {
    auto finish = [this](int code) {
        Notification n;
        n.kind = Notification::Kind::RegisterFinished;
        n.code = code;
        localQueue_.push_back(std::move(n));
    };
    if (!connected_ && !connecting_) return finish(0);
    request(encode(RegisterMsg{name, email, password, password2}),
            [this, finish, name](const json& r) {
                int code = r.value("e", "") == "r" ? r.value("code", 0) : 0;
                // Spares accountExists() a request for this name during the next 3 seconds.
                if (code == register_code::Ok) exists_[lowerAscii(name)] = Exists{1, false, nowSeconds()};
                finish(code);
            });
}

void Client::logout() {
    if (loggedIn_) send(encode(LogoutMsg{}));
    token_.clear();
    clearLogin();
}

// ---------------- identity and synced values ----------------

std::int64_t Client::otherAdminRights(std::int64_t id) const {
    // selfId_ is 0 while logged out, so without the login check id 0 would count as the own one.
    if (id == selfId_ && loggedIn_) return selfAdmin_;
    auto it = others_.find(id);
    return it == others_.end() ? 0 : it->second.admin;
}

// Marks a changed value for the next step(). Setting 1, 2 and 3 between two steps sends just the
// 3. The key name is refused because otherGet() answers it with the user name.
void Client::selfSet(const std::string& key, const Val& value) {
    if (key.empty() || key.size() > Limits{}.maxKeyBytes || key == "name") return;
    auto it = selfVals_.find(key);
    if (it != selfVals_.end() && it->second == value) return;
    selfVals_[key] = value;
    dirty_[key] = value;
}

std::optional<Val> Client::selfGet(const std::string& key) const {
    auto it = selfVals_.find(key);
    if (it == selfVals_.end()) return std::nullopt;
    return it->second;
}

Val Client::otherGet(std::int64_t id, const std::string& key) const {
    if (loggedIn_ && id == selfId_) {
        if (key == "name") return selfName_;
        auto it = selfVals_.find(key);
        return it == selfVals_.end() ? Val{0.0} : it->second;
    }
    auto p = others_.find(id);
    if (p == others_.end()) return 0.0;
    if (key == "name") return p->second.name;
    auto it = p->second.vals.find(key);
    return it == p->second.vals.end() ? Val{0.0} : it->second;
}

double Client::otherGetReal(std::int64_t id, const std::string& key) const { return valNumber(otherGet(id, key)); }
std::string Client::otherGetString(std::int64_t id, const std::string& key) const {
    return valText(otherGet(id, key));
}

// Places shift when someone leaves: with 7, 9, 12, once 9 has left, index 1 gives 12. Keep ids
// across a step(), not indexes.
std::int64_t Client::otherFind(int index) const {
    if (index < 0 || index >= static_cast<int>(order_.size())) return -1;
    return order_[static_cast<std::size_t>(index)];
}

std::int64_t Client::otherFindByName(const std::string& name) const {
    std::string low = lowerAscii(name);
    for (auto id : order_)
        if (lowerAscii(others_.at(id).name) == low) return id;
    return -1;
}

// ---------------- messages, sessions, stores ----------------

void Client::p2pSend(int message, std::int64_t target, std::vector<Val> args) {
    // Goes out without a request id, so waitForAnswers() does not wait for it.
    if (!loggedIn_) return;
    send(encode(P2PMsg{message, target, std::move(args)}));
}

std::int64_t Client::sessionId(int index) const {
    if (index < 0 || index >= static_cast<int>(sessions_.size())) return -1;
    return sessions_[static_cast<std::size_t>(index)].first;
}

int Client::sessionType(std::int64_t id) const {
    for (auto& [sid, type] : sessions_)
        if (sid == id) return type;
    return -1;
}

void Client::sessionCreate(int type) {
    // session_ changes when the session event arrives, not here. The request has no callback but
    // still counts as pending.
    if (loggedIn_) request(encode(SessionCreateMsg{type}), nullptr);
}

void Client::sessionJoin(std::int64_t id) {
    if (loggedIn_ && id != session_) request(encode(SessionJoinMsg{id}), nullptr);
}

bool Client::playerStoreExists(const std::string& section, const std::string& key) const {
    return playerStore_.count({section, key}) > 0;
}

Val Client::playerStoreRead(const std::string& section, const std::string& key) const {
    auto it = playerStore_.find({section, key});
    return it == playerStore_.end() ? Val{0.0} : it->second;
}

// Changes the cache before the server has answered. If a key held 5 and 8 is written, reads give 8
// at once and a refusal puts 5 back; a key that was new is removed again.
void Client::playerStoreWrite(const std::string& section, const std::string& key, const Val& value) {
    if (!loggedIn_) return;
    auto before = playerStore_.find({section, key});
    std::optional<Val> old = before == playerStore_.end() ? std::nullopt : std::optional<Val>(before->second);
    playerStore_[{section, key}] = value;
    ++unsaved_;
    request(encode(StoreWriteMsg{section, key, value}),
            [this, section, key, old](const json& r) {
                // logout() resets the count but keeps replies_, so this can run with the count at
                // 0. It is unsigned, and taking one off would wrap to a huge number.
                if (unsaved_) --unsaved_;
                if (r.value("e", "") != "err") return;
                // Refused: the cache goes back to what the server holds.
                if (old) playerStore_[{section, key}] = *old;
                else playerStore_.erase({section, key});
            });
}

void Client::playerStoreDelete(const std::string& section, const std::string& key) {
    if (!loggedIn_) return;
    playerStore_.erase({section, key});
    ++unsaved_;
    request(encode(StoreDeleteMsg{section, key}), [this](const json&) {
        if (unsaved_) --unsaved_;
    });
}

bool Client::gameStoreExists(const std::string& section, const std::string& key) const {
    return gameStore_.count({section, key}) > 0;
}

Val Client::gameStoreRead(const std::string& section, const std::string& key) const {
    auto it = gameStore_.find({section, key});
    return it == gameStore_.end() ? Val{0.0} : it->second;
}

void Client::highscoreSet(int list, double value) {
    if (!loggedIn_) return;
    ++unsaved_;   // committed with the store writes, and confirmed the same way
    request(encode(HighscoreSetMsg{list, value}), [this](const json&) {
        if (unsaved_) --unsaved_;
    });
}

void Client::ban(std::int64_t player, const std::string& reason, double days) {
    if (loggedIn_) request(encode(BanMsg{player, reason, days}), nullptr);
}

void Client::unban(const std::string& name) {
    if (loggedIn_) request(encode(UnbanMsg{name}), nullptr);
}

// ---------------- chat ----------------

void Client::chatSend(const std::string& text, double colour) { chatPending_.emplace_back(text, colour); }

// The text is cut to the byte limit first. With no callback, a refusal is seen only in errors().
void Client::chatSendNow(const std::string& text, double colour) {
    // The server answers a chat line only when it refuses it, so a frame does not wait for it.
    if (loggedIn_)
        request(encode(ChatMsg{std::string(cutUtf8(text, Limits{}.maxChatBytes)), colour}), nullptr, false);
}

// Goes to the log alone, so it works without a login or a connection.
void Client::chatLocal(const std::string& text, double colour) {
    chatLog_.push_back({0, "", text, colour});
    while (chatLog_.size() > options_.chatLogLines) chatLog_.pop_front();
}

}  // namespace gd::service
