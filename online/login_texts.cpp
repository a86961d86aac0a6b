/*
 * Reads two tables of texts keyed by result code from one JSON file and answers lookups in them. A
 * load is all or nothing: both tables are read and checked in a local copy, which replaces the one
 * kept with the game once it has passed. The lookups fetch their table through texts(), which
 * loads on first use, so they need no earlier call. A code outside the table still gets a text,
 * with its number in it.
 */
#include "online/login_texts.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <stdexcept>

namespace gloam {

namespace {

struct LoginTexts {
    bool loaded = false;
    std::map<int, std::string> login, reg;
};

// Codes the login table must hold: every one the service sends that the flow shows.
constexpr int kLoginCodes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13, 15};
constexpr int kRegisterCodes = 10;  // 1..10

std::map<int, std::string> readTable(const nlohmann::json& j, const char* name, const std::string& file) {
    std::map<int, std::string> out;
    if (!j.contains(name) || !j[name].is_object()) throw std::runtime_error(file + ": no \"" + std::string(name) + "\" table");
    for (const auto& [k, v] : j[name].items()) {
        if (!v.is_string()) throw std::runtime_error(file + ": " + name + " " + k + " is not a text");
        size_t used = 0;
        int code = 0;
        try {
            code = std::stoi(k, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        // stoi stops at the first character that is no digit, so the key must have been used up:
        // "12x" gives 2 against a size of 3 and is refused.
        if (used != k.size()) throw std::runtime_error(file + ": " + name + " key " + k + " is not a code");
        out[code] = v.get<std::string>();
    }
    return out;
}

LoginTexts& texts(gd::Game& game) {
    LoginTexts& t = game.ext<LoginTexts>();
    // The load moves its result into this same object, so t shows the filled tables afterwards.
    if (!t.loaded) load_login_texts(game);
    return t;
}

std::string unknown(int code) { return "Unknown errorcode " + std::to_string(code); }

}  // namespace

void load_login_texts(gd::Game& game) {
    const std::string file = game.assets().dataDir() + "/login_texts.json";
    std::ifstream in(file);
    if (!in) throw std::runtime_error(file + ": missing");
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(in);
    } catch (const std::exception& e) {
        throw std::runtime_error(file + ": " + e.what());
    }
    LoginTexts t;
    t.login = readTable(j, "login", file);
    t.reg = readTable(j, "register", file);
    for (int c : kLoginCodes)
        if (!t.login.count(c)) throw std::runtime_error(file + ": login code " + std::to_string(c) + " missing");
    // With the 13 required codes known to be present, a differing size can come only from extra
    // ones.
    if (t.login.size() != std::size(kLoginCodes)) throw std::runtime_error(file + ": login table has extra codes");
    for (int c = 1; c <= kRegisterCodes; ++c)
        if (!t.reg.count(c)) throw std::runtime_error(file + ": register code " + std::to_string(c) + " missing");
    if (t.reg.size() != kRegisterCodes) throw std::runtime_error(file + ": register table has extra codes");
    t.loaded = true;
    game.ext<LoginTexts>() = std::move(t);
}

std::string zov_login_error_tostring(gd::Game& game, int code) {
    const auto& m = texts(game).login;
    auto it = m.find(code);
    return it == m.end() ? unknown(code) : it->second;
}

std::string zov_register_error_tostring(gd::Game& game, int code) {
    const auto& m = texts(game).reg;
    auto it = m.find(code);
    return it == m.end() ? unknown(code) : it->second;
}

}  // namespace gloam
