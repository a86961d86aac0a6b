#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "storage.h"

namespace gd::server {
namespace {

// readAccount reads these eight columns by position, so order and count must change in both places
// together. last_login is NULL until the first counted login, and COALESCE turns that into the 0
// that Account uses for never.
#define ACCOUNT_COLUMNS "id,name,email,hash,admin,logins,created,COALESCE(last_login,0)"

// Schema steps; the stored user_version says how many have run.
const char* const kMigrations[] = {
    R"(CREATE TABLE accounts(
         id INTEGER PRIMARY KEY, name TEXT NOT NULL, lname TEXT NOT NULL UNIQUE,
         email TEXT, lemail TEXT UNIQUE, hash TEXT NOT NULL, admin INTEGER NOT NULL DEFAULT 0,
         address TEXT, created INTEGER NOT NULL DEFAULT (strftime('%s','now')),
         logins INTEGER NOT NULL DEFAULT 0);
       CREATE INDEX accounts_address ON accounts(address);
       CREATE TABLE player_store(account INTEGER NOT NULL, section TEXT NOT NULL, key TEXT NOT NULL,
         num REAL, text TEXT, PRIMARY KEY(account, section, key));
       CREATE TABLE game_store(section TEXT NOT NULL, key TEXT NOT NULL, num REAL, text TEXT,
         PRIMARY KEY(section, key));
       CREATE TABLE hs_lists(list INTEGER PRIMARY KEY);
       CREATE TABLE hs_scores(list INTEGER NOT NULL, account INTEGER NOT NULL, score REAL NOT NULL,
         PRIMARY KEY(list, account));
       CREATE TABLE bans(account INTEGER PRIMARY KEY, reason TEXT NOT NULL, until REAL NOT NULL);)",
    R"(ALTER TABLE accounts ADD COLUMN last_login INTEGER;)",
    R"(CREATE TABLE tokens(hash TEXT PRIMARY KEY, account INTEGER NOT NULL, expires REAL NOT NULL);
       CREATE INDEX tokens_account ON tokens(account);)",
    R"(CREATE TABLE ban_events(seq INTEGER PRIMARY KEY AUTOINCREMENT, account INTEGER NOT NULL,
         reason TEXT NOT NULL, until REAL NOT NULL);)",
};

