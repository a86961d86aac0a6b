/*
 * Stores scripts by number, with a name index that leads to the number, so a call by name resolves
 * to a call by number. Globals and paths are kept by name beside them. Reading through global()
 * creates a missing entry, while globalOr(), hasGlobal() and path() leave the stores unchanged.
 */
#include "scripts.h"

#include "game.h"

namespace gd {

// ---- scripts, globals, paths -----------------------------------------------------------------------

void Scripts::add(const std::string& name, Script fn, int number) {
    if (number < 0) number = game_.assets().scripts.number(name);
    // A name the assets do not list gets the first number from 5000 up that neither the table nor
    // the assets use.
    if (number < 0) {
        while (table_.count(nextScriptNumber_) || game_.assets().scripts.byNumber(nextScriptNumber_)) ++nextScriptNumber_;
        number = nextScriptNumber_++;
    }
    table_[number] = {name, std::move(fn)};
    scriptByName_[name] = number;
}

bool Scripts::has(int number) const { return table_.count(number) != 0; }

int Scripts::number(std::string_view name) const {
    auto it = scriptByName_.find(std::string(name));
    if (it != scriptByName_.end()) return it->second;
    return game_.assets().scripts.number(name);
}

Value Scripts::call(int number, const std::vector<Value>& args, Instance* self) {
    auto it = table_.find(number);
    if (it == table_.end()) {
        game_.debug("call of unknown script " + std::to_string(number));
        return Value(0);
    }
    Script fn = it->second.second;  // the script may replace itself while running
    return fn(game_, self, args);
}

Value Scripts::call(std::string_view name, const std::vector<Value>& args, Instance* self) {
    int n = number(name);
    // The assets can give a number for a script that has no function registered, so both checks
    // are needed.
    if (n < 0 || !has(n)) {
        game_.debug("call of unknown script " + std::string(name));
        return Value(0);
    }
    return call(n, args, self);
}

Value& Scripts::global(std::string_view name) {
    auto it = globals_.find(name);
    // The map never moves its entries, so the returned reference survives later insertions, but
    // not clearGlobals().
    if (it == globals_.end()) it = globals_.emplace(std::string(name), Value(0)).first;
    return it->second;
}

Value Scripts::globalOr(std::string_view name, const Value& dflt) const {
    auto it = globals_.find(name);
    return it == globals_.end() ? dflt : it->second;
}

bool Scripts::hasGlobal(std::string_view name) const { return globals_.find(name) != globals_.end(); }

const PathDef* Scripts::path(const std::string& name) const {
    auto it = paths_.find(name);
    return it == paths_.end() ? nullptr : &it->second;
}

}  // namespace gd
