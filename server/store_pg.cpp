// The PostgreSQL store: the same tables as SQLite, for an installation of several nodes.
// Batches go as one statement per table over arrays, so a tick of writes is a handful of
// round trips however many players wrote.
#include <pqxx/pqxx>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <stdexcept>
#include <tuple>
#include <type_traits>

#include "storage.h"
#include "storage_url.h"

namespace gd::server {
namespace {

// Schema steps; the row in schema_version says how many have run. Store sections, keys and
// texts are bytea: a player's text may hold a NUL, which a PostgreSQL text cannot.
const char* const kPgMigrations[] = {
    R"(CREATE TABLE accounts(
         id BIGSERIAL PRIMARY KEY, name TEXT NOT NULL, lname TEXT NOT NULL UNIQUE,
         email TEXT, lemail TEXT UNIQUE, hash TEXT NOT NULL, admin BIGINT NOT NULL DEFAULT 0,
         address TEXT, created BIGINT NOT NULL DEFAULT floor(extract(epoch FROM now())),
         logins BIGINT NOT NULL DEFAULT 0, last_login BIGINT);
       CREATE INDEX accounts_address ON accounts(address);
       CREATE TABLE player_store(account BIGINT NOT NULL, section BYTEA NOT NULL, key BYTEA NOT NULL,
         num DOUBLE PRECISION, text BYTEA, PRIMARY KEY(account, section, key));
       CREATE TABLE game_store(section BYTEA NOT NULL, key BYTEA NOT NULL, num DOUBLE PRECISION, text BYTEA,
         PRIMARY KEY(section, key));
       CREATE TABLE hs_lists(list INTEGER PRIMARY KEY);
       CREATE TABLE hs_scores(list INTEGER NOT NULL, account BIGINT NOT NULL, score DOUBLE PRECISION NOT NULL,
         PRIMARY KEY(list, account));
       CREATE TABLE bans(account BIGINT PRIMARY KEY, reason TEXT NOT NULL, until DOUBLE PRECISION NOT NULL);
       CREATE TABLE tokens(hash TEXT PRIMARY KEY, account BIGINT NOT NULL, expires DOUBLE PRECISION NOT NULL,
         made BIGSERIAL);
       CREATE INDEX tokens_account ON tokens(account);
       CREATE TABLE ban_events(seq BIGSERIAL PRIMARY KEY, account BIGINT NOT NULL, reason TEXT NOT NULL,
         until DOUBLE PRECISION NOT NULL);)",
    // Who is logged in where (directory_pg.cpp).
    R"(CREATE TABLE nodes(name TEXT PRIMARY KEY, heartbeat TIMESTAMPTZ NOT NULL, epoch BIGINT NOT NULL);
       CREATE TABLE presence(account BIGINT PRIMARY KEY, node TEXT NOT NULL, epoch BIGINT NOT NULL,
         since TIMESTAMPTZ NOT NULL DEFAULT now());
       CREATE INDEX presence_node ON presence(node);)",
    // Login attempts by name and address, counted across the nodes.
    R"(CREATE TABLE login_failures(key TEXT NOT NULL, at TIMESTAMPTZ NOT NULL);
       CREATE INDEX login_failures_key ON login_failures(key, at);
       CREATE INDEX login_failures_at ON login_failures(at);)",
    // Registrations still hashing, per address, on the node that hashes them.
    R"(CREATE TABLE registration_holds(id BIGSERIAL PRIMARY KEY, address TEXT NOT NULL, node TEXT NOT NULL,
         at TIMESTAMPTZ NOT NULL DEFAULT now());
       CREATE INDEX registration_holds_address ON registration_holds(address);)",
};

// The order matters: account() reads these columns by position, 0 to 7. COALESCE turns a missing
// e-mail into '' and a missing last login into 0, so the conversions there never meet a NULL.
constexpr const char* kAccountColumns = "id,name,COALESCE(email,''),hash,admin,logins,created,COALESCE(last_login,0)";

// Array literals for the unnest batches: every element quoted, so no text can end one early.
std::string quotedElement(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        // Inside a quoted array element both characters need a backslash: a"b becomes "a\"b" with
        // its quotes. Commas, braces and the word NULL lose their special meaning once quoted.
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + '"';
}

