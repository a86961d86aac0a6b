/*
 * Decides which store a --database setting names and opens it. openStorage sends whatever is not a
 * PostgreSQL URL to SQLite; a URL is cut into a PgTarget by parsePostgresUrl, which rejects any
 * part it cannot represent. connectionString turns a target into libpq keywords, while describe
 * builds the form for messages, without the password.
 */
#include "storage_url.h"

#include <cctype>
#include <fstream>
#include <stdexcept>

namespace gd::server {
namespace {

// rfind limited to position 0 can match only at the start, so the rest of the string is not
// searched.
bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

[[noreturn]] void bad(const std::string& why) {
    throw std::runtime_error("--database: " + why + " (expected postgresql://USER@HOST:PORT/DB)");
}

bool plainName(const std::string& s) {
    if (s.empty()) return false;
    // unsigned char, because isalnum is undefined for the negative values a plain char can hold.
    for (unsigned char c : s)
        if (!std::isalnum(c) && c != '_' && c != '-' && c != '.') return false;
    return true;
}

// A libpq keyword value, quoted so no character of it can start another keyword.
std::string value(const std::string& v) {
    std::string out = "'";
    for (char c : v) {
        // Inside libpq's quotes a backslash escapes these two characters: a'b becomes 'a\'b'.
        if (c == '\'' || c == '\\') out += '\\';
        out += c;
    }
    return out + "'";
}

}  // namespace

bool isPostgresUrl(const std::string& setting) {
    return startsWith(setting, "postgresql://") || startsWith(setting, "postgres://");
}

PgTarget parsePostgresUrl(const std::string& url) {
    if (!isPostgresUrl(url)) bad("not a postgresql:// URL");
    std::string rest = url.substr(url.find("://") + 3);
    if (rest.find_first_of("?#") != std::string::npos) bad("options after the database name are not read");
    auto slash = rest.find('/');
    if (slash == std::string::npos) bad("the database name is missing");
    PgTarget t;
    // From gd@db1:6000/game this takes game, and the steps below take user gd, port 6000 and host
    // db1. A second slash stays in the database name and fails plainName.
    t.database = rest.substr(slash + 1);
    std::string authority = rest.substr(0, slash);
    // Split at the last @, so an earlier one stays in the user name and is refused there.
    if (auto at = authority.rfind('@'); at != std::string::npos) {
        t.user = authority.substr(0, at);
        authority.erase(0, at + 1);
        // Said without repeating it: the setting may sit in a shell history or a process list.
        if (t.user.find(':') != std::string::npos)
            bad("a password is never read from the URL; use --database-password-file");
        if (!plainName(t.user)) bad("the user name is not a plain name");
    }
    if (auto colon = authority.rfind(':'); colon != std::string::npos) {
        std::string port = authority.substr(colon + 1);
        authority.erase(colon);
        // Five digits at most keep stoi from overflowing; 99999 gets through here and fails the
        // range check. Without a colon the default port stays.
        if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos)
            bad("the port is not a number");
        t.port = std::stoi(port);
        if (t.port < 1 || t.port > 65535) bad("the port is out of range");
    }
    t.host = authority;
    if (!plainName(t.host)) bad("the host is missing or not a plain host name");
    if (!plainName(t.database)) bad("the database name is not a plain name");
    return t;
}

std::string connectionString(const PgTarget& t, const std::string& password) {
    std::string s = "host=" + value(t.host) + " port=" + std::to_string(t.port) + " dbname=" + value(t.database) +
                    " connect_timeout=5";
    if (!t.user.empty()) s += " user=" + value(t.user);
    if (!password.empty()) s += " password=" + value(password);
    return s;
}

std::string describe(const PgTarget& t) {
    return "postgresql://" + (t.user.empty() ? "" : t.user + "@") + t.host + ":" + std::to_string(t.port) + "/" +
           t.database;
}

std::string readPasswordFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("--database-password-file: cannot read " + path);
    std::string line;
    std::getline(in, line);
    // getline removes only the newline, so a file with CRLF line ends leaves a carriage return
    // that would become part of the password.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

std::unique_ptr<Storage> openStorage(const std::string& setting, const std::string& passwordFile) {
    if (!isPostgresUrl(setting)) {
        // Refused, not ignored, so a mistyped setting does not quietly open an SQLite file.
        if (!passwordFile.empty()) throw std::runtime_error("--database-password-file is only for a postgresql:// database");
        return openSqlite(setting);
    }
    // Parsed before the build check, so a malformed URL is reported as such in any build.
    PgTarget target = parsePostgresUrl(setting);
    if (!havePostgres())
        throw std::runtime_error("--database: this server was built without PostgreSQL (libpqxx-dev); "
                                 "give an SQLite file");
    return openPostgres(target, passwordFile.empty() ? std::string() : readPasswordFile(passwordFile));
}

}  // namespace gd::server
