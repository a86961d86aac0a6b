#include "server.h"

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <atomic>
#include <chrono>
#include <cmath>
#include <deque>
#include <fstream>
#include <functional>
#include <future>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "register_page.h"
#include "storage.h"

namespace gd::server {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;
using nlohmann::json;
using Clock = std::chrono::steady_clock;
using Frame = std::shared_ptr<const std::string>;

namespace lc = service::login_code;
namespace rc = service::register_code;

std::vector<std::string> loadWordList(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read word list " + path);
    std::vector<std::string> words;
    std::string line;
    while (std::getline(in, line)) {
        auto hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
        std::size_t start = 0;
        while (start < line.size() && std::isspace(static_cast<unsigned char>(line[start]))) ++start;
        if (start < line.size()) words.push_back(service::lowerAscii(line.substr(start)));
    }
    return words;
}

namespace {

double nowUnix() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Token bucket for per-client rates.
struct Bucket {
    double tokens = 0, rate = 1, burst = 1;
    Clock::time_point last = Clock::now();
    void init(double r, double b) { rate = r; burst = b; tokens = b; last = Clock::now(); }
    bool take() {
        auto now = Clock::now();
        tokens = std::min(burst, tokens + std::chrono::duration<double>(now - last).count() * rate);
        last = now;
        if (tokens < 1) return false;
        tokens -= 1;
        return true;
    }
};

std::string roomKeyOf(const service::Val& v) {
    if (std::holds_alternative<double>(v)) return "n" + json(std::get<double>(v)).dump();
    return "s" + std::get<std::string>(v);
}

// What the logic side sees of a socket.
class Link {
public:
    virtual ~Link() = default;
    virtual void send(Frame f) = 0;
    virtual void close() = 0;
};

}  // namespace

struct Server::Impl {
    ServerConfig cfg;
    std::unique_ptr<Storage> storage;
    net::io_context ioc;
    net::strand<net::io_context::executor_type> logic{net::make_strand(ioc)};
    std::optional<tcp::acceptor> acceptor;
    std::optional<ssl::context> tls;
    std::optional<net::thread_pool> hashPool;
    std::optional<net::steady_timer> tick;
    std::vector<std::thread> threads;
    std::atomic<bool> live{false};
    std::atomic<std::uint16_t> boundPort{0};
    std::atomic<std::uint64_t> nextConn{1};
    std::mutex logMutex;

    std::atomic<std::uint64_t> sFramesIn{0}, sFramesOut{0}, sEventsOut{0}, sErrors{0}, sConnections{0};
    std::atomic<int> sOnline{0};

    // ---- logic state: touched only on the logic strand ----
    struct Client {
        std::uint64_t conn = 0;
        std::shared_ptr<Link> link;
        std::string address;
        bool hello = false;
        int version = 0;
        bool busy = false;            // a login or registration is hashing
        std::int64_t account = 0;
        std::string name;
        std::int64_t admin = 0;
        std::int64_t session = 0;
        std::string roomKey = roomKeyOf(service::Val{0.0});
        std::unordered_map<std::string, service::Val> vals;
        Bucket chat, p2p, set;
        std::vector<Frame> pending;
        bool closeAfterFlush = false;
        Clock::time_point lastHeard = Clock::now();
    };
    struct Sess {
        int type = 0;
        std::set<std::uint64_t> members;   // connection ids, in join order of ids
        std::unordered_map<std::string, std::unordered_set<std::uint64_t>> rooms;
    };
    struct PendingWrite {
        std::uint64_t conn;
        std::optional<std::int64_t> reqId;
        std::optional<StoreWrite> write;
        std::optional<ScoreWrite> score;
    };

    std::unordered_map<std::uint64_t, Client> clients;
    std::unordered_map<std::int64_t, std::uint64_t> online;   // account -> connection
    std::map<std::int64_t, Sess> sessions;
    std::int64_t nextSession = 1;
    std::int64_t overworld = 0;
    std::vector<PendingWrite> writes;
    std::vector<std::string> words;
    json gameStoreJson = json::array();
    std::vector<int> lists;
    std::unordered_map<std::string, std::deque<Clock::time_point>> failures;
    Clock::time_point lastSlow = Clock::now(), lastStorePoll = Clock::now();

    void log(const std::string& line) {
        if (cfg.quiet) return;
        std::lock_guard lock(logMutex);
        std::cout << "[gloamdeep-server] " << line << std::endl;
    }