// Two layers of escaping: the bytes 'A' and NUL become \x4100, and quotedElement() doubles the
// backslash. The array parser takes one off again and the bytea input reads the hex. An empty
// string gives a bare \x, a zero-length value and not NULL.
std::string byteaElement(std::string_view s) {
    static const char* hex = "0123456789abcdef";
    std::string h = "\\x";
    // The bytes must be unsigned: with a signed char, a byte from 0x80 up would shift to a
    // negative index into hex.
    for (unsigned char c : s) {
        h += hex[c >> 4];
        h += hex[c & 15];
    }
    return quotedElement(h);
}

std::string doubleElement(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    // The longest shortest-form double, such as -2.2250738585072014e-308, takes 24 characters, so
    // to_chars cannot run out of room.
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);   // shortest text that reads back the same
    return std::string(buf, r.ptr);
}

// Joins elements into one PostgreSQL array literal: adding 1 and then 2 gives {1,2}, adding
// nothing gives {}. Elements go in as they are, so text must already be quoted, while a bare NULL
// becomes an SQL null.
class ArrayText {
public:
    void add(std::string element) {
        text_ += text_.empty() ? "{" : ",";
        text_ += element;
    }
    std::string str() const { return text_.empty() ? "{}" : text_ + "}"; }

private:
    std::string text_;
};

// Decodes a bytea column to its raw bytes. The length comes from the value and not from a
// terminator, so NULs inside it survive.
std::string bytes(const pqxx::field& f) {
    pqxx::binarystring b(f);
    return b.str();
}

// Each override passes its SQL as a lambda to run(), which supplies the lock, the transaction and
// the reconnecting. Such a lambda must not call another public method of the store: mutex_ is not
// recursive, so the thread would wait for itself.
class PgStorage final : public Storage {
public:
    PgStorage(PgTarget target, std::string password) : target_(std::move(target)), password_(std::move(password)) {
        connect();   // a node that cannot reach its database at start says so at once
        // All missing schema steps share one transaction. If one fails, none of them stays and the
        // constructor throws.
        run([&](pqxx::work& w) { migrate(w); });
    }

    std::optional<Account> accountByName(const std::string& name) override {
        return run([&](pqxx::work& w) {
            return readAccount(w.exec_params(std::string("SELECT ") + kAccountColumns + " FROM accounts WHERE lname=$1",
                                             service::lowerAscii(name)));
        });
    }
    std::optional<Account> accountById(std::int64_t id) override {
        return run([&](pqxx::work& w) {
            return readAccount(
                w.exec_params(std::string("SELECT ") + kAccountColumns + " FROM accounts WHERE id=$1", id));
        });
    }
    // Returns the new id, or 0 when the name or e-mail is taken, compared in lower case. An empty
    // e-mail is left out of the insert so that it is stored as NULL: a unique index admits many
    // NULLs but only one ''.
    std::int64_t createAccount(const std::string& name, const std::string& email, const std::string& hash,
                               const std::string& address) override {
        return run([&](pqxx::work& w) -> std::int64_t {
            // Any unique index (name or e-mail) turns the insert into nothing.
            auto r = email.empty()
                         ? w.exec_params("INSERT INTO accounts(name,lname,hash,address) VALUES($1,$2,$3,$4) "
                                         "ON CONFLICT DO NOTHING RETURNING id",
                                         name, service::lowerAscii(name), hash, address)
                         : w.exec_params("INSERT INTO accounts(name,lname,email,lemail,hash,address) "
                                         "VALUES($1,$2,$3,$4,$5,$6) ON CONFLICT DO NOTHING RETURNING id",
                                         name, service::lowerAscii(name), email, service::lowerAscii(email), hash,
                                         address);
            // RETURNING yields no row when the insert met a conflict. BIGSERIAL ids start at 1, so
            // 0 is free to mean refusal.
            return r.empty() ? 0 : r[0][0].as<std::int64_t>();
        });
    }
    bool emailTaken(const std::string& email) override {
        return run([&](pqxx::work& w) {
            return !w.exec_params("SELECT 1 FROM accounts WHERE lemail=$1", service::lowerAscii(email)).empty();
        });
    }
    int accountsFromAddress(const std::string& address) override {
        return run([&](pqxx::work& w) {
            return w.exec_params("SELECT COUNT(*) FROM accounts WHERE address=$1", address)[0][0].as<int>();
        });
    }
    void setAdmin(std::int64_t account, std::int64_t mask) override {
        run([&](pqxx::work& w) { w.exec_params("UPDATE accounts SET admin=$1 WHERE id=$2", mask, account); });
    }
    void countLogin(std::int64_t account) override {
        // The addition happens in the database, so logins counted by two nodes at once both count.
        // Reading the number and writing it back would lose one.
        run([&](pqxx::work& w) {
            w.exec_params("UPDATE accounts SET logins=logins+1, last_login=floor(extract(epoch FROM now())) "
                          "WHERE id=$1",
                          account);
        });
    }
    std::vector<Account> accounts() override {
        return run([&](pqxx::work& w) {
            std::vector<Account> out;
            for (const auto& row : w.exec(std::string("SELECT ") + kAccountColumns + " FROM accounts ORDER BY lname"))
                out.push_back(account(row));
            return out;
        });
    }
    void setPasswordHash(std::int64_t account, const std::string& hash) override {
        run([&](pqxx::work& w) { w.exec_params("UPDATE accounts SET hash=$1 WHERE id=$2", hash, account); });
    }
    void deleteAccount(std::int64_t account) override {
        // The tables have no foreign keys, so nothing cascades: a table whose rows should go with
        // the account needs its own line here. One transaction covers the list, so a failure
        // halfway leaves the account whole.
        run([&](pqxx::work& w) {
            for (const char* sql : {"DELETE FROM player_store WHERE account=$1", "DELETE FROM hs_scores WHERE account=$1",
                                    "DELETE FROM bans WHERE account=$1", "DELETE FROM tokens WHERE account=$1",
                                    "DELETE FROM accounts WHERE id=$1"})
                w.exec_params(sql, account);
        });
    }

