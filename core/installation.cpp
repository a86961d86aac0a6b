/*
 * Reads the operator's settings into one Installation per game. The first call to installation()
 * parses the required file, then the optional one into the same object, so a later value replaces
 * an earlier one and keys the second file omits keep theirs. Parsing is strict: a line it does not
 * understand throws instead of being skipped.
 */
#include "core/installation.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/engine/game.h"

namespace gloam {
namespace {

// This also strips the '\r' of a CRLF line, which stays in the text because loadFile() reads in
// binary mode. isspace needs the unsigned char cast, as a negative char is undefined there.
std::string trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace((unsigned char)s[b])) ++b;
    while (e > b && std::isspace((unsigned char)s[e - 1])) --e;
    return std::string(s.substr(b, e - b));
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return (char)std::tolower(c); });
    return s;
}

[[noreturn]] void fail(const std::string& file, int line, const std::string& what) {
    throw std::runtime_error(file + ":" + std::to_string(line) + ": " + what);
}

// The first item is the role and the rest are flags: "none, noTeleport" gives an empty role with
// noTeleport set. Case matters here, and an empty value gives no role and no flags.
RoleUser parseRole(const std::string& value, const std::string& file, int line) {
    RoleUser r;
    std::stringstream in(value);
    std::string item;
    bool first = true;
    while (std::getline(in, item, ',')) {
        item = trim(item);
        if (first) {
            first = false;
            if (item == "VIP" || item == "Co-Owner" || item == "Owner") r.role = item;
            else if (item != "none" && !item.empty()) fail(file, line, "unknown role \"" + item + "\"");
        } else if (item == "skinCommand") {
            r.skinCommand = true;
        } else if (item == "noTeleport") {
            r.noTeleport = true;
        } else {
            fail(file, line, "unknown role flag \"" + item + "\"");
        }
    }
    return r;
}

void loadFile(const std::filesystem::path& path, Installation& into, bool required) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (required) throw std::runtime_error(path.string() + ": cannot be read");
        return;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    parse_installation(ss.str(), path.string(), into);
}

}  // namespace

void parse_installation(std::string_view text, const std::string& file, Installation& into) {
    std::string section;
    int lineNo = 0;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        std::string_view raw = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        // Moving past text.size() ends the loop after a last line that has no newline.
        pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
        ++lineNo;
        std::string line = trim(raw);
        // Only whole-line comments are skipped; a ';' or '#' after a value stays part of it.
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line.front() == '[') {
            if (line.back() != ']') fail(file, lineNo, "malformed section");
            section = trim(std::string_view(line).substr(1, line.size() - 2));
            if (section != "service" && section != "presence" && section != "roles")
                fail(file, lineNo, "unknown section [" + section + "]");
            continue;
        }
        // The first '=' splits the line, so a value may contain more of them.
        size_t eq = line.find('=');
        if (eq == std::string::npos) fail(file, lineNo, "expected key = value");
        std::string key = trim(std::string_view(line).substr(0, eq));
        std::string value = trim(std::string_view(line).substr(eq + 1));
        if (key.empty()) fail(file, lineNo, "empty key");
        // A role line replaces the user's whole entry, so flags from an earlier file are not
        // merged in. Names are stored in lower case to match the lookup in roleOf().
        if (section == "service" && key == "game_secret") into.gameSecret = value;
        else if (section == "service" && key == "register_page") into.registerPage = value;
        else if (section == "service" && key == "download_page") into.downloadPage = value;
        else if (section == "presence" && key == "application_id") into.presenceAppId = value;
        else if (section == "roles") into.roleUsers[lower(key)] = parseRole(value, file, lineNo);
        else fail(file, lineNo, "unknown key \"" + key + "\"" + (section.empty() ? "" : " in [" + section + "]"));
    }
}

const RoleUser* Installation::roleOf(std::string_view name) const {
    auto it = roleUsers.find(lower(std::string(name)));
    return it == roleUsers.end() ? nullptr : &it->second;
}

const Installation& installation(gd::Game& game) {
    struct Slot {
        bool loaded = false;
        Installation value;
    };
    Slot& slot = game.ext<Slot>();
    if (!slot.loaded) {
        slot.loaded = true;
        loadFile(std::filesystem::path(game.assets().dataDir()) / "installation.ini", slot.value, true);
        // The second file is looked for only when a config directory is set, and it may be absent.
        if (!game.config().configDir.empty())
            loadFile(std::filesystem::path(game.config().configDir) / "installation.ini", slot.value, false);
    }
    return slot.value;
}

}  // namespace gloam