    // ---------- events ----------
    static Frame frame(const json& j) { return std::make_shared<const std::string>(j.dump()); }
    void enqueue(Client& c, Frame f) { c.pending.push_back(std::move(f)); }
    void reply(Client& c, std::optional<std::int64_t> id, json body) {
        body["e"] = "r";
        if (id) body["id"] = *id;
        enqueue(c, frame(body));
    }
    void error(Client& c, std::optional<std::int64_t> id, const std::string& code, const std::string& msg) {
        json j{{"e", "err"}, {"code", code}, {"msg", msg}};
        if (id) j["id"] = *id;
        ++sErrors;
        enqueue(c, frame(j));
    }
    Client* find(std::uint64_t conn) {
        auto it = clients.find(conn);
        return it == clients.end() ? nullptr : &it->second;
    }

    json valsJson(const Client& c, bool frameOnly) const {
        json j = json::object();
        for (const auto& [k, v] : c.vals)
            if (!frameOnly || service::isFrameKey(k)) j[k] = service::toJson(v);
        return j;
    }
    json joinEvent(const Client& c) const {
        return {{"e", "join"}, {"p", c.account}, {"name", c.name}, {"admin", c.admin}, {"vals", valsJson(c, false)}};
    }
    json sessionList() const {
        json list = json::array();
        for (const auto& [id, s] : sessions) list.push_back({id, s.type});
        return list;
    }
    void broadcastSessions() {
        Frame f = frame({{"e", "sessions"}, {"list", sessionList()}});
        for (auto& [acct, conn] : online) enqueue(clients.at(conn), f);
    }

    // ---------- sessions ----------
    void leaveSession(Client& c) {
        if (!c.session) return;
        auto it = sessions.find(c.session);
        c.session = 0;
        if (it == sessions.end()) return;
        Sess& s = it->second;
        s.members.erase(c.conn);
        auto r = s.rooms.find(c.roomKey);
        if (r != s.rooms.end()) {
            r->second.erase(c.conn);
            if (r->second.empty()) s.rooms.erase(r);
        }
        Frame f = frame({{"e", "leave"}, {"p", c.account}});
        for (auto m : s.members) enqueue(clients.at(m), f);
        if (s.members.empty() && it->first != overworld) {
            sessions.erase(it);
            broadcastSessions();
        }
    }
    void joinSession(Client& c, std::int64_t id) {
        leaveSession(c);
        Sess& s = sessions.at(id);
        enqueue(c, frame({{"e", "session"}, {"session", id}, {"type", s.type}}));
        for (auto m : s.members) enqueue(c, frame(joinEvent(clients.at(m))));
        Frame me = frame(joinEvent(c));
        for (auto m : s.members) enqueue(clients.at(m), me);
        s.members.insert(c.conn);
        s.rooms[c.roomKey].insert(c.conn);
        c.session = id;
    }

    // ---------- connections ----------
    void addConn(std::uint64_t conn, std::shared_ptr<Link> link, std::string address) {
        if (!live) {
            link->close();
            return;
        }
        Client c;
        c.conn = conn;
        c.link = std::move(link);
        c.address = std::move(address);
        c.chat.init(cfg.chatPerSecond, cfg.chatBurst);
        c.p2p.init(cfg.p2pPerSecond, cfg.p2pBurst);
        c.set.init(cfg.setPerSecond, cfg.setBurst);
        clients.emplace(conn, std::move(c));
        ++sConnections;
    }
    void logout(Client& c) {
        if (!c.account) return;
        leaveSession(c);
        online.erase(c.account);
        sOnline = static_cast<int>(online.size());
        log("logout " + c.name);
        c.account = 0;
        c.name.clear();
        c.admin = 0;
        c.vals.clear();
        c.roomKey = roomKeyOf(service::Val{0.0});
    }
    void removeConn(std::uint64_t conn) {
        Client* c = find(conn);
        if (!c) return;
        logout(*c);
        clients.erase(conn);
    }

    void onDecodeError(std::uint64_t conn, service::DecodeError e) {
        Client* c = find(conn);
        if (!c) return;
        c->lastHeard = Clock::now();
        error(*c, e.id, e.code, e.message);
    }