    std::vector<StoreEntry> playerStore(std::int64_t account) override {
        return run([&](pqxx::work& w) {
            return entries(w.exec_params("SELECT section,key,num,text FROM player_store WHERE account=$1", account));
        });
    }
    std::vector<StoreEntry> gameStore() override {
        return run([&](pqxx::work& w) { return entries(w.exec("SELECT section,key,num,text FROM game_store")); });
    }
    void apply(const std::vector<StoreWrite>& writes, const std::vector<ScoreWrite>& scores) override {
        if (writes.empty() && scores.empty()) return;
        // One row may be written twice in a tick; an upsert may touch a row only once, so
        // the last write of each key wins here, as it would row by row.
        std::map<std::tuple<std::int64_t, std::string, std::string>, std::optional<Val>> last;
        // Later writes overwrite earlier ones, and an empty value means delete. Writing 1, then 2,
        // then nothing to the same key leaves a single delete, so no key is in both the puts and
        // the deletes.
        for (const auto& w : writes) last[{w.account, w.section, w.key}] = w.value;
        std::map<std::pair<int, std::int64_t>, double> best;
        // Despite the map's name the latest score wins, not the highest: 50 followed by 30 stores
        // 30.
        for (const auto& s : scores) best[{s.list, s.account}] = s.score;

        // Parallel arrays: p and d are the puts and deletes of player_store, g and h those of
        // game_store. Element i of each array in a group forms row i, so a branch must add to all
        // arrays of its group. unnest pads a shorter one with NULLs, which would spoil the rows.
        ArrayText pa, ps, pk, pn, pt, da, ds, dk, gs, gk, gn, gt, hs, hk;
        int puts = 0, dels = 0, gputs = 0, gdels = 0;
        for (const auto& [id, value] : last) {
            const auto& [account, section, key] = id;
            // Account 0 stands for the game's own store. It cannot clash with a player, as account
            // ids start at 1.
            bool game = account == 0;
            if (value) {
                // Exactly one of the two is replaced below. The other stays an unquoted NULL, and
                // entries() later tells a number from a text by which column is null.
                std::string num = "NULL", text = "NULL";
                if (std::holds_alternative<double>(*value)) num = doubleElement(std::get<double>(*value));
                else text = byteaElement(std::get<std::string>(*value));
                if (game) {
                    gs.add(byteaElement(section)), gk.add(byteaElement(key)), gn.add(num), gt.add(text), ++gputs;
                } else {
                    pa.add(std::to_string(account)), ps.add(byteaElement(section)), pk.add(byteaElement(key));
                    pn.add(num), pt.add(text), ++puts;
                }
            } else if (game) {
                hs.add(byteaElement(section)), hk.add(byteaElement(key)), ++gdels;
            } else {
                da.add(std::to_string(account)), ds.add(byteaElement(section)), dk.add(byteaElement(key)), ++dels;
            }
        }
        ArrayText sl, sa, sv;
        for (const auto& [id, score] : best)
            sl.add(std::to_string(id.first)), sa.add(std::to_string(id.second)), sv.add(doubleElement(score));

        // The arrays are complete before run() takes the mutex, so other callers wait only for the
        // round trips. The statements, five at most, commit together or not at all; their order
        // does not matter, since no row is touched by two of them.
        run([&](pqxx::work& w) {
            if (puts)
                w.exec_params("INSERT INTO player_store(account,section,key,num,text) "
                              "SELECT * FROM unnest($1::bigint[],$2::bytea[],$3::bytea[],$4::float8[],$5::bytea[]) "
                              "ON CONFLICT(account,section,key) DO UPDATE SET num=excluded.num, text=excluded.text",
                              pa.str(), ps.str(), pk.str(), pn.str(), pt.str());
            if (dels)
                w.exec_params("DELETE FROM player_store p USING unnest($1::bigint[],$2::bytea[],$3::bytea[]) "
                              "AS d(account,section,key) "
                              "WHERE p.account=d.account AND p.section=d.section AND p.key=d.key",
                              da.str(), ds.str(), dk.str());
            if (gputs)
                w.exec_params("INSERT INTO game_store(section,key,num,text) "
                              "SELECT * FROM unnest($1::bytea[],$2::bytea[],$3::float8[],$4::bytea[]) "
                              "ON CONFLICT(section,key) DO UPDATE SET num=excluded.num, text=excluded.text",
                              gs.str(), gk.str(), gn.str(), gt.str());
            if (gdels)
                w.exec_params("DELETE FROM game_store g USING unnest($1::bytea[],$2::bytea[]) AS d(section,key) "
                              "WHERE g.section=d.section AND g.key=d.key",
                              hs.str(), hk.str());
            if (!best.empty())
                w.exec_params("INSERT INTO hs_scores(list,account,score) "
                              "SELECT * FROM unnest($1::int[],$2::bigint[],$3::float8[]) "
                              "ON CONFLICT(list,account) DO UPDATE SET score=excluded.score",
                              sl.str(), sa.str(), sv.str());
        });
    }

