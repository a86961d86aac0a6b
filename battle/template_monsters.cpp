/*
 * Builds monsters from data rows instead of a class for each. At registration every row of
 * monsters.json becomes a MonsterRecord, stored under its kind name, and a kind of that name is
 * added on the shared TemplateMonster class. When a monster is created, onCreate finds the record
 * by its own kind name and copies it into the instance, and onStep then runs the Enemy update as
 * often as the record says.
 */
#include "battle/template_monsters.h"

#include <map>
#include <nlohmann/json.hpp>

#include "platform/engine/assets.h"

namespace gloam {

namespace {

struct MonsterRecord {
    std::string name;
    double maxHP = 1, atk = 1, def = 1;
    int fleeable = 1, passes = 1;
    // -1 means the row names no sprite, and onCreate then leaves the picture alone.
    int sprite = -1;
    double animation = 0.5;
    int deadSprite = 359, spareSprite = 359;
    bool setsLastName = false;
    std::vector<AttackEntry> moves;
    std::vector<ActEntry> acts;
    std::vector<std::string> opener, flavor, response;
};

// Kept in the game's extension storage, filled at registration and only read afterwards.
struct MonsterTable {
    std::map<std::string, MonsterRecord> byKind;
};

std::vector<std::string> strings(const nlohmann::json& j) {
    std::vector<std::string> out;
    for (const auto& s : j) out.push_back(s.get<std::string>());
    return out;
}

}  // namespace

void TemplateMonster::onCreate() {
    // Runs first so that the values from the record replace the ones Enemy sets.
    Enemy::onCreate();
    gd::Game& g = game();
    const auto& table = g.ext<MonsterTable>().byKind;
    auto it = table.find(kind().name);
    // A kind without a record keeps what Enemy::onCreate gave it.
    if (it == table.end()) return;
    const MonsterRecord& r = it->second;
    deadSprite = r.deadSprite;
    spareSprite = r.spareSprite;
    drop = 0;
    dropItem = 0;
    hpDisplayOffset = 140;
    speechX = 80;
    speechY = -80;
    name = r.name;
    def = r.def;
    atk = r.atk;
    maxHP = r.maxHP;
    hp = maxHP;
    sparable = 0;
    fleeable = r.fleeable;
    moves = r.moves;
    acts = r.acts;
    // The check text is built from the name: capitals, " - ", then the row's figures.
    if (!acts.empty()) {
        std::string upper = name;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // Changes the instance's own copy, so the record stays clean for the next monster of the
        // kind. The name "Abc" and the text " - 4 ATK" give "ABC - 4 ATK".
        acts[0].text = upper + acts[0].text;
    }
    opener = r.opener;
    flavor = r.flavor;
    response = r.response;
    if (r.sprite >= 0) {
        sprite_index = r.sprite;
        image_speed = r.animation;
    }
    passes = r.passes;
    if (r.setsLastName) g.global("lastName") = name;
}

void TemplateMonster::onStep() {
    // alive() is asked before each pass because an update can end the monster, and a second pass
    // must not run on it then.
    for (int k = 0; k < passes && alive(); ++k) enemy_update();
}

void register_template_monsters(gd::Game& game) {
    gd::DataFile f(game.assets().dataDir(), "monsters.json");
    auto& table = game.ext<MonsterTable>().byKind;
    // The count is fixed here as well, so adding a monster to the file means changing this number
    // too.
    f.expectRows(f.rows(), 9);
    f.eachRow(f.rows(), [&](const nlohmann::json& j, size_t) {
        MonsterRecord r;
        const std::string kind = j.at("kind").get<std::string>();
        r.name = j.at("name").get<std::string>();
        r.maxHP = j.at("maxHP").get<double>();
        r.atk = j.at("atk").get<double>();
        r.def = j.at("def").get<double>();
        r.fleeable = j.at("fleeable").get<int>();
        r.passes = j.at("passes").get<int>();
        // `animation`, `setsLastName` and `sprite` may be left out of a row; the keys read with
        // at() must be there, or loading throws.
        r.animation = j.value("animation", 0.5);
        r.setsLastName = j.value("setsLastName", false);
        if (j.contains("sprite")) {
            r.sprite = game.spriteNumber(j.at("sprite").get<std::string>());
            // A misspelt sprite name stops the loading instead of passing for the -1 of a row
            // without a sprite.
            if (r.sprite < 0) throw std::runtime_error("unknown sprite " + j.at("sprite").get<std::string>());
        }
        r.deadSprite = j.at("deadSprite").get<int>();
        r.spareSprite = j.at("spareSprite").get<int>();
        // A move is an array read by position, a whole number and then four numbers, so their
        // order in the file must match AttackEntry.
        for (const auto& m : j.at("moves"))
            r.moves.push_back(AttackEntry{m.at(0).get<int>(), m.at(1).get<double>(), m.at(2).get<double>(),
                                          m.at(3).get<double>(), m.at(4).get<double>()});
        for (const auto& a : j.at("acts"))
            r.acts.push_back(ActEntry{a.at(0).get<std::string>(), a.at(1).get<std::string>(), a.at(2).get<int>()});
        r.opener = strings(j.at("opener"));
        r.flavor = strings(j.at("flavor"));
        r.response = strings(j.at("response"));
        // If two rows share a kind name, the later record replaces the earlier one.
        table[kind] = std::move(r);
        game.addKind<TemplateMonster>(kind, "Enemy");
    });
}

}  // namespace gloam