    void onMessage(std::uint64_t conn, service::Decoded d) {
        Client* cp = find(conn);
        if (!cp) return;
        Client& c = *cp;
        c.lastHeard = Clock::now();
        const json& b = d.body;
        namespace m = service::msg;
        try {
            if (d.type == m::Ping) {
                json pong{{"t", "pong"}};
                if (b.contains("n")) pong["n"] = b["n"];
                c.link->send(frame(pong));
                return;
            }
            if (d.type == m::Hello) return onHello(c, d);
            if (!c.hello) return error(c, d.id, "denied", "say hello first");
            if (d.type == m::Exists) {
                auto acct = storage->accountByName(b["name"].get<std::string>());
                return reply(c, d.id, {{"exists", acct.has_value()}});
            }
            if (d.type == m::Register) return onRegister(c, d);
            if (d.type == m::Login) return onLogin(c, d);
            if (!c.account) return error(c, d.id, "denied", "not logged in");
            if (d.type == m::Logout) {
                logout(c);
                return reply(c, d.id, {{"ok", true}});
            }
            if (d.type == m::Set) return onSet(c, d);
            if (d.type == m::P2P) return onP2P(c, d);
            if (d.type == m::Chat) return onChat(c, d);
            if (d.type == m::SessionCreate) return onSessionCreate(c, d);
            if (d.type == m::SessionJoin) {
                auto id = b["session"].get<std::int64_t>();
                if (!sessions.count(id)) return error(c, d.id, "no_session", "no such session");
                if (c.session != id) joinSession(c, id);
                return reply(c, d.id, {{"session", id}});
            }
            if (d.type == m::StoreWrite || d.type == m::StoreDelete) return onStore(c, d);
            if (d.type == m::HighscoreSet) {
                auto wanted = b["list"].get<std::int64_t>();
                int list = static_cast<int>(std::clamp<std::int64_t>(wanted, -1, 1 << 30));
                if (wanted != list || std::find(lists.begin(), lists.end(), list) == lists.end())
                    return error(c, d.id, "no_list", "no such highscore list");
                writes.push_back({c.conn, d.id, std::nullopt, ScoreWrite{list, c.account, b["value"].get<double>()}});
                return;
            }
            if (d.type == m::Ban) return onBan(c, d);
            if (d.type == m::Unban) return onUnban(c, d);
            error(c, d.id, "unknown", "unknown message type");
        } catch (const std::exception& ex) {
            log(std::string("error handling ") + d.type + ": " + ex.what());
            error(c, d.id, "internal", "the server could not handle this message");
        }
    }

    void onHello(Client& c, const service::Decoded& d) {
        const json& b = d.body;
        if (!cfg.gameSecret.empty() && b.value("secret", std::string()) != cfg.gameSecret) {
            error(c, d.id, "bad_secret", "wrong game secret");
            c.closeAfterFlush = true;
            return;
        }
        c.hello = true;
        c.version = static_cast<int>(std::clamp(b["version"].get<double>(), -1e9, 1e9));
        reply(c, d.id,
              {{"words", words},
               {"gstore", gameStoreJson},
               {"location",
                {{"country_name", "Unknown"}, {"country_code", "XX"}, {"languages", ""}, {"iso_number", 0}}}});
    }

    bool tooManyFailures(const std::string& address) {
        auto& q = failures[address];
        auto cutoff = Clock::now() - std::chrono::minutes(1);
        while (!q.empty() && q.front() < cutoff) q.pop_front();
        return static_cast<int>(q.size()) >= cfg.loginFailuresPerMinute;
    }

    void loginResult(Client& c, std::optional<std::int64_t> id, int code, const std::string& text) {
        reply(c, id, {{"code", code}, {"text", text}});
    }

    void onLogin(Client& c, const service::Decoded& d) {
        std::string name = d.body["name"].get<std::string>();
        std::string password = d.body["password"].get<std::string>();
        if (c.account) return loginResult(c, d.id, lc::AlreadyLoggedIn, "already logged in");
        if (c.busy) return error(c, d.id, "busy", "a login is already running");
        if (c.version < cfg.minClientVersion) return loginResult(c, d.id, lc::Outdated, "client outdated");
        if (tooManyFailures(c.address)) return loginResult(c, d.id, lc::TooManyAttempts, "too many attempts");
        if (password.empty()) return loginResult(c, d.id, lc::PasswordRequired, "password required");
        if (!validUserName(name)) return loginResult(c, d.id, lc::InvalidName, "invalid name");
        auto acct = storage->accountByName(name);
        if (!acct) {
            failures[c.address].push_back(Clock::now());
            return loginResult(c, d.id, lc::NoAccount, "no such account");
        }
        c.busy = true;
        auto conn = c.conn;
        auto reqId = d.id;
        net::post(*hashPool, [this, conn, reqId, acct = *acct, password = std::move(password)]() mutable {
            bool ok = verifyPassword(acct.hash, password);
            net::post(logic, [this, conn, reqId, acct = std::move(acct), ok] { finishLogin(conn, reqId, acct, ok); });
        });
    }