    void createHighscoreList(int list) override {
        run([&](pqxx::work& w) {
            w.exec_params("INSERT INTO hs_lists(list) VALUES($1) ON CONFLICT DO NOTHING", list);
        });
    }
    std::vector<int> highscoreLists() override {
        return run([&](pqxx::work& w) {
            std::vector<int> out;
            for (const auto& row : w.exec("SELECT list FROM hs_lists ORDER BY list")) out.push_back(row[0].as<int>());
            return out;
        });
    }
    std::optional<double> score(int list, std::int64_t account) override {
        return run([&](pqxx::work& w) -> std::optional<double> {
            auto r = w.exec_params("SELECT score FROM hs_scores WHERE list=$1 AND account=$2", list, account);
            if (r.empty()) return std::nullopt;
            return r[0][0].as<double>();
        });
    }

    void addToken(std::int64_t account, const std::string& tokenHash, double expiresUnix, double nowUnix,
                  int keep) override {
        run([&](pqxx::work& w) {
            // Expired tokens of all accounts go first, so they take none of the places counted
            // below. The test is the exact opposite of the one in tokenAccount(): a token expiring
            // at 1000 is dead at 1000 in both.
            w.exec_params("DELETE FROM tokens WHERE expires<=$1", nowUnix);
            // A hash that is added again also gets a fresh made number, so it ranks as the newest
            // among tokens with the same expiry.
            w.exec_params("INSERT INTO tokens(hash,account,expires) VALUES($1,$2,$3) "
                          "ON CONFLICT(hash) DO UPDATE SET account=excluded.account, expires=excluded.expires, "
                          "made=nextval(pg_get_serial_sequence('tokens','made'))",
                          tokenHash, account, expiresUnix);
            // Keeps the tokens that expire last, with made deciding ties. With keep 2 and expiries
            // 100, 200 and 300, the one at 100 goes. The floor of 1 stops a keep of 0 from
            // deleting every token of the account, and a negative one from being an invalid LIMIT.
            w.exec_params("DELETE FROM tokens WHERE account=$1 AND hash NOT IN "
                          "(SELECT hash FROM tokens WHERE account=$1 ORDER BY expires DESC, made DESC LIMIT $2)",
                          account, std::max(1, keep));
        });
    }
    std::int64_t tokenCount() override {
        return run([&](pqxx::work& w) { return w.exec("SELECT COUNT(*) FROM tokens")[0][0].as<std::int64_t>(); });
    }
    std::optional<std::int64_t> tokenAccount(const std::string& tokenHash, double nowUnix) override {
        return run([&](pqxx::work& w) -> std::optional<std::int64_t> {
            auto r = w.exec_params("SELECT account FROM tokens WHERE hash=$1 AND expires>$2", tokenHash, nowUnix);
            if (r.empty()) return std::nullopt;
            return r[0][0].as<std::int64_t>();
        });
    }
    void revokeTokens(std::int64_t account) override {
        run([&](pqxx::work& w) { w.exec_params("DELETE FROM tokens WHERE account=$1", account); });
    }