// Owns one prepared statement and finalizes it on scope exit, also when an exception passes
// through. That matters to sqlite3_close, which refuses to close a connection that still has
// statements. Copying is deleted because two owners would finalize the same handle.
class Stmt {
public:
    Stmt(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &s_, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("sqlite prepare: ") + sqlite3_errmsg(db));
    }
    ~Stmt() { sqlite3_finalize(s_); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    Stmt& bind(int i, std::int64_t v) { sqlite3_bind_int64(s_, i, v); return *this; }
    Stmt& bind(int i, double v) { sqlite3_bind_double(s_, i, v); return *this; }
    Stmt& bind(int i, const std::string& v) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so a temporary such as the result
        // of lowerAscii may be gone by the time the statement steps.
        sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Stmt& bindNull(int i) { sqlite3_bind_null(s_, i); return *this; }
    // Fills two neighbouring parameters, num at i and text at i + 1, with exactly one of them
    // NULL. Both are bound each time because a reused statement keeps its old bindings: after the
    // text "x", binding 2.5 alone would store 2.5 and "x" in one row.
    Stmt& bindVal(int i, const Val& v) {
        if (std::holds_alternative<double>(v)) {
            bind(i, std::get<double>(v));
            bindNull(i + 1);
        } else {
            bindNull(i);
            bind(i + 1, std::get<std::string>(v));
        }
        return *this;
    }
    // True means a row is ready to read, false that the statement has run to its end, which is
    // what a plain write returns.
    bool step() {
        int rc = sqlite3_step(s_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw std::runtime_error(std::string("sqlite step: ") + sqlite3_errmsg(sqlite3_db_handle(s_)));
    }
    // Hands back the raw result code, so createAccount can tell a constraint conflict from a real
    // failure.
    int rcStep() { return sqlite3_step(s_); }
    void reset() { sqlite3_reset(s_); }
    std::int64_t i64(int c) { return sqlite3_column_int64(s_, c); }
    double dbl(int c) { return sqlite3_column_double(s_, c); }
    bool isNull(int c) { return sqlite3_column_type(s_, c) == SQLITE_NULL; }
    std::string text(int c) {
        // The text is fetched before its length, so sqlite3_column_bytes counts the UTF-8 form
        // just produced. NULL reads as an empty string, as with an account that has no e-mail.
        auto p = sqlite3_column_text(s_, c);
        return p ? std::string(reinterpret_cast<const char*>(p), sqlite3_column_bytes(s_, c)) : std::string();
    }
    // The reverse of bindVal: num is at c and text at c + 1, and a NULL num says the value is
    // text. Queries must therefore select the two columns side by side in that order.
    Val val(int c) { return isNull(c) ? Val{text(c + 1)} : Val{dbl(c)}; }

private:
    sqlite3_stmt* s_ = nullptr;
};

// FULLMUTEX serialises single SQLite calls, not whole methods. A transaction and the last inserted
// row id belong to the connection, so callers must not let another thread's method run in the
// middle of one.
class SqliteStorage final : public Storage {
public:
    explicit SqliteStorage(const std::string& path) {
        // Must come before the open, which would otherwise create the file itself with SQLite's
        // default, wider mode.
        prepareFile(path);
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                            nullptr) != SQLITE_OK) {
            // A failed open usually still yields a handle, which carries the message and has to be
            // closed. It is null only when SQLite could not allocate one, and closing null does
            // nothing.
            std::string err = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw std::runtime_error("cannot open database " + path + ": " + err);
        }
        // Waits up to 5000 ms for a lock held by another process before a statement fails as busy.
        sqlite3_busy_timeout(db_, 5000);
        try {
            // WAL lets other connections read while one writes. With synchronous=FULL the log is
            // synced at each commit, so a write acknowledged after its commit survives a power
            // loss.
            exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;");
            migrate();
        } catch (...) {
            sqlite3_close(db_);   // no destructor runs for a constructor that throws
            throw;
        }
    }
    ~SqliteStorage() override { sqlite3_close(db_); }

    std::optional<Account> accountByName(const std::string& name) override {
        Stmt s(db_, "SELECT " ACCOUNT_COLUMNS " FROM accounts WHERE lname=?");
        // lname was folded by the same function in createAccount. Changing the folding on one side
        // would leave stored accounts that no lookup finds.
        s.bind(1, service::lowerAscii(name));
        return readAccount(s);
    }
    std::optional<Account> accountById(std::int64_t id) override {
        Stmt s(db_, "SELECT " ACCOUNT_COLUMNS " FROM accounts WHERE id=?");
        s.bind(1, id);
        return readAccount(s);
    }
    std::int64_t createAccount(const std::string& name, const std::string& email, const std::string& hash,
                               const std::string& address) override {
        Stmt s(db_, "INSERT INTO accounts(name,lname,email,lemail,hash,address) VALUES(?,?,?,?,?,?)");
        s.bind(1, name).bind(2, service::lowerAscii(name));
        // No e-mail is stored as NULL because a UNIQUE column accepts many NULLs but only one
        // empty string; otherwise the second account without an address would be refused.
        if (email.empty()) s.bindNull(3).bindNull(4);
        else s.bind(3, email).bind(4, service::lowerAscii(email));
        s.bind(5, hash).bind(6, address);
        int rc = s.rcStep();
        // The UNIQUE columns lname and lemail decide here, so two registrations of one name cannot
        // both succeed even if both passed an earlier check. Ids start at 1, which leaves 0 free
        // to mean taken.
        if (rc == SQLITE_CONSTRAINT) return 0;
        if (rc != SQLITE_DONE) throw std::runtime_error(std::string("sqlite insert: ") + sqlite3_errmsg(db_));
        return sqlite3_last_insert_rowid(db_);
    }
    bool emailTaken(const std::string& email) override {
        Stmt s(db_, "SELECT 1 FROM accounts WHERE lemail=?");
        s.bind(1, service::lowerAscii(email));
        return s.step();
    }
    int accountsFromAddress(const std::string& address) override {
        Stmt s(db_, "SELECT COUNT(*) FROM accounts WHERE address=?");
        s.bind(1, address);
        s.step();
        return static_cast<int>(s.i64(0));
    }
    void setAdmin(std::int64_t account, std::int64_t mask) override {
        Stmt s(db_, "UPDATE accounts SET admin=? WHERE id=?");
        s.bind(1, mask).bind(2, account);
        s.step();
    }
    void countLogin(std::int64_t account) override {
        // strftime yields text; the column's INTEGER affinity turns it into a number of seconds.
        // An unknown account updates no row and raises no error.
        Stmt s(db_, "UPDATE accounts SET logins=logins+1, last_login=strftime('%s','now') WHERE id=?");
        s.bind(1, account);
        s.step();
    }
    std::vector<Account> accounts() override {
        Stmt s(db_, "SELECT " ACCOUNT_COLUMNS " FROM accounts ORDER BY lname");
        std::vector<Account> out;
        while (auto a = readAccount(s)) out.push_back(*a);
        return out;
    }
    void setPasswordHash(std::int64_t account, const std::string& hash) override {
        Stmt s(db_, "UPDATE accounts SET hash=? WHERE id=?");
        s.bind(1, hash).bind(2, account);
        s.step();
    }
    void deleteAccount(std::int64_t account) override {
        // IMMEDIATE takes the write lock up front, so waiting for another writer happens here and
        // not between two deletes.
        exec("BEGIN IMMEDIATE");
        try {
            // The schema declares no foreign keys, so nothing cascades and the tables are cleared
            // by hand. SQLite may give the highest id out again: if account 7 was the newest and
            // is deleted, the next one can become 7 and would inherit a leftover token or store
            // row.
            for (const char* sql : {"DELETE FROM player_store WHERE account=?", "DELETE FROM hs_scores WHERE account=?",
                                    "DELETE FROM bans WHERE account=?", "DELETE FROM tokens WHERE account=?",
                                    "DELETE FROM accounts WHERE id=?"}) {
                Stmt s(db_, sql);
                s.bind(1, account);
                s.step();
            }
        } catch (...) {
            exec("ROLLBACK");
            throw;
        }
        exec("COMMIT");
    }
    std::vector<StoreEntry> playerStore(std::int64_t account) override {
        Stmt s(db_, "SELECT section,key,num,text FROM player_store WHERE account=?");
        s.bind(1, account);
        std::vector<StoreEntry> out;
        while (s.step()) out.push_back({s.text(0), s.text(1), s.val(2)});
        return out;
    }
    std::vector<StoreEntry> gameStore() override {
        Stmt s(db_, "SELECT section,key,num,text FROM game_store");
        std::vector<StoreEntry> out;
        while (s.step()) out.push_back({s.text(0), s.text(1), s.val(2)});
        return out;
    }
    // Splits the batch by account, 0 going to game_store and others to player_store, and runs the
    // writes in the order given, so the last one for a key wins. Five statements are prepared once
    // and reused for the whole batch.
    void apply(const std::vector<StoreWrite>& writes, const std::vector<ScoreWrite>& scores) override {
        if (writes.empty() && scores.empty()) return;
        exec("BEGIN IMMEDIATE");
        try {
            // On a conflict, excluded is the row the insert proposed. Both num and text are
            // overwritten, so a key that changes from number to text does not keep its old number.
            Stmt put(db_, "INSERT INTO player_store(account,section,key,num,text) VALUES(?,?,?,?,?) "
                          "ON CONFLICT(account,section,key) DO UPDATE SET num=excluded.num, text=excluded.text");
            Stmt del(db_, "DELETE FROM player_store WHERE account=? AND section=? AND key=?");
            Stmt gput(db_, "INSERT INTO game_store(section,key,num,text) VALUES(?,?,?,?) "
                           "ON CONFLICT(section,key) DO UPDATE SET num=excluded.num, text=excluded.text");
            Stmt gdel(db_, "DELETE FROM game_store WHERE section=? AND key=?");
            Stmt sc(db_, "INSERT INTO hs_scores(list,account,score) VALUES(?,?,?) "
                         "ON CONFLICT(list,account) DO UPDATE SET score=excluded.score");
            for (const auto& w : writes) {
                if (w.account == 0) {
                    Stmt& s = w.value ? gput : gdel;
                    s.bind(1, w.section).bind(2, w.key);
                    // Value parameters follow the key, so num and text land in 3 and 4 here, and
                    // in 4 and 5 for a player, whose key has the account in front. The delete
                    // statements have no such parameters.
                    if (w.value) s.bindVal(3, *w.value);
                    s.step();
                    // SQLite rejects binding to a statement that has stepped and not been reset,
                    // and bind does not look at the result, so without this the next write would
                    // repeat the values of the last one.
                    s.reset();
                } else {
                    Stmt& s = w.value ? put : del;
                    s.bind(1, w.account).bind(2, w.section).bind(3, w.key);
                    if (w.value) s.bindVal(4, *w.value);
                    s.step();
                    s.reset();
                }
            }
            for (const auto& w : scores) {
                sc.bind(1, static_cast<std::int64_t>(w.list)).bind(2, w.account).bind(3, w.score);
                sc.step();
                sc.reset();
            }
        } catch (...) {
            // Unwinding has already finalized the statements declared inside the try, so none is
            // active when the rollback runs.
            exec("ROLLBACK");
            throw;
        }
        exec("COMMIT");
    }
    void createHighscoreList(int list) override {
        // Creating a list that exists changes nothing and is not an error.
        Stmt s(db_, "INSERT OR IGNORE INTO hs_lists(list) VALUES(?)");
        // bind has overloads for int64 and double, and a plain int converts equally well to both,
        // so the call is ambiguous without the cast.
        s.bind(1, static_cast<std::int64_t>(list));
        s.step();
    }
    std::vector<int> highscoreLists() override {
        Stmt s(db_, "SELECT list FROM hs_lists ORDER BY list");
        std::vector<int> out;
        while (s.step()) out.push_back(static_cast<int>(s.i64(0)));
        return out;
    }
    std::optional<double> score(int list, std::int64_t account) override {
        Stmt s(db_, "SELECT score FROM hs_scores WHERE list=? AND account=?");
        s.bind(1, static_cast<std::int64_t>(list)).bind(2, account);
        // No row is reported as nullopt, which keeps "never scored" apart from a score of 0.
        if (!s.step()) return std::nullopt;
        return s.dbl(0);
    }
    void addToken(std::int64_t account, const std::string& tokenHash, double expiresUnix, double nowUnix,
                  int keep) override {
        Stmt expired(db_, "DELETE FROM tokens WHERE expires<=?");
        expired.bind(1, nowUnix);
        expired.step();
        // The hash is the primary key, so adding the same token again replaces its row with the
        // new account and expiry.
        Stmt s(db_, "INSERT OR REPLACE INTO tokens(hash,account,expires) VALUES(?,?,?)");
        s.bind(1, tokenHash).bind(2, account).bind(3, expiresUnix);
        s.step();
        // Runs after the insert so that the new token counts towards the limit. With keep 3 and
        // three live tokens, the insert makes four and the one that expires first goes; on equal
        // expiry the later row stays. The clamp to at least 1 also matters for negative values,
        // which SQLite's LIMIT takes as no limit.
        Stmt old(db_, "DELETE FROM tokens WHERE account=? AND hash NOT IN "
                      "(SELECT hash FROM tokens WHERE account=? ORDER BY expires DESC, rowid DESC LIMIT ?)");
        old.bind(1, account).bind(2, account).bind(3, static_cast<std::int64_t>(std::max(1, keep)));
        old.step();
    }
    std::int64_t tokenCount() override {
        Stmt s(db_, "SELECT COUNT(*) FROM tokens");
        s.step();
        return s.i64(0);
    }
    std::optional<std::int64_t> tokenAccount(const std::string& tokenHash, double nowUnix) override {
        // The exact opposite of the expires<=? test in addToken: a token that expires at 100 is
        // valid at 99, and at 100 it is refused and may be deleted.
        Stmt s(db_, "SELECT account FROM tokens WHERE hash=? AND expires>?");
        s.bind(1, tokenHash).bind(2, nowUnix);
        if (!s.step()) return std::nullopt;
        return s.i64(0);
    }
    void revokeTokens(std::int64_t account) override {
        Stmt s(db_, "DELETE FROM tokens WHERE account=?");
        s.bind(1, account);
        s.step();
    }
    void ban(std::int64_t account, const std::string& reason, double untilUnix) override {
        // bans holds one row per account, the current state, so a second ban replaces reason and
        // end even if the new end is earlier.
        Stmt s(db_, "INSERT INTO bans(account,reason,until) VALUES(?,?,?) "
                    "ON CONFLICT(account) DO UPDATE SET reason=excluded.reason, until=excluded.until");
        s.bind(1, account).bind(2, reason).bind(3, untilUnix);
        s.step();
        // ban_events gets a row for each ban instead, which is what banEventsAfter reads.
        Stmt e(db_, "INSERT INTO ban_events(account,reason,until) VALUES(?,?,?)");
        e.bind(1, account).bind(2, reason).bind(3, untilUnix);
        e.step();
    }
    std::int64_t lastBanEvent() override {
        // MAX over an empty table is NULL; 0 sits below the first sequence number, so reading on
        // from it skips nothing.
        Stmt s(db_, "SELECT COALESCE(MAX(seq),0) FROM ban_events");
        s.step();
        return s.i64(0);
    }
    std::vector<BanEvent> banEventsAfter(std::int64_t seq) override {
        // The caller goes on from the last seq it received: 2500 waiting events come as 1000, 1000
        // and 500. AUTOINCREMENT never reuses a number, so such a position stays valid.
        Stmt s(db_, "SELECT seq,account,reason,until FROM ban_events WHERE seq>? ORDER BY seq LIMIT 1000");
        s.bind(1, seq);
        std::vector<BanEvent> out;
        while (s.step()) out.push_back({s.i64(0), s.i64(1), Ban{s.text(2), s.dbl(3)}});
        return out;
    }
    void unban(std::int64_t account) override {
        Stmt s(db_, "DELETE FROM bans WHERE account=?");
        s.bind(1, account);
        s.step();
    }
    std::optional<Ban> activeBan(std::int64_t account, double nowUnix) override {
        // An expired ban keeps its row and is simply not matched.
        Stmt s(db_, "SELECT reason,until FROM bans WHERE account=? AND until>?");
        s.bind(1, account).bind(2, nowUnix);
        if (!s.step()) return std::nullopt;
        return Ban{s.text(0), s.dbl(1)};
    }