    void finishLogin(std::uint64_t conn, std::optional<std::int64_t> reqId, const Account& acct, bool ok) {
        Client* cp = find(conn);
        if (!cp) return;
        Client& c = *cp;
        c.busy = false;
        if (!ok) {
            failures[c.address].push_back(Clock::now());
            return loginResult(c, reqId, lc::WrongPassword, "wrong password");
        }
        if (auto ban = storage->activeBan(acct.id, nowUnix())) {
            json text{{"reason", ban->reason}, {"days_left", (ban->untilUnix - nowUnix()) / 86400.0}};
            return loginResult(c, reqId, lc::Banned, text.dump());
        }
        if (online.count(acct.id)) return loginResult(c, reqId, lc::ElsewhereLoggedIn, "logged in elsewhere");
        if (static_cast<int>(online.size()) >= cfg.maxPlayers) return loginResult(c, reqId, lc::Full, "server full");
        storage->countLogin(acct.id);
        c.account = acct.id;
        c.name = acct.name;
        c.admin = acct.admin;
        online[acct.id] = conn;
        sOnline = static_cast<int>(online.size());
        json store = json::array();
        for (const auto& e : storage->playerStore(acct.id))
            store.push_back({e.section, e.key, service::toJson(e.value)});
        log("login " + acct.name);
        reply(c, reqId,
              {{"code", lc::Ok},
               {"text", ""},
               {"self", {{"id", acct.id}, {"name", acct.name}, {"admin", acct.admin}}},
               {"logins", acct.logins + 1},
               {"store", store},
               {"lists", lists},
               {"sessions", sessionList()}});
    }

    void onRegister(Client& c, const service::Decoded& d) {
        const json& b = d.body;
        auto conn = c.conn;
        auto reqId = d.id;
        registerAccount(b["name"].get<std::string>(), b["email"].get<std::string>(), b["password"].get<std::string>(),
                        b["password2"].get<std::string>(), c.address, [this, conn, reqId](int code) {
                            if (Client* cp = find(conn)) reply(*cp, reqId, {{"code", code}});
                        });
    }

    // Runs on the logic strand; done is called there too.
    void registerAccount(std::string name, std::string email, std::string password, std::string password2,
                         std::string address, std::function<void(int)> done) {
        int code = checkRegistrationForm(name, email, password, password2);
        if (code != rc::Ok) return done(code);
        if (storage->accountByName(name)) return done(rc::NameTaken);
        if (storage->emailTaken(email)) return done(rc::EmailTaken);
        if (storage->accountsFromAddress(address) >= cfg.maxAccountsPerAddress) return done(rc::TooManyPerAddress);
        net::post(*hashPool, [this, name, email, password = std::move(password), address, done]() mutable {
            std::string hash;
            try {
                hash = hashPassword(password, cfg.hashCost);
            } catch (const std::exception&) {
            }
            net::post(logic, [this, name, email, hash, address, done] {
                if (hash.empty()) return done(0);
                if (storage->accountByName(name)) return done(rc::NameTaken);
                if (storage->emailTaken(email)) return done(rc::EmailTaken);
                std::int64_t id = storage->createAccount(name, email, hash, address);
                if (!id) return done(rc::NameTaken);
                log("registered " + name);
                done(rc::Ok);
            });
        });
    }

    void onSet(Client& c, const service::Decoded& d) {
        if (!c.set.take()) return error(c, d.id, "rate", "too many updates");
        json other = json::object(), frameVals = json::object();
        bool roomChanged = false;
        for (auto it = d.body["vals"].begin(); it != d.body["vals"].end(); ++it) {
            const std::string& k = it.key();
            if (k == "name") continue;   // the server's own
            auto v = service::fromJson(it.value());
            auto have = c.vals.find(k);
            if (have == c.vals.end()) {
                if (c.vals.size() >= cfg.limits.maxValuesPerPlayer) {
                    error(c, d.id, "limit", "too many synced values");
                    continue;
                }
            } else if (have->second == *v) continue;
            c.vals[k] = *v;
            if (service::isFrameKey(k)) frameVals[k] = it.value();
            else {
                other[k] = it.value();
                if (k == service::kRoomKey) roomChanged = true;
            }
        }
        if (!c.session) return;
        Sess& s = sessions.at(c.session);
        if (roomChanged) {
            auto r = s.rooms.find(c.roomKey);
            if (r != s.rooms.end()) {
                r->second.erase(c.conn);
                if (r->second.empty()) s.rooms.erase(r);
            }
            c.roomKey = roomKeyOf(c.vals.at(std::string(service::kRoomKey)));
            s.rooms[c.roomKey].insert(c.conn);
        }
        if (!other.empty()) {
            Frame f = frame({{"e", "vals"}, {"p", c.account}, {"vals", other}});
            for (auto m : s.members)
                if (m != c.conn) enqueue(clients.at(m), f);
        }
        auto& room = s.rooms[c.roomKey];
        if (roomChanged) {
            json mine = valsJson(c, true);
            Frame f = mine.empty() ? nullptr : frame({{"e", "vals"}, {"p", c.account}, {"vals", mine}});
            for (auto m : room) {
                if (m == c.conn) continue;
                Client& o = clients.at(m);
                if (f) enqueue(o, f);
                json theirs = valsJson(o, true);
                if (!theirs.empty()) enqueue(c, frame({{"e", "vals"}, {"p", o.account}, {"vals", theirs}}));
            }
        } else if (!frameVals.empty()) {
            Frame f = frame({{"e", "vals"}, {"p", c.account}, {"vals", frameVals}});
            for (auto m : room)
                if (m != c.conn) enqueue(clients.at(m), f);
        }
    }

