#pragma once
// Scripts by number (numbers travel between clients), the game's global values and
// named paths. Game forwards its own calls here.
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "value.h"

namespace gd {

class Game;
class Instance;

using Script = std::function<Value(Game&, Instance* self, const std::vector<Value>& args)>;

struct PathDef {
    std::vector<std::pair<double, double>> points;
    bool closed = false;
};

class Scripts {
public:
    explicit Scripts(Game& game) : game_(game) {}
    void add(const std::string& name, Script fn, int number = -1);  // number from data/scripts.json
    bool has(int number) const;
    int number(std::string_view name) const;
    // An unknown script is noted in the debug log and gives 0.
    Value call(int number, const std::vector<Value>& args = {}, Instance* self = nullptr);
    Value call(std::string_view name, const std::vector<Value>& args = {}, Instance* self = nullptr);

    Value& global(std::string_view name);  // 0 when new
    Value globalOr(std::string_view name, const Value& dflt) const;
    bool hasGlobal(std::string_view name) const;
    const std::map<std::string, Value, std::less<>>& globals() const { return globals_; }
    void clearGlobals() { globals_.clear(); }

    void addPath(const std::string& name, PathDef p) { paths_[name] = std::move(p); }
    const PathDef* path(const std::string& name) const;

private:
    Game& game_;
    std::unordered_map<int, std::pair<std::string, Script>> table_;
    std::unordered_map<std::string, int> scriptByName_;
    int nextScriptNumber_ = 5000;
    std::map<std::string, Value, std::less<>> globals_;
    std::unordered_map<std::string, PathDef> paths_;
};

}  // namespace gd
