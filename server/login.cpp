// Connections, hello, login and registration. Hashing runs on the fair hash queue,
// one job per connection at a time; a login attempt counts against its account and
// address before it is hashed, and a registration holds its place in the address's
// count while it hashes.
#include "accounts.h"
#include "messages.h"
#include "server_impl.h"

namespace gd::server {

namespace lc = service::login_code;
namespace rc = service::register_code;

// A connection that arrives while live is false is closed without a Client being registered, so
// removeConn later finds nothing for its id and returns.
void Server::Impl::addConn(std::uint64_t conn, std::shared_ptr<Link> link, std::string address) {
    if (!live) {
        link->close();
        return;
    }
    Client c;
    c.conn = conn;
    c.link = std::move(link);
    c.address = std::move(address);
    // Each message kind has its own slot in c.rates. The rule is a pointer to a member of
    // cfg.rates; where it is null, the slot is left as constructed.
    for (std::size_t i = 0; i < c.rates.size(); ++i)
        if (auto rule = rateRuleOf(static_cast<service::MsgKind>(i)).rate) c.rates[i].init(cfg.rates.*rule);
    c.fanout.init({cfg.fanoutBytesPerSecond, cfg.fanoutBurstBytes});
    // Logged before the move below, which takes c's address with it.
    log("connect #" + std::to_string(conn) + " from " + c.address);
    registry.add(std::move(c));
    ++sConnections;
}

// Ends the player's login but keeps the connection: the Client stays registered and can log in
// again, with its hello and version still in force. Without an account it returns at once, so
// removeConn and loginUnavailable may call it whatever the state.
void Server::Impl::logout(Client& c) {
    if (!c.account) return;
    // Account and name are cleared only at the end, because the directory, the registry and the
    // log lines still need them.
    clusterLogout(c);
    // A directory failure must not stop the local logout. If it escaped here, removeConn would
    // never reach registry.remove and the account would stay marked online.
    try {
        directory->release(c.account);
    } catch (const std::exception& ex) {
        log("the directory keeps " + c.name + " until the next heartbeat: " + ex.what());
    }
    leaveSession(c);
    registry.setOffline(c.account);
    sOnline = static_cast<int>(registry.onlineCount());
    log("logout " + c.name + " #" + std::to_string(c.conn));
    c.account = 0;
    c.name.clear();
    c.admin = 0;
    c.vals.clear();
    c.joinFrame.reset();
    c.roomKey = roomKeyOf(service::Val{0.0});
}

// An unknown id is ignored. The logout has to come first, since it works on the Client that
// registry.remove takes away; c must not be used after that.
void Server::Impl::removeConn(std::uint64_t conn) {
    Client* c = find(conn);
    if (!c) return;
    log("disconnect #" + std::to_string(conn) + " " + c->address + (c->account ? " (" + c->name + ")" : ""));
    logout(*c);
    registry.remove(conn);
}

void Server::Impl::closeSilentConnections(Clock::time_point now) {
    // The timeouts are fractional seconds, so they pass through duration<double> before the cast
    // to clock ticks; 2.5 stays two and a half seconds.
    auto idle = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(cfg.idleTimeoutSeconds));
    auto hello = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(cfg.helloTimeoutSeconds));
    for (auto& [conn, c] : registry.all()) {
        // Binary sets are read without the logic strand; the socket notes when it heard them.
        auto heard = std::max(c.lastHeard, c.link->frames->heardAt());
        // A hello read in time but still queued behind others' work counts as said.
        bool noHello = !c.hello && now - c.connectedAt > hello && !c.link->messagesWaiting();
        // With an idle limit of 60 and a hello limit of 10, a connection that says nothing is
        // closed by the first call more than 10 seconds after it connected; one that has said
        // hello gets 60 seconds from when it was last heard.
        if (now - heard > idle || noHello) {
            log("closing #" + std::to_string(conn) + " " + c.address + (c.hello ? ": silent too long" : ": no hello in time"));
            c.link->close();
            c.lastHeard = now;   // once; the socket's end removes it
            // Reset as well because noHello goes by connectedAt alone. Otherwise a connection
            // without a hello would be logged and closed again on each call until it is removed.
            c.connectedAt = now;
        }
    }
}