    void onP2P(Client& c, const service::Decoded& d) {
        if (!c.p2p.take()) return error(c, d.id, "rate", "too many peer messages");
        auto to = d.body["to"].get<std::int64_t>();
        Frame f = frame({{"e", "p2p"}, {"from", c.account}, {"msg", d.body["msg"]}, {"args", d.body["args"]}});
        if (to == service::kBroadcast) {
            for (auto& [acct, conn] : online) enqueue(clients.at(conn), f);
        } else if (auto it = online.find(to); it != online.end()) {
            enqueue(clients.at(it->second), f);
        }
    }

    void onChat(Client& c, const service::Decoded& d) {
        if (!c.chat.take()) return error(c, d.id, "rate", "too many chat lines");
        const std::string& text = d.body["text"].get_ref<const std::string&>();
        if (service::containsBadWord(text, words)) return error(c, d.id, "forbidden", "the line holds a forbidden word");
        Frame f = frame({{"e", "chat"},
                         {"from", c.account},
                         {"name", c.name},
                         {"text", text},
                         {"colour", d.body.value("colour", 16777215.0)}});
        for (auto& [acct, conn] : online) enqueue(clients.at(conn), f);
    }

    void onSessionCreate(Client& c, const service::Decoded& d) {
        auto type = d.body["type"].get<std::int64_t>();
        if (type < 1 || type > 1000) return error(c, d.id, "bad_schema", "bad session type");
        std::int64_t id;
        if (type == service::kSessionOverworld) {
            id = overworld;   // every player shares the one overworld
        } else {
            id = nextSession++;
            sessions[id].type = static_cast<int>(type);
            broadcastSessions();
        }
        if (c.session != id) joinSession(c, id);
        reply(c, d.id, {{"session", id}});
    }

    static bool isStaffKey(const std::string& sec, const std::string& key) {
        return service::lowerAscii(sec) == "basic stat" && service::lowerAscii(key) == "team";
    }

    void onStore(Client& c, const service::Decoded& d) {
        std::string sec = d.body["sec"].get<std::string>();
        std::string key = d.body["key"].get<std::string>();
        if (isStaffKey(sec, key)) return error(c, d.id, "denied", "this key is set by the operator only");
        StoreWrite w{c.account, sec, key, std::nullopt};
        if (d.type == service::msg::StoreWrite) w.value = *service::fromJson(d.body["val"]);
        writes.push_back({c.conn, d.id, std::move(w), std::nullopt});
    }

    void onBan(Client& c, const service::Decoded& d) {
        auto target = d.body["player"].get<std::int64_t>();
        if (target != c.account && !c.admin) return error(c, d.id, "denied", "admin rights needed");
        if (!storage->accountById(target)) return error(c, d.id, "no_player", "no such player");
        std::string reason = d.body["reason"].get<std::string>().substr(0, 256);
        double days = std::clamp(d.body["days"].get<double>(), 0.0, 36500.0);
        storage->ban(target, reason, nowUnix() + days * 86400.0);
        log("ban of account " + std::to_string(target) + " by " + c.name);
        reply(c, d.id, {{"ok", true}});
        if (auto it = online.find(target); it != online.end()) {
            Client& t = clients.at(it->second);
            enqueue(t, frame({{"e", "banned"}, {"reason", reason}, {"days_left", days}}));
            logout(t);
            t.closeAfterFlush = true;
        }
    }

    void onUnban(Client& c, const service::Decoded& d) {
        if (!c.admin) return error(c, d.id, "denied", "admin rights needed");
        auto acct = storage->accountByName(d.body["name"].get<std::string>());
        if (!acct) return error(c, d.id, "no_player", "no such player");
        storage->unban(acct->id);
        log("unban of " + acct->name + " by " + c.name);
        reply(c, d.id, {{"ok", true}});
    }

