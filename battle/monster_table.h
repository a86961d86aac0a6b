#pragma once
// The monster table (data/monsters.json): one row per monster kind, its record, texts and
// the selectors it picks its attack, flavour, speech and opener lines by. Each row
// registers one kind by its object number, of the class the row names ("Monster", the
// shared class, unless a monster needs code of its own), and the kind carries its row.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "battle/Enemy.h"

namespace gloam {

struct MonsterRecord {
    std::string kind;                // the kind's name, its number from data/objects.json
    std::string cls = "Monster";     // the class that behaves for it
    std::string name;
    double maxHP = 0, atk = 1, def = 1;
    int fleeable = 0;
    bool hpFromPlayer = false;       // maxHP and hp are the player's own at the start
    double rowY = 70;                // y = room height / 4 + rowY
    double hpDisplayOffset = 140;
    double speechX = 80, speechY = -80;
    double scale = 2;
    int lifetime = 60, wiggle = 1, text_speed = 2;
    int sprite = -1;                 // battle sprite; -1 the kind draws itself
    double animation = 0.5;
    int deadSprite = 359, spareSprite = 359;
    int passes = 1;                  // Enemy updates per frame
    bool setsLastName = false;
    int drop = 0;
    double dropItem = 0;
    std::vector<AttackEntry> moves;
    std::vector<ActEntry> acts;      // row 0's text follows the name in capitals
    std::vector<std::string> opener, flavor, response;
    std::map<std::string, std::vector<std::string>> pools;  // further lines by name
    std::vector<std::pair<std::string, gd::Value>> fields;  // the kind's own starting fields
    // Selectors: attack "random" | "after_act" (row 1 after the act `afterAct`, else row 0);
    // flavour "random" | "sparable" (the "sparable" pool once sparable); opener "place" | "first".
    std::string choose = "random", flavour = "random", openerRule = "place";
    std::string afterAct;
};

// Registers one row's kind: a class's registrar.
using MonsterRegistrar = std::function<void(gd::Game&, std::shared_ptr<const MonsterRecord>)>;
// Names a class that rows may choose ("Monster" is there from the start).
void add_monster_class(gd::Game& game, const std::string& cls, MonsterRegistrar registrar);
// Reads data/monsters.json and registers a kind per row (all classes added first).
void register_monster_table(gd::Game& game);
// The row of a monster's kind, or nullptr.
const MonsterRecord* monster_record(const gd::Instance& monster);

}  // namespace gloam