private:
    // A new database gets a private directory (0700) and file (0600); SQLite gives its
    // journal files the file's mode.
    static void prepareFile(const std::string& path) {
        namespace fs = std::filesystem;
        // Neither of these names a file on disk, so there is nothing to create.
        if (path.empty() || path == ":memory:") return;
        fs::path file(path), dir = fs::path(path).parent_path();
        std::error_code ec;
        // Only a directory created here has its permissions set; an existing one keeps its own. A
        // bare file name has an empty parent and skips this.
        if (!dir.empty() && !fs::exists(dir, ec)) {
            fs::create_directories(dir, ec);
            if (ec) throw std::runtime_error("cannot create the database directory " + dir.string() + ": " + ec.message());
            fs::permissions(dir, fs::perms::owner_all, ec);
        }
        if (!fs::exists(file, ec)) {
            // The mode is given at creation, so the file is at no moment open to others. O_EXCL
            // fails with EEXIST if another process got there first, and that file is then used as
            // it is. SQLite takes an empty file as a new database.
            int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
            if (fd < 0 && errno != EEXIST)
                throw std::runtime_error("cannot create the database " + path + ": " + std::strerror(errno));
            if (fd >= 0) ::close(fd);
        }
    }
    void exec(const char* sql) {
        char* err = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            // Copied first, because the message is SQLite's own allocation and is freed before the
            // throw.
            std::string msg = err ? err : "unknown";
            sqlite3_free(err);
            throw std::runtime_error("sqlite: " + msg);
        }
    }
    void migrate() {
        Stmt v(db_, "PRAGMA user_version");
        v.step();
        auto have = static_cast<std::size_t>(v.i64(0));
        constexpr std::size_t want = std::size(kMigrations);
        if (have > want) throw std::runtime_error("database schema is newer than this server");
        // user_version is 0 in a new database. With 2 stored and 4 steps known, entries 2 and 3
        // run and the version becomes 3, then 4. New steps therefore go at the end, and an edit to
        // an old one does not reach databases that have passed it.
        for (std::size_t i = have; i < want; ++i) {
            exec("BEGIN IMMEDIATE");
            try {
                exec(kMigrations[i]);
                exec(("PRAGMA user_version=" + std::to_string(i + 1)).c_str());
            } catch (...) {
                exec("ROLLBACK");
                throw;
            }
            exec("COMMIT");
        }
    }
    std::optional<Account> readAccount(Stmt& s) {
        if (!s.step()) return std::nullopt;
        return Account{s.i64(0), s.text(1), s.text(2), s.text(3), s.i64(4), s.i64(5), s.dbl(6), s.dbl(7)};
    }

    sqlite3* db_ = nullptr;
};

}  // namespace

std::unique_ptr<Storage> openSqlite(const std::string& path) { return std::make_unique<SqliteStorage>(path); }

}  // namespace gd::server