    // ---------- tick ----------
    void commitWrites() {
        if (writes.empty()) return;
        std::vector<PendingWrite> batch;
        batch.swap(writes);
        std::vector<StoreWrite> sw;
        std::vector<ScoreWrite> sc;
        for (auto& p : batch) {
            if (p.write) sw.push_back(*p.write);
            if (p.score) sc.push_back(*p.score);
        }
        bool ok = true;
        try {
            storage->apply(sw, sc);
        } catch (const std::exception& ex) {
            ok = false;
            log(std::string("storage write failed: ") + ex.what());
        }
        for (auto& p : batch) {
            Client* c = find(p.conn);
            if (!c) continue;
            if (ok) reply(*c, p.reqId, {{"ok", true}});
            else error(*c, p.reqId, "storage", "not saved");
        }
    }

    void flush() {
        for (auto& [conn, c] : clients) {
            if (!c.pending.empty()) {
                std::size_t size = 20;
                for (auto& f : c.pending) size += f->size() + 1;
                auto out = std::make_shared<std::string>();
                out->reserve(size);
                *out += R"({"t":"b","ev":[)";
                for (std::size_t i = 0; i < c.pending.size(); ++i) {
                    if (i) *out += ',';
                    *out += *c.pending[i];
                }
                *out += "]}";
                sEventsOut += c.pending.size();
                ++sFramesOut;
                c.pending.clear();
                c.link->send(std::move(out));
            }
            if (c.closeAfterFlush) {
                c.link->close();
                c.closeAfterFlush = false;
            }
        }
    }

    void pollGameStore() {
        json gs = json::array();
        for (const auto& e : storage->gameStore()) gs.push_back({e.section, e.key, service::toJson(e.value)});
        lists = storage->highscoreLists();
        if (gs == gameStoreJson) return;
        gameStoreJson = gs;
        Frame f = frame({{"e", "gstore"}, {"store", gs}});
        for (auto& [conn, c] : clients)
            if (c.hello) enqueue(c, f);
    }

    void onTick() {
        if (!live) return;
        auto now = Clock::now();
        try {
            commitWrites();
            if (now - lastStorePoll > std::chrono::seconds(5)) {
                lastStorePoll = now;
                pollGameStore();
            }
        } catch (const std::exception& ex) {
            log(std::string("tick: ") + ex.what());
        }
        if (now - lastSlow > std::chrono::seconds(1)) {
            lastSlow = now;
            auto idle = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(cfg.idleTimeoutSeconds));
            for (auto& [conn, c] : clients)
                if (now - c.lastHeard > idle) c.link->close();
        }
        flush();
        tick->expires_at(tick->expiry() + std::chrono::microseconds(33333));
        if (tick->expiry() < Clock::now()) tick->expires_after(std::chrono::milliseconds(1));
        tick->async_wait([this](beast::error_code ec) {
            if (!ec) onTick();
        });
    }

    // ---------- sockets ----------
    template <class Stream>
    class WsSession : public Link, public std::enable_shared_from_this<WsSession<Stream>> {
    public:
        WsSession(Impl& impl, Stream&& stream, std::string address)
            : impl_(impl), ws_(std::move(stream)), address_(std::move(address)), id_(impl.nextConn++) {}

        void run(http::request<http::string_body> req) {
            ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
            ws_.read_message_max(service::kHardFrameLimit);
            ws_.text(true);
            ws_.async_accept(req, beast::bind_front_handler(&WsSession::onAccept, this->shared_from_this()));
        }
        void send(Frame f) override {
            net::post(ws_.get_executor(), [self = this->shared_from_this(), f = std::move(f)]() mutable {
                if (self->closed_) return;
                self->queuedBytes_ += f->size();
                if (self->queuedBytes_ > self->impl_.cfg.maxQueuedBytes) {
                    self->impl_.log("dropping a client that does not keep up");
                    self->doClose();
                    return;
                }
                self->queue_.push_back(std::move(f));
                if (self->queue_.size() == 1) self->doWrite();
            });
        }
        void close() override {
            net::post(ws_.get_executor(), [self = this->shared_from_this()] { self->doClose(); });
        }