    void ban(std::int64_t account, const std::string& reason, double untilUnix) override {
        // bans holds the current state, one row per account, while ban_events gains a row for each
        // call, also when a ban is merely changed. Both are written in one transaction, so an
        // event is never visible before its ban.
        run([&](pqxx::work& w) {
            w.exec_params("INSERT INTO bans(account,reason,until) VALUES($1,$2,$3) "
                          "ON CONFLICT(account) DO UPDATE SET reason=excluded.reason, until=excluded.until",
                          account, reason, untilUnix);
            w.exec_params("INSERT INTO ban_events(account,reason,until) VALUES($1,$2,$3)", account, reason,
                          untilUnix);
        });
    }
    void unban(std::int64_t account) override {
        run([&](pqxx::work& w) { w.exec_params("DELETE FROM bans WHERE account=$1", account); });
    }
    std::optional<Ban> activeBan(std::int64_t account, double nowUnix) override {
        return run([&](pqxx::work& w) -> std::optional<Ban> {
            // An expired ban stays in the table but no longer counts: with until at 1000 it is
            // over at 1000 exactly.
            auto r = w.exec_params("SELECT reason,until FROM bans WHERE account=$1 AND until>$2", account, nowUnix);
            if (r.empty()) return std::nullopt;
            return Ban{r[0][0].as<std::string>(), r[0][1].as<double>()};
        });
    }
    std::int64_t lastBanEvent() override {
        return run([&](pqxx::work& w) {
            // With no events this gives 0, which works as a starting point for banEventsAfter(),
            // as seq starts at 1.
            return w.exec("SELECT COALESCE(MAX(seq),0) FROM ban_events")[0][0].as<std::int64_t>();
        });
    }
    std::vector<BanEvent> banEventsAfter(std::int64_t seq) override {
        // At most 1,000 events come back per call, oldest first. A caller that is further behind
        // passes the last seq it received and asks again: 2,500 events arrive as 1,000, 1,000 and
        // 500.
        return run([&](pqxx::work& w) {
            std::vector<BanEvent> out;
            for (const auto& row : w.exec_params(
                     "SELECT seq,account,reason,until FROM ban_events WHERE seq>$1 ORDER BY seq LIMIT 1000", seq))
                out.push_back({row[0].as<std::int64_t>(), row[1].as<std::int64_t>(),
                               Ban{row[2].as<std::string>(), row[3].as<double>()}});
            return out;
        });
    }

private:
    using Clock = std::chrono::steady_clock;

    // Every call is one transaction on the one connection. A lost connection is opened again
    // with back-off (0.1 s doubling to 5 s); until then calls fail at once instead of each
    // waiting for a connect timeout, and a failed write is never reported as done.
    template <class F>
    std::invoke_result_t<F, pqxx::work&> run(F&& f) {
        // Held for the whole transaction and for a reconnect, so calls from different threads run
        // one after another.
        std::lock_guard lock(mutex_);
        if (!conn_ || !conn_->is_open()) {
            if (Clock::now() < retryAt_) throw std::runtime_error("the database is unavailable (reconnecting)");
            connect();
        }
        try {
            // If f throws, w is destroyed without a commit and rolls back. Errors other than the
            // two caught below, such as a failed statement, pass to the caller and the connection
            // stays in use.
            pqxx::work w(*conn_);
            if constexpr (std::is_void_v<decltype(f(w))>) {
                f(w);
                w.commit();
            } else {
                // The result is handed out only after the commit, so a caller never acts on an id
                // or value from a transaction that failed.
                auto result = f(w);
                w.commit();
                return result;
            }
        } catch (const pqxx::broken_connection&) {
            // w was declared inside the try block and is already gone here. It refers to the
            // connection, so lose() may destroy that only now.
            lose();
            throw std::runtime_error("the database connection was lost");
        } catch (const pqxx::in_doubt_error&) {
            // The commit may or may not have taken effect. It is reported as a failure and not
            // tried again: a repeated countLogin(), for instance, could count one login twice.
            lose();
            throw std::runtime_error("the database connection was lost during a commit");
        }
    }

