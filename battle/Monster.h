#pragma once
// The shared monster class: its creation runs Enemy's and then sets the record from its
// kind's row of the monster table; its update runs Enemy's once or twice a frame, and
// its custom events pick lines and attacks by the row's selectors. Monsters that need
// code of their own derive from it (battle/monsters/).
#include <string>
#include <vector>

#include "battle/Enemy.h"
#include "battle/monster_table.h"

namespace gloam {

class Monster : public Enemy {
public:
    static void describe(gd::KindBuilder<Monster>& b);
    int passes = 1;
    void onCreate() override;
    void onStep() override;
    void onUser(int n) override;

    const MonsterRecord* record() const { return monster_record(*this); }
    // A line of the row's pool `name` drawn at random ("" when the pool is empty).
    std::string pool_line(const std::string& name);
    const std::vector<std::string>& pool(const std::string& name) const;
    // Opens this monster's speech bubble with one or more pages.
    void say(const std::vector<std::string>& pages);
    void write_main_text(const std::string& line);
    // How many monsters of this kind are in the battle.
    int kin_count() const;
};

// The registrar of a class derived from Monster: each row of it becomes a kind of T.
template <class T>
MonsterRegistrar monster_class() {
    return [](gd::Game& g, std::shared_ptr<const MonsterRecord> row) {
        auto b = g.addKindFrom<T, MonsterRecord>(row->kind, "Enemy", -1, row);
        T::describe(b);
    };
}

}  // namespace gloam