    private:
        void onAccept(beast::error_code ec) {
            if (ec) return;
            accepted_ = true;
            net::post(impl_.logic, [&impl = impl_, self = this->shared_from_this(), id = id_, a = address_] {
                impl.addConn(id, self, a);
            });
            doRead();
        }
        void doRead() {
            ws_.async_read(buffer_, beast::bind_front_handler(&WsSession::onRead, this->shared_from_this()));
        }
        void onRead(beast::error_code ec, std::size_t) {
            if (ec) return finish();
            ++impl_.sFramesIn;
            std::string_view data(static_cast<const char*>(buffer_.cdata().data()), buffer_.size());
            auto decoded = service::decodeClientMessage(data, impl_.cfg.limits);
            buffer_.consume(buffer_.size());
            net::post(impl_.logic, [&impl = impl_, id = id_, decoded = std::move(decoded)]() mutable {
                if (auto* d = std::get_if<service::Decoded>(&decoded)) impl.onMessage(id, std::move(*d));
                else impl.onDecodeError(id, std::get<service::DecodeError>(decoded));
            });
            doRead();
        }
        void doWrite() {
            ws_.async_write(net::buffer(*queue_.front()),
                            beast::bind_front_handler(&WsSession::onWrite, this->shared_from_this()));
        }
        void onWrite(beast::error_code ec, std::size_t) {
            if (ec) return finish();
            queuedBytes_ -= queue_.front()->size();
            queue_.pop_front();
            if (!queue_.empty()) doWrite();
            else if (closing_) doClose();
        }
        void doClose() {
            if (closed_) return;
            if (!queue_.empty() && !closing_ && queuedBytes_ <= impl_.cfg.maxQueuedBytes) {
                closing_ = true;   // let what is queued go out first
                return;
            }
            closed_ = true;
            ws_.async_close(websocket::close_code::normal,
                            [self = this->shared_from_this()](beast::error_code) { self->finish(); });
        }
        void finish() {
            if (finished_) return;
            finished_ = true;
            closed_ = true;
            beast::error_code ec;
            beast::get_lowest_layer(ws_).socket().close(ec);
            if (accepted_) net::post(impl_.logic, [&impl = impl_, id = id_] { impl.removeConn(id); });
        }

        Impl& impl_;
        websocket::stream<Stream> ws_;
        std::string address_;
        std::uint64_t id_;
        beast::flat_buffer buffer_;
        std::deque<Frame> queue_;
        std::size_t queuedBytes_ = 0;
        bool accepted_ = false, closing_ = false, closed_ = false, finished_ = false;
    };

    template <class Stream>
    class HttpSession : public std::enable_shared_from_this<HttpSession<Stream>> {
    public:
        HttpSession(Impl& impl, Stream&& stream, std::string address)
            : impl_(impl), stream_(std::move(stream)), address_(std::move(address)) {}

        void run() {
            beast::get_lowest_layer(stream_).expires_after(std::chrono::seconds(15));
            if constexpr (std::is_same_v<Stream, beast::tcp_stream>) {
                doRead();
            } else {
                stream_.async_handshake(ssl::stream_base::server,
                                        [self = this->shared_from_this()](beast::error_code ec) {
                                            if (!ec) self->doRead();
                                        });
            }
        }

    private:
        void doRead() {
            parser_.emplace();
            parser_->body_limit(16 * 1024);
            http::async_read(stream_, buffer_, *parser_,
                             beast::bind_front_handler(&HttpSession::onRead, this->shared_from_this()));
        }
        void onRead(beast::error_code ec, std::size_t) {
            if (ec) return;
            auto req = parser_->release();
            if (websocket::is_upgrade(req)) {
                beast::get_lowest_layer(stream_).expires_never();
                std::make_shared<WsSession<Stream>>(impl_, std::move(stream_), address_)->run(std::move(req));
                return;
            }
            handle(std::move(req));
        }
        void respond(http::status status, std::string body, unsigned version) {
            auto res = std::make_shared<http::response<http::string_body>>(status, version);
            res->set(http::field::content_type, "text/html; charset=utf-8");
            res->set(http::field::cache_control, "no-store");
            res->keep_alive(false);
            res->body() = std::move(body);
            res->prepare_payload();
            http::async_write(stream_, *res, [self = this->shared_from_this(), res](beast::error_code, std::size_t) {
                beast::error_code ec;
                beast::get_lowest_layer(self->stream_).socket().shutdown(tcp::socket::shutdown_send, ec);
            });
        }
        void handle(http::request<http::string_body> req) {
            std::string target(req.target());
            if (auto q = target.find('?'); q != std::string::npos) target.erase(q);
            unsigned version = req.version();
            if (target != "/register") return respond(http::status::not_found, "<h1>Not found</h1>", version);
            if (req.method() == http::verb::get) return respond(http::status::ok, registerPage("", false), version);
            if (req.method() != http::verb::post)
                return respond(http::status::method_not_allowed, "<h1>Method not allowed</h1>", version);
            auto form = parseForm(req.body());
            net::post(impl_.logic, [self = this->shared_from_this(), form, version]() {
                self->impl_.registerAccount(form.count("name") ? form.at("name") : "",
                                            form.count("email") ? form.at("email") : "",
                                            form.count("password") ? form.at("password") : "",
                                            form.count("password2") ? form.at("password2") : "", self->address_,
                                            [self, version](int code) {
                                                net::post(self->stream_.get_executor(), [self, code, version] {
                                                    self->respond(http::status::ok,
                                                                  registerPage(registerResultText(code), code == rc::Ok),
                                                                  version);
                                                });
                                            });
            });
        }