// An empty game secret in the configuration turns the check off. On a wrong secret c.hello stays
// false, and the connection closes only after a flush so that the error can still go out.
void Server::Impl::on(Client& c, std::optional<std::int64_t> id, service::HelloMsg& m) {
    if (!cfg.gameSecret.empty() && m.secret != cfg.gameSecret) {
        error(c, id, "bad_secret", "wrong game secret");
        closeAfterFlush(c);
        return;
    }
    c.hello = true;
    // Casting a double beyond int's range is undefined, so the value is clamped first: 1e12
    // becomes 1000000000.
    c.version = static_cast<int>(std::clamp(m.version, -1e9, 1e9));
    reply(c, id,
          {{"words", words},
           {"gstore", gameStoreJson},
           {"location", {{"country_name", "Unknown"}, {"country_code", "XX"}, {"languages", ""}, {"iso_number", 0}}}});
}

namespace {
// The prefixes p, a and n keep three kinds of key apart in the single attempts window. The name
// goes through lowerAscii, so Bob and BOB share one count.
std::string pairKey(const std::string& name, const std::string& address) {
    return "p\n" + service::lowerAscii(name) + '\n' + address;
}
std::string addressKey(const std::string& address) { return "a\n" + address; }
std::string accountKey(const std::string& name) { return "n\n" + service::lowerAscii(name); }
}  // namespace

// Asked before the new attempt is added, hence the >=: with a limit of 5, five standing attempts
// refuse the sixth. Attempts whose hash is still running are among them.
bool Server::Impl::tooManyFailures(const std::string& key) {
    return throttle.attempts.count(key, Clock::now()) >= cfg.loginFailuresPerMinute;
}

// Logins and resumes from one address, whatever their outcome; the per-connection rule is in dispatch.
bool Server::Impl::tooManyRequests(Client& c, std::optional<std::int64_t> id) {
    auto now = Clock::now();
    // A refused request is not added, so refusals do not prolong the block: with a limit of 30,
    // the 31st is turned away and room returns as the first ones leave the window. The error is
    // sent here; on true the caller just returns.
    if (throttle.requests.count(c.address, now) >= cfg.loginsPerAddressPerMinute) {
        error(c, id, "rate", "too many logins from this address");
        return true;
    }
    throttle.requests.add(c.address, now);
    sAttemptsKept = throttle.attempts.attempts() + throttle.requests.attempts();
    return false;
}

// Adds no attempt, as the handlers have done that by now. It refreshes the statistic and lets
// failureLog decide whether the line is written or only counted.
void Server::Impl::loginFailed(const Client& c, const std::string& line) {
    sAttemptsKept = throttle.attempts.attempts() + throttle.requests.attempts();
    throttle.failureLog.failed(c.address, line, Clock::now(), [this](const std::string& l) { log(l); });
}

void Server::Impl::loginResult(Client& c, std::optional<std::int64_t> id, int code, const std::string& text) {
    reply(c, id, {{"code", code}, {"text", text}});
}