    void connect() {
        try {
            conn_ = std::make_unique<pqxx::connection>(connectionString(target_, password_));
            backoff_ = std::chrono::milliseconds(100);
        } catch (const std::exception& ex) {
            lose();
            // libpq's message names host and user, never the password.
            throw std::runtime_error("cannot connect to the database " + describe(target_) + ": " + ex.what());
        }
    }

    // Called for a broken connection and for a failed attempt alike. From 100 ms the waits run
    // 200, 400, 800, 1600, 3200 and then 5000 ms, until connect() succeeds and sets them back.
    void lose() {
        conn_.reset();
        retryAt_ = Clock::now() + backoff_;
        backoff_ = std::min<Clock::duration>(backoff_ * 2, std::chrono::seconds(5));
    }

    void migrate(pqxx::work& w) {
        // Nodes starting together take turns.
        w.exec("SELECT pg_advisory_xact_lock(7160)");
        // From here on the advisory lock is held, until the transaction ends. A node that waited
        // for it therefore reads the version its predecessor committed and finds nothing left to
        // do.
        w.exec("CREATE TABLE IF NOT EXISTS schema_version(version INTEGER NOT NULL)");
        auto r = w.exec("SELECT version FROM schema_version");
        // r still holds the empty result after this insert, which is why the next line tests it
        // again and starts from 0.
        if (r.empty()) w.exec("INSERT INTO schema_version VALUES(0)");
        auto have = r.empty() ? std::size_t{0} : r[0][0].as<std::size_t>();
        constexpr std::size_t want = std::size(kPgMigrations);
        if (have > want) throw std::runtime_error("database schema is newer than this server");
        // A step's position in kPgMigrations is its version: at version 2 of 4, entries 2 and 3
        // run. New steps belong at the end, because editing or moving one that has run changes
        // nothing in existing databases.
        for (std::size_t i = have; i < want; ++i) w.exec(kPgMigrations[i]);
        w.exec_params("UPDATE schema_version SET version=$1", want);
    }

    static Account account(const pqxx::row& row) {
        return Account{row[0].as<std::int64_t>(), row[1].as<std::string>(), row[2].as<std::string>(),
                       row[3].as<std::string>(), row[4].as<std::int64_t>(), row[5].as<std::int64_t>(),
                       row[6].as<double>(),        row[7].as<double>()};
    }
    static std::optional<Account> readAccount(const pqxx::result& r) {
        if (r.empty()) return std::nullopt;
        return account(r[0]);
    }
    // Expects the columns section, key, num, text in that order. A null num means the value is a
    // text; a stored NaN is not null and comes back as a number.
    static std::vector<StoreEntry> entries(const pqxx::result& r) {
        std::vector<StoreEntry> out;
        for (const auto& row : r)
            out.push_back({bytes(row[0]), bytes(row[1]), row[2].is_null() ? Val{bytes(row[3])} : Val{row[2].as<double>()}});
        return out;
    }

    PgTarget target_;
    std::string password_;
    // Guards conn_, retryAt_ and backoff_, which run() and the functions it calls read and change.
    std::mutex mutex_;
    // Null from a loss until the next successful connect().
    std::unique_ptr<pqxx::connection> conn_;
    Clock::time_point retryAt_{};
    Clock::duration backoff_ = std::chrono::milliseconds(100);
};

}  // namespace

// Throws if the database cannot be reached or its schema is newer than this server, so a returned
// store has connected and is migrated.
std::unique_ptr<Storage> openPostgres(const PgTarget& target, const std::string& password) {
    return std::make_unique<PgStorage>(target, password);
}

}  // namespace gd::server

namespace gd::server {
// store_pg_missing.cpp defines this and openPostgres() too, so a build links one of the two files,
// not both.
bool havePostgres() { return true; }
}  // namespace gd::server