        Impl& impl_;
        Stream stream_;
        std::string address_;
        beast::flat_buffer buffer_;
        std::optional<http::request_parser<http::string_body>> parser_;
    };

    void doAccept() {
        acceptor->async_accept(net::make_strand(ioc), [this](beast::error_code ec, tcp::socket socket) {
            if (ec) {
                if (live && ec != net::error::operation_aborted) doAccept();
                return;
            }
            beast::error_code aec;
            auto ep = socket.remote_endpoint(aec);
            std::string address = aec ? std::string("?") : ep.address().to_string();
            socket.set_option(tcp::no_delay(true), aec);
            if (tls) {
                using S = beast::ssl_stream<beast::tcp_stream>;
                std::make_shared<HttpSession<S>>(*this, S(beast::tcp_stream(std::move(socket)), *tls), address)->run();
            } else {
                std::make_shared<HttpSession<beast::tcp_stream>>(*this, beast::tcp_stream(std::move(socket)), address)
                    ->run();
            }
            doAccept();
        });
    }
};

Server::Server() = default;
Server::~Server() { stop(); }

void Server::start(const std::string& address, std::uint16_t port, const std::string& databasePath,
                   const ServerConfig& config) {
    if (impl_) throw std::runtime_error("server already started");
    auto impl = std::make_unique<Impl>();
    Impl& s = *impl;
    s.cfg = config;
    s.storage = openSqlite(databasePath);
    for (auto& w : s.cfg.forbiddenWords) s.words.push_back(service::lowerAscii(w));
    s.sessions[s.nextSession].type = service::kSessionOverworld;
    s.overworld = s.nextSession++;
    s.pollGameStore();
    if (!s.cfg.tlsCert.empty() || !s.cfg.tlsKey.empty()) {
        s.tls.emplace(ssl::context::tls_server);
        s.tls->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                           ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1);
        s.tls->use_certificate_chain_file(s.cfg.tlsCert);
        s.tls->use_private_key_file(s.cfg.tlsKey, ssl::context::pem);
    }
    tcp::endpoint ep(net::ip::make_address(address), port);
    s.acceptor.emplace(s.logic);  // accepts complete on the logic strand, where stop() closes it
    s.acceptor->open(ep.protocol());
    s.acceptor->set_option(net::socket_base::reuse_address(true));
    s.acceptor->bind(ep);
    s.acceptor->listen(net::socket_base::max_listen_connections);
    s.boundPort = s.acceptor->local_endpoint().port();
    s.hashPool.emplace(std::max(1, s.cfg.hashThreads));
    s.tick.emplace(s.logic);
    s.live = true;
    s.doAccept();
    s.tick->expires_after(std::chrono::milliseconds(33));
    s.tick->async_wait([&s](beast::error_code ec) {
        if (!ec) s.onTick();
    });
    int n = s.cfg.ioThreads > 0 ? s.cfg.ioThreads
                                : static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 2u, 8u));
    for (int i = 0; i < n; ++i) s.threads.emplace_back([&s] { s.ioc.run(); });
    s.log("listening on " + address + ":" + std::to_string(s.boundPort.load()) + (s.tls ? " (TLS)" : ""));
    impl_ = std::move(impl);
}

void Server::stop() {
    if (!impl_) return;
    Impl& s = *impl_;
    std::promise<void> done;
    net::post(s.logic, [&s, &done] {
        s.live = false;
        beast::error_code ec;
        s.acceptor->close(ec);
        s.tick->cancel();
        try {
            s.commitWrites();
        } catch (...) {
        }
        s.flush();
        for (auto& [id, c] : s.clients) c.link->close();
        done.set_value();
    });
    done.get_future().wait();
    // Give the closing handshakes a moment, then stop the threads.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    s.hashPool->stop();
    s.hashPool->join();
    s.ioc.stop();
    for (auto& t : s.threads) t.join();
    s.clients.clear();
    s.log("stopped");
    impl_.reset();
}

bool Server::running() const { return impl_ && impl_->live; }
std::uint16_t Server::port() const { return impl_ ? impl_->boundPort.load() : 0; }

Server::Stats Server::stats() const {
    Stats st;
    if (!impl_) return st;
    st.framesIn = impl_->sFramesIn;
    st.framesOut = impl_->sFramesOut;
    st.eventsOut = impl_->sEventsOut;
    st.errorsSent = impl_->sErrors;
    st.connections = impl_->sConnections;
    st.online = impl_->sOnline;
    return st;
}

}  // namespace gd::server