// The checks run from cheap to dear: connection state and form first, at no cost to any count,
// then requests per address, the pair's failures, the account lookup, and the budgets for hashed
// attempts. Only then is a hash queued, and its result comes back through post to finishLogin. The
// function-level try turns a throw from any of these steps into an answer.
void Server::Impl::on(Client& c, std::optional<std::int64_t> id, service::LoginMsg& m) try {
    std::string name = std::move(m.name);
    std::string password = std::move(m.password);
    if (c.account) return loginResult(c, id, lc::AlreadyLoggedIn, "already logged in");
    if (c.busy) return error(c, id, "busy", "a login is already running");
    if (c.version < cfg.minClientVersion) return loginResult(c, id, lc::Outdated, "client outdated");
    if (password.empty()) return loginResult(c, id, lc::PasswordRequired, "password required");
    if (!validUserName(name)) return loginResult(c, id, lc::InvalidName, "invalid name");
    if (tooManyRequests(c, id)) return;
    // The same key is used for the local window and the directory, and travels through both
    // closures to finishLogin, which takes the attempt back under it. A local refusal
    // short-circuits, so the directory is not asked then.
    std::string key = pairKey(name, c.address);
    // The other nodes' attempts count too: the directory's window holds all of them.
    if (tooManyFailures(key) || !directory->attempt(key, cfg.loginFailuresPerMinute)) {
        loginFailed(c, "login refused for " + name + " from " + c.address + ": code 14");
        return loginResult(c, id, lc::TooManyAttempts, "too many attempts");
    }
    // Counted now, not when the hash is done, so parallel guesses meet the limit too.
    auto now = Clock::now();
    throttle.attempts.add(key, now);
    auto acct = storage->accountByName(name);
    // An unknown name leaves its pair attempt standing but uses none of the hashed budgets, since
    // no hash runs for it.
    if (!acct) {
        loginFailed(c, "login failed for " + name + " from " + c.address + ": code 2");
        return loginResult(c, id, lc::NoAccount, "no such account");
    }
    // Guesses spread over accounts or over addresses meet a budget of their own.
    if (throttle.attempts.count(addressKey(c.address), now) >= cfg.hashedLoginsPerAddress ||
        throttle.attempts.count(accountKey(acct->name), now) >= cfg.hashedLoginsPerAccount) {
        loginFailed(c, "login refused for " + name + " from " + c.address + ": too many hashed attempts");
        return loginResult(c, id, lc::TooManyAttempts, "too many attempts");
    }
    // The account key is built from the stored name, as it is again in finishLogin, so the attempt
    // added here is the one undone there.
    throttle.attempts.add(addressKey(c.address), now);
    throttle.attempts.add(accountKey(acct->name), now);
    // Set only after the last refusal, because those returns do not clear it. finishLogin or
    // loginUnavailable does.
    c.busy = true;
    // The closures carry the connection's id, not c: the connection may be gone when the hash is
    // done, and find then returns null.
    auto conn = c.conn;
    auto reqId = id;
    hashes.push(c.address, [this, conn, reqId, key, acct = *acct, password = std::move(password)]() mutable {
        bool ok = false;
        // A throw counts as a failed check: ok stays false and the result is still posted, so the
        // client gets its answer and busy is cleared.
        try {
            ok = verifyPassword(acct.hash, password);
        } catch (const std::exception& ex) {
            log(std::string("password check failed: ") + ex.what());
        }
        post([this, conn, reqId, key, acct = std::move(acct), ok] {
            // The handler has long returned when this runs, so its own catch cannot cover a
            // storage failure here.
            try {
                finishLogin(conn, reqId, acct, ok, key, true);
            } catch (const std::exception& ex) {
                if (Client* cp = find(conn)) loginUnavailable(*cp, reqId, ex.what());
            }
        });
    });
} catch (const std::exception& ex) {
    // While the database is away a login is refused as unreachable, never left without an answer.
    loginUnavailable(c, id, ex.what());
}


// A login cut off by a storage failure leaves nobody half logged in.
void Server::Impl::loginUnavailable(Client& c, std::optional<std::int64_t> reqId, const std::string& why) {
    log("login refused from " + c.address + ", storage failed: " + why);
    // Does something only if finishLogin had already set c.account, for instance when addToken
    // throws; the directory claim and the online mark are then given up before the client hears of
    // the failure.
    logout(c);
    c.busy = false;
    loginResult(c, reqId, lc::NoConnection, "the database is unavailable");
}

