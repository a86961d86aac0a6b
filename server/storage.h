#pragma once
// What the server keeps between runs, behind one interface so another database
// can take SQLite's place.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "protocol.h"

namespace gd::server {

using service::Val;

struct Account {
    std::int64_t id = 0;
    std::string name;   // as registered
    std::string email;
    std::string hash;   // Argon2id string
    std::int64_t admin = 0;
    std::int64_t logins = 0;
    double createdUnix = 0, lastLoginUnix = 0;   // 0: never
};

struct StoreEntry {
    std::string section, key;
    Val value;
};

struct Ban {
    std::string reason;
    double untilUnix = 0;   // seconds
};

struct BanEvent {
    std::int64_t seq = 0, account = 0;
    Ban ban;
};

// One write to a player's or the game store; value absent means delete.
struct StoreWrite {
    std::int64_t account = 0;   // 0: the game store
    std::string section, key;
    std::optional<Val> value;
};

struct ScoreWrite {
    int list = 0;
    std::int64_t account = 0;
    double score = 0;
};

class Storage {
public:
    virtual ~Storage() = default;

    virtual std::optional<Account> accountByName(const std::string& name) = 0;  // case-insensitive
    virtual std::optional<Account> accountById(std::int64_t id) = 0;
    // 0 when the name or e-mail is taken.
    virtual std::int64_t createAccount(const std::string& name, const std::string& email,
                                       const std::string& hash, const std::string& address) = 0;
    virtual bool emailTaken(const std::string& email) = 0;
    virtual int accountsFromAddress(const std::string& address) = 0;
    virtual void setAdmin(std::int64_t account, std::int64_t mask) = 0;
    virtual void countLogin(std::int64_t account) = 0;   // also the last-login time
    virtual std::vector<Account> accounts() = 0;          // by name
    virtual void setPasswordHash(std::int64_t account, const std::string& hash) = 0;
    // The account with its stores, scores and ban.
    virtual void deleteAccount(std::int64_t account) = 0;

    virtual std::vector<StoreEntry> playerStore(std::int64_t account) = 0;
    virtual std::vector<StoreEntry> gameStore() = 0;
    // All writes in one transaction: all land or none.
    virtual void apply(const std::vector<StoreWrite>& writes, const std::vector<ScoreWrite>& scores) = 0;

    virtual void createHighscoreList(int list) = 0;
    virtual std::vector<int> highscoreLists() = 0;
    virtual std::optional<double> score(int list, std::int64_t account) = 0;

    // Resume tokens, stored by their hash; revoking drops every token of the account.
    // Adding one deletes the expired ones and keeps the account's newest `keep`.
    virtual void addToken(std::int64_t account, const std::string& tokenHash, double expiresUnix, double nowUnix,
                          int keep) = 0;
    virtual std::int64_t tokenCount() = 0;   // all accounts, expired ones included
    virtual std::optional<std::int64_t> tokenAccount(const std::string& tokenHash, double nowUnix) = 0;
    virtual void revokeTokens(std::int64_t account) = 0;

    virtual void ban(std::int64_t account, const std::string& reason, double untilUnix) = 0;
    virtual void unban(std::int64_t account) = 0;
    virtual std::optional<Ban> activeBan(std::int64_t account, double nowUnix) = 0;
    // Every ban also gets a number in sequence, so a running server sees the ones that
    // another process (the operator command) wrote.
    virtual std::int64_t lastBanEvent() = 0;
    virtual std::vector<BanEvent> banEventsAfter(std::int64_t seq) = 0;   // oldest first, a bounded batch
};

std::unique_ptr<Storage> openSqlite(const std::string& path);

}  // namespace gd::server
