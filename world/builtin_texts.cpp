/*
 * Reads the texts into one map under joined "kind/field" keys and answers lookups from it.
 * load_builtin_texts has to run before the first lookup, because a lookup loads nothing itself and
 * throws on a missing key. builtin_text goes through builtin_pages and so follows the same rule.
 */
#include "world/builtin_texts.h"

#include <map>
#include <stdexcept>

#include "platform/engine/data_file.h"
#include "platform/engine/game.h"

namespace gloam {

namespace {

struct BuiltinTexts {
    std::map<std::string, std::vector<std::string>, std::less<>> pages;  // "kind/field"
};

std::string key_of(std::string_view kind, std::string_view field) {
    return std::string(kind) + "/" + std::string(field);
}

}  // namespace

void load_builtin_texts(gd::Game& game) {
    BuiltinTexts& t = game.ext<BuiltinTexts>();
    // Without this a second load would meet its own keys as duplicates. References returned
    // earlier end here.
    t.pages.clear();
    gd::DataFile f(game.assets().dataDir(), "world/builtin_texts.json");
    f.expectRows(f.rows(), kBuiltinTextRows);
    f.eachRow(f.rows(), [&](const nlohmann::json& r, std::size_t) {
        std::vector<std::string> pages = r.at("pages").get<std::vector<std::string>>();
        // This check is what lets builtin_text take the front page without testing for an empty
        // list.
        if (pages.empty()) throw std::runtime_error("a text has at least one page");
        if (!t.pages.emplace(key_of(r.at("kind").get<std::string>(), r.at("field").get<std::string>()), pages).second)
            throw std::runtime_error("a kind's field is given twice");
    });
}

const std::vector<std::string>& builtin_pages(gd::Game& game, std::string_view kind, std::string_view field) {
    const BuiltinTexts& t = game.ext<BuiltinTexts>();
    auto it = t.pages.find(key_of(kind, field));
    if (it == t.pages.end()) throw std::logic_error("no built-in text " + key_of(kind, field));
    return it->second;
}

const std::string& builtin_text(gd::Game& game, std::string_view kind, std::string_view field) {
    return builtin_pages(game, kind, field).front();
}

}  // namespace gloam