// The second half of both password logins and resumes. Nothing on the client marks it as logged in
// until ban, local login, player limit and directory claim have all been passed; each refusal
// before that only sends its code.
void Server::Impl::finishLogin(std::uint64_t conn, std::optional<std::int64_t> reqId, const Account& acct, bool ok,
                               const std::string& failureKey, bool hashedAttempt) {
    const std::string hashed = hashedAttempt ? "hashed" : "";
    Client* cp = find(conn);
    // The connection closed while the hash ran. Nobody is logged in, and the attempts stay counted
    // until they leave the window.
    if (!cp) return;
    Client& c = *cp;
    c.busy = false;
    if (!ok) {
        loginFailed(c, "login failed for " + acct.name + " from " + c.address + ": code 3");
        return loginResult(c, reqId, lc::WrongPassword, "wrong password");
    }
    // Taken back before the checks below, since the right password was no guess even if the login
    // is then refused. After four wrong tries and a right one, the pair stands at 4, not 5.
    throttle.attempts.undoLast(failureKey);
    directory->undoAttempt(failureKey);
    // A resume never added to these two budgets; undoing there would remove another login's
    // attempt.
    if (!hashed.empty()) {
        throttle.attempts.undoLast(addressKey(c.address));
        throttle.attempts.undoLast(accountKey(acct.name));
    }
    if (auto ban = storage->activeBan(acct.id, nowUnix())) {
        log("login refused for " + acct.name + " from " + c.address + ": banned");
        // For a ban the text field is itself a JSON object dumped to a string, not a plain
        // sentence.
        json text{{"reason", std::string(service::cutUtf8(ban->reason, 256))}, {"days_left", daysLeft(*ban)}};
        return loginResult(c, reqId, lc::Banned, service::dumpSafe(text));
    }
    // The registry knows the logins of this server; the claim below asks the directory about the
    // others.
    if (registry.isOnline(acct.id)) return loginResult(c, reqId, lc::ElsewhereLoggedIn, "logged in elsewhere");
    if (static_cast<int>(registry.onlineCount()) >= cfg.maxPlayers) return loginResult(c, reqId, lc::Full, "server full");
    storage->countLogin(acct.id);
    bool tookOver = false;
    if (!directory->claim(acct.id, tookOver)) return loginResult(c, reqId, lc::ElsewhereLoggedIn, "logged in elsewhere");
    if (tookOver) publishDrop(acct.id);   // its node went quiet; should it come back, it lets go
    // From here logout has something to undo, so a throw further down is cleaned up by
    // loginUnavailable.
    c.account = acct.id;
    c.name = acct.name;
    c.admin = acct.admin;
    registry.setOnline(acct.id, conn);
    sOnline = static_cast<int>(registry.onlineCount());
    clusterLogin(c);
    std::vector<service::StoreItem> store;
    for (auto& e : storage->playerStore(acct.id)) store.push_back({std::move(e.section), std::move(e.key), std::move(e.value)});
    std::string token = newToken();
    // Storage gets only the token's hash; the token itself goes out once, in the reply. The expiry
    // is in seconds: 30 days add 2592000 to the current time.
    storage->addToken(acct.id, tokenHash(token), nowUnix() + cfg.resumeTokenDays * 86400.0, nowUnix(),
                      cfg.maxTokensPerAccount);
    log("login " + acct.name + " from " + c.address + " #" + std::to_string(conn));
    // acct was read before countLogin, so one is added: an account loaded with 6 logins is told 7.
    reply(c, reqId,
          {{"code", lc::Ok},
           {"text", ""},
           {"self", {{"id", acct.id}, {"name", acct.name}, {"admin", acct.admin}}},
           {"logins", acct.logins + 1},
           {"store", service::encodeStore(store)},
           {"lists", lists},
           {"sessions", service::encodeSessionList(sessionList())},
           {"token", token}});
}

// A reconnect with the token of an earlier login: no password, so no hashing.
void Server::Impl::on(Client& c, std::optional<std::int64_t> id, service::ResumeMsg& m) try {
    const std::string& name = m.name;
    if (c.account) return loginResult(c, id, lc::AlreadyLoggedIn, "already logged in");
    if (c.busy) return error(c, id, "busy", "a login is already running");
    if (c.version < cfg.minClientVersion) return loginResult(c, id, lc::Outdated, "client outdated");
    if (!validUserName(name)) return loginResult(c, id, lc::InvalidName, "invalid name");
    if (tooManyRequests(c, id)) return;
    // Resumes and password logins share the pair's key, so wrong tokens and wrong passwords use up
    // one common limit.
    std::string key = pairKey(name, c.address);
    if (tooManyFailures(key) || !directory->attempt(key, cfg.loginFailuresPerMinute))
        return loginResult(c, id, lc::TooManyAttempts, "too many attempts");
    throttle.attempts.add(key, Clock::now());
    auto acct = storage->accountByName(name);
    auto owner = storage->tokenAccount(tokenHash(m.token), nowUnix());
    // A valid token is not enough, it must belong to the named account. Unknown name, unknown
    // token and another account's token all get the same answer.
    if (!acct || !owner || *owner != acct->id) {
        loginFailed(c, "resume refused for " + name + " from " + c.address + ": token not valid");
        return loginResult(c, id, lc::WrongPassword, "token not valid");
    }
    // Called directly, as this is already the logic strand; a throw reaches the catch below. The
    // false says that no hashed budget was charged.
    finishLogin(c.conn, id, *acct, true, key, false);
} catch (const std::exception& ex) {
    loginUnavailable(c, id, ex.what());
}


