/*
 * Turns the rows of the monster data into registered kinds. Classes are first put by name into a
 * map kept on the game, then register_monster_table reads each row into a MonsterRecord, checks it
 * and hands it to the registrar of the class it names. Bad data throws while the table is loading,
 * so a wrong selector or pattern number does not wait for a battle to show itself. Classes and
 * sprites have to be known before the table is read, because rows refer to both by name.
 */
#include "battle/monster_table.h"

#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>

#include "battle/Monster.h"
#include "platform/engine/data_file.h"

namespace gloam {

namespace {

// Every monster kind the game has: Meb, Smeet, Lacrimoe, Dopple, Plimp, Sagarcella and the
// nine built on the template.
constexpr size_t kMonsterRows = 15;

// Kept through game.ext, which is how add_monster_class and register_monster_table come to share
// one map.
struct MonsterClasses {
    std::map<std::string, MonsterRegistrar> byName;
};

std::vector<std::string> strings(const nlohmann::json& j) {
    std::vector<std::string> out;
    for (const auto& s : j) out.push_back(s.get<std::string>());
    return out;
}

// Booleans become 1 or 0 and numbers become doubles. A null, list or object is none of these, and
// get<double> throws on it.
gd::Value value_of(const nlohmann::json& v) {
    if (v.is_string()) return gd::Value(v.get<std::string>());
    if (v.is_boolean()) return gd::Value(v.get<bool>() ? 1 : 0);
    return gd::Value(v.get<double>());
}

// A number is taken as it stands, and only a name is looked up and checked.
int sprite_of(gd::Game& game, const nlohmann::json& v) {
    if (v.is_number()) return v.get<int>();
    const int n = game.spriteNumber(v.get<std::string>());
    if (n < 0) throw std::runtime_error("unknown sprite " + v.get<std::string>());
    return n;
}

// The complete set of keys a row may use. A new field has to be added here as well as in
// read_record, or each row using it is refused.
const std::set<std::string> kKeys = {
    "kind", "class", "name", "maxHP", "atk", "def", "fleeable", "hpFromPlayer", "rowY", "hpDisplayOffset",
    "speechX", "speechY", "scale", "lifetime", "wiggle", "text_speed", "sprite", "animation", "deadSprite",
    "spareSprite", "passes", "setsLastName", "drop", "dropItem", "moves", "acts", "opener", "flavor",
    "response", "pools", "fields", "choose", "flavour", "openerRule", "afterAct"};

MonsterRecord read_record(gd::Game& game, const nlohmann::json& j) {
    // Checked first because the optional keys below fall back silently: a misspelt "rowY" would
    // otherwise just leave the monster at 70.
    for (const auto& [k, v] : j.items())
        if (!kKeys.count(k)) throw std::runtime_error("unknown field " + k);
    MonsterRecord r;
    r.kind = j.at("kind").get<std::string>();
    // Passing the member's own value as the fallback keeps the default in MonsterRecord alone.
    // Keys read with at() are required, and a missing one throws.
    r.cls = j.value("class", r.cls);
    r.name = j.at("name").get<std::string>();
    r.maxHP = j.at("maxHP").get<double>();
    r.atk = j.at("atk").get<double>();
    r.def = j.at("def").get<double>();
    r.fleeable = j.at("fleeable").get<int>();
    r.hpFromPlayer = j.value("hpFromPlayer", false);
    r.rowY = j.value("rowY", r.rowY);
    r.hpDisplayOffset = j.value("hpDisplayOffset", r.hpDisplayOffset);
    r.speechX = j.value("speechX", r.speechX);
    r.speechY = j.value("speechY", r.speechY);
    r.scale = j.value("scale", r.scale);
    r.lifetime = j.value("lifetime", r.lifetime);
    r.wiggle = j.value("wiggle", r.wiggle);
    r.text_speed = j.value("text_speed", r.text_speed);
    if (j.contains("sprite")) r.sprite = sprite_of(game, j.at("sprite"));
    r.animation = j.value("animation", r.animation);
    r.deadSprite = sprite_of(game, j.at("deadSprite"));
    r.spareSprite = sprite_of(game, j.at("spareSprite"));
    r.passes = j.value("passes", 1);
    r.setsLastName = j.value("setsLastName", false);
    r.drop = j.value("drop", 0);
    r.dropItem = j.value("dropItem", 0.0);
    // An attack row is a list of a pattern number and four numbers. Patterns run from 0 to 42, and
    // a row that is too short throws in at().
    for (const auto& m : j.at("moves")) {
        const int pattern = m.at(0).get<int>();
        if (pattern < 0 || pattern > 42) throw std::runtime_error("no pattern " + std::to_string(pattern));
        r.moves.push_back(AttackEntry{pattern, m.at(1).get<double>(), m.at(2).get<double>(), m.at(3).get<double>(),
                                      m.at(4).get<double>()});
    }
    for (const auto& a : j.at("acts"))
        r.acts.push_back(ActEntry{a.at(0).get<std::string>(), a.at(1).get<std::string>(), a.at(2).get<int>()});
    // Later code can rely on there being at least one attack and on act 0 being Check.
    if (r.moves.empty() || r.acts.empty() || r.acts[0].label != "Check")
        throw std::runtime_error("a monster needs an attack row and the Check act first");
    r.opener = strings(j.at("opener"));
    r.flavor = strings(j.at("flavor"));
    r.response = strings(j.at("response"));
    if (j.contains("pools"))
        for (const auto& [k, v] : j.at("pools").items()) r.pools[k] = strings(v);
    // nlohmann::json keeps object keys sorted, so the fields arrive in alphabetical order and not
    // in the order written in the data.
    if (j.contains("fields"))
        for (const auto& [k, v] : j.at("fields").items()) r.fields.emplace_back(k, value_of(v));
    r.choose = j.value("choose", r.choose);
    r.flavour = j.value("flavour", r.flavour);
    r.openerRule = j.value("openerRule", r.openerRule);
    r.afterAct = j.value("afterAct", r.afterAct);
    if (r.choose != "random" && r.choose != "after_act" && r.choose != "code")
        throw std::runtime_error("unknown attack selector " + r.choose);
    if (r.flavour != "random" && r.flavour != "sparable" && r.flavour != "code")
        throw std::runtime_error("unknown flavour selector " + r.flavour);
    if (r.openerRule != "place" && r.openerRule != "first")
        throw std::runtime_error("unknown opener rule " + r.openerRule);
    return r;
}

}  // namespace

// Adding a name a second time replaces the earlier registrar. It has to happen before
// register_monster_table, which looks the names up as it reads.
void add_monster_class(gd::Game& game, const std::string& cls, MonsterRegistrar registrar) {
    game.ext<MonsterClasses>().byName[cls] = std::move(registrar);
}

void register_monster_table(gd::Game& game) {
    auto& classes = game.ext<MonsterClasses>().byName;
    // Fills in the shared class only if nobody has added one under that name.
    if (!classes.count("Monster")) classes["Monster"] = monster_class<Monster>();
    gd::DataFile f(game.assets().dataDir(), "monsters.json");
    f.expectRows(f.rows(), kMonsterRows);
    f.eachRow(f.rows(), [&](const nlohmann::json& j, size_t) {
        // The record is shared and const, so the registrar can keep it alive after this loop
        // without copying it.
        auto row = std::make_shared<const MonsterRecord>(read_record(game, j));
        auto it = classes.find(row->cls);
        if (it == classes.end()) throw std::runtime_error("unknown monster class " + row->cls);
        it->second(game, row);
    });
}

const MonsterRecord* monster_record(const gd::Instance& monster) { return monster.kind().rowAs<MonsterRecord>(); }

}  // namespace gloam
