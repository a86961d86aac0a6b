#pragma once
// Operator commands of gloamdeep-server, working on the database file directly.
#include <cstdint>
#include <string>

#include "accounts.h"
#include "storage.h"

namespace gd::server::ops {

// The six highscore lists the game writes at save points.
inline constexpr int kHighscoreLists[] = {1860, 1861, 1900, 1901, 1902, 1903};

// The longest ban, in days (about a hundred years).
inline constexpr double kMaxBanDays = 36500;

// Each returns an empty string on success, else what went wrong.
std::string init(Storage& db);
std::string createUser(Storage& db, const std::string& name, const std::string& password, const std::string& email,
                       const HashCost& cost);
std::string setAdmin(Storage& db, const std::string& name, std::int64_t mask);
// The staff flag lives in the player store under the game's key (section, key).
std::string setStaff(Storage& db, const std::string& name, bool staff, const std::string& section,
                     const std::string& key);
std::string ban(Storage& db, const std::string& name, double days, const std::string& reason);
std::string unban(Storage& db, const std::string& name);
std::string setGameStore(Storage& db, const std::string& section, const std::string& key, const std::string& value);
std::string createHighscoreLists(Storage& db);
std::string resetPassword(Storage& db, const std::string& name, const std::string& password, const HashCost& cost);
std::string deleteUser(Storage& db, const std::string& name);

// Operator-readable texts, one account per line or block.
std::string listUsers(Storage& db);
std::string showUser(Storage& db, const std::string& name, const std::string& staffSection,
                     const std::string& staffKey);

}  // namespace gd::server::ops
