/*
 * Account, ban and store changes for the operator, made directly on the Storage passed in.
 * Functions that change something return an empty string on success and otherwise the reason as
 * text, checking their input before they write. The two that report return the text to print.
 * Accounts are looked up by name and then changed by id.
 */
#include "operator.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <cstdlib>

namespace gd::server::ops {
namespace {

double nowUnix() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// A value typed on the command line: a number when it reads wholly as one.
Val parseValue(const std::string& text) {
    if (!text.empty()) {
        char* end = nullptr;
        double d = std::strtod(text.c_str(), &end);
        if (end && *end == '\0') return d;
    }
    return text;
}

}  // namespace

std::string createHighscoreLists(Storage& db) {
    for (int list : kHighscoreLists) db.createHighscoreList(list);
    return {};
}

std::string init(Storage& db) { return createHighscoreLists(db); }

// The cheap checks come first and the password is hashed only once they have passed. An e-mail
// address is optional, so it is checked for form and for being taken only when given.
std::string createUser(Storage& db, const std::string& name, const std::string& password, const std::string& email,
                       const HashCost& cost) {
    if (!validUserName(name)) return "invalid user name (4 to 30 letters, digits, '_', '-', '.')";
    if (password.size() < 6) return "the password needs at least 6 characters";
    if (!email.empty() && !validEmail(email)) return "invalid e-mail address";
    if (db.accountByName(name)) return "the user name is taken";
    if (!email.empty() && db.emailTaken(email)) return "the e-mail address is taken";
    // The lookup and this insert are separate steps, so the name can be taken in between. A failed
    // insert is therefore answered as a taken name.
    if (!db.createAccount(name, email, hashPassword(password, cost), "operator")) return "the user name is taken";
    return {};
}

// The mask replaces the old one as a whole, and 0 leaves the user without admin rights.
std::string setAdmin(Storage& db, const std::string& name, std::int64_t mask) {
    auto acct = db.accountByName(name);
    if (!acct) return "no such user";
    db.setAdmin(acct->id, mask);
    return {};
}

std::string setStaff(Storage& db, const std::string& name, bool staff, const std::string& section,
                     const std::string& key) {
    auto acct = db.accountByName(name);
    if (!acct) return "no such user";
    // Taking staff away writes 0 rather than removing the entry. showUser() finds the flag only
    // when given the same section and key.
    db.apply({StoreWrite{acct->id, section, key, Val{staff ? 1.0 : 0.0}}}, {});
    return {};
}

std::string resetPassword(Storage& db, const std::string& name, const std::string& password, const HashCost& cost) {
    auto acct = db.accountByName(name);
    if (!acct) return "no such user";
    if (password.size() < 6) return "the password needs at least 6 characters";
    db.setPasswordHash(acct->id, hashPassword(password, cost));
    // Revoked after the new hash is stored: the other way round, a login with the old password
    // between the two steps could leave a fresh token behind.
    db.revokeTokens(acct->id);
    return {};
}

std::string deleteUser(Storage& db, const std::string& name) {
    auto acct = db.accountByName(name);
    if (!acct) return "no such user";
    db.deleteAccount(acct->id);
    return {};
}

namespace {
// Infinity gives "far in the future", while zero, negative values and NaN give "never", as NaN
// fails the comparison with 0. 86400 gives "1970-01-02 00:00 UTC".
std::string when(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0) return seconds > 0 ? "far in the future" : "never";
    // Tested before the cast, because converting a double outside the range of time_t is
    // undefined.
    if (seconds > 253402300799.0) return "far in the future";   // past the year 9999
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M UTC", &tm);
    return buf;
}
}  // namespace

std::string listUsers(Storage& db) {
    std::string out;
    for (const auto& a : db.accounts()) {
        out += a.name + "  admin " + std::to_string(a.admin) + "  logins " + std::to_string(a.logins) + "  last login " +
               when(a.lastLoginUnix);
        if (db.activeBan(a.id, nowUnix())) out += "  banned";
        out += "\n";
    }
    return out.empty() ? "no accounts\n" : out;
}

// Here an empty result means that there is no such user, the reverse of its meaning in the
// functions that change something.
std::string showUser(Storage& db, const std::string& name, const std::string& staffSection,
                     const std::string& staffKey) {
    auto a = db.accountByName(name);
    if (!a) return {};
    std::string out = "name: " + a->name + "\n";
    out += "e-mail: " + (a->email.empty() ? std::string("none") : a->email) + "\n";
    out += "admin rights: " + std::to_string(a->admin) + (a->admin ? " (administrator)" : " (none)") + "\n";
    // A player without the entry is not staff, and a stored 0 counts the same.
    bool staff = false;
    for (const auto& e : db.playerStore(a->id))
        if (e.section == staffSection && e.key == staffKey) staff = service::valNumber(e.value) != 0;
    out += std::string("staff: ") + (staff ? "yes" : "no") + "\n";
    if (auto b = db.activeBan(a->id, nowUnix()))
        out += "ban: until " + when(b->untilUnix) + ", reason \"" + b->reason + "\"\n";
    else
        out += "ban: none\n";
    out += "created: " + when(a->createdUnix) + "\n";
    out += "last login: " + when(a->lastLoginUnix) + " (" + std::to_string(a->logins) + " logins)\n";
    return out;
}

std::string ban(Storage& db, const std::string& name, double days, const std::string& reason) {
    auto acct = db.accountByName(name);
    if (!acct) return "no such user";
    // Out-of-range days are refused, while the ban message in moderation.cpp clamps them. NaN and
    // infinity fail the first test.
    if (!std::isfinite(days) || !(days > 0) || days > kMaxBanDays)
        return "the ban needs a number of days above 0 and at most " + std::to_string(static_cast<int>(kMaxBanDays));
    // The ban is stored as an end time, so 1.5 days is now plus 129600 seconds. A running server
    // learns of it when pollBans() reads the ban events.
    db.ban(acct->id, reason, nowUnix() + days * 86400.0);
    db.revokeTokens(acct->id);
    return {};
}

std::string unban(Storage& db, const std::string& name) {
    auto acct = db.accountByName(name);
    if (!acct) return "no such user";
    db.unban(acct->id);
    return {};
}

std::string setGameStore(Storage& db, const std::string& section, const std::string& key, const std::string& value) {
    if (section.empty() || key.empty()) return "section and key must not be empty";
    // Account 0 stands where setStaff() puts a player's id, so the value belongs to no single
    // player.
    db.apply({StoreWrite{0, section, key, parseValue(value)}}, {});
    return {};
}

}  // namespace gd::server::ops
