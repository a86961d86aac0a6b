/*
 * Keeps value lists in a per-game store and hands out integer ids, which globals can hold in place
 * of the lists.
 */
#include "core/game_lists.h"

#include <map>

namespace gloam {

namespace {
struct Lists {
    std::map<int, std::vector<gd::Value>> lists;
    // Ids count up from 1 and are not reused after a free.
    int next = 1;
};
}  // namespace

int list_create(gd::Game& game) {
    Lists& l = game.ext<Lists>();
    int id = l.next++;
    l.lists[id];
    return id;
}

bool list_free(gd::Game& game, int id) { return game.ext<Lists>().lists.erase(id) > 0; }

std::vector<gd::Value>* list_get(gd::Game& game, int id) {
    Lists& l = game.ext<Lists>();
    auto it = l.lists.find(id);
    // Map nodes stay put, so the pointer holds until this list is freed.
    return it == l.lists.end() ? nullptr : &it->second;
}

std::vector<gd::Value>* list_of(gd::Game& game, std::string_view globalName) {
    if (!game.hasGlobal(globalName)) return nullptr;
    const gd::Value& v = game.global(globalName);
    return v.isNumber() ? list_get(game, v.i()) : nullptr;
}

int list_count(gd::Game& game) { return static_cast<int>(game.ext<Lists>().lists.size()); }

}  // namespace gloam