void Server::Impl::on(Client& c, std::optional<std::int64_t> id, service::RegisterMsg& m) try {
    // Login and registration share busy, so neither can start on a connection while the other is
    // hashing.
    if (c.busy) return error(c, id, "busy", "a registration is already running");
    auto conn = c.conn;
    auto reqId = id;
    // Must be set before the call: a refused form calls done at once, inside registerAccount, and
    // that clears busy. Set afterwards, it would stay true for good.
    c.busy = true;
    registerAccount(std::move(m.name), std::move(m.email), std::move(m.password), std::move(m.password2),
                    c.address, [this, conn, reqId](int code) {
                        if (Client* cp = find(conn)) {
                            cp->busy = false;
                            reply(*cp, reqId, {{"code", code}});
                        }
                    });
} catch (const std::exception& ex) {
    // While the database is away a registration is refused as failed.
    log(std::string("registration refused, storage failed: ") + ex.what());
    // A throw out of registerAccount means that done was not called, so busy is cleared and the
    // answer sent here.
    c.busy = false;
    reply(c, id, {{"code", 0}});
}


// Runs on the logic strand; done is called there too.
void Server::Impl::registerAccount(std::string name, std::string email, std::string password, std::string password2,
                                   std::string address, std::function<void(int)> done) {
    int code = checkRegistrationForm(name, email, password, password2);
    if (code == rc::Ok && !service::validUtf8(email)) code = rc::BadEmail;
    if (code != rc::Ok) return done(code);
    // Checked here to spare a hash for a name or email already taken, and again after it.
    if (storage->accountByName(name)) return done(rc::NameTaken);
    if (storage->emailTaken(email)) return done(rc::EmailTaken);
    // Registrations still hashing count too, or a burst would pass the check together; the
    // directory holds their places across the nodes.
    auto hashingHere = throttle.registrationsHashing.find(address);
    // With a limit of 3, two stored accounts and one still hashing refuse the next registration.
    // No entry in the map means none is hashing.
    int hashing = hashingHere == throttle.registrationsHashing.end() ? 0 : hashingHere->second;
    if (storage->accountsFromAddress(address) + hashing >= cfg.maxAccountsPerAddress) return done(rc::TooManyPerAddress);
    auto hold = directory->holdRegistration(address, cfg.maxAccountsPerAddress);
    if (!hold) return done(rc::TooManyPerAddress);
    // Counted only once the directory has granted its place; the posted step below lowers it
    // again, whether or not the hash succeeded.
    ++throttle.registrationsHashing[address];
    hashes.push(address, [this, name, email, password = std::move(password), address, done, hold = *hold]() mutable {
        std::string hash;
        try {
            hash = hashPassword(password, cfg.hashCost);
        } catch (const std::exception& ex) {
            log(std::string("password hashing failed: ") + ex.what());
        }
        post([this, name, email, hash, address, done, hold] {
            // The entry goes when it reaches zero, so the map holds only addresses with a hash
            // under way.
            auto it = throttle.registrationsHashing.find(address);
            if (it != throttle.registrationsHashing.end() && --it->second <= 0) throttle.registrationsHashing.erase(it);
            int code = 0;
            try {
                // An empty hash means hashPassword threw. Name and email are looked up again
                // because another registration may have taken them meanwhile; if createAccount
                // still returns false, that is reported as a taken name.
                if (hash.empty()) code = 0;
                else if (storage->accountByName(name)) code = rc::NameTaken;
                else if (storage->emailTaken(email)) code = rc::EmailTaken;
                else if (!storage->createAccount(name, email, hash, address)) code = rc::NameTaken;
                else {
                    log("registered " + name + " from " + address);
                    code = rc::Ok;
                }
            } catch (const std::exception& ex) {
                log("error registering " + name + ": " + ex.what());
            }
            // The place is given back after the account is stored, so it is covered by one or the
            // other throughout. A failed release is only logged, as done must still run to clear
            // busy.
            try {
                directory->releaseRegistration(hold);
            } catch (const std::exception& ex) {
                log("the directory keeps a registration place of " + address + " a while: " + ex.what());
            }
            done(code);
        });
    });
}

}  // namespace gd::server
