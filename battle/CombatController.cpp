/*
 * Starts random battles from a step count kept in the globals. Registration loads the monster
 * pools by category; onStep waits for the count to reach the threshold, resets it, and requests a
 * battle with one monster of its pool. The global "encounter" is raised during the request and
 * blocks further ones.
 */
#include "battle/CombatController.h"

#include <map>
#include <nlohmann/json.hpp>

#include "battle/battle.h"
#include "core/core_util.h"
#include "platform/engine/data_file.h"

namespace gloam {

namespace {

constexpr double kNormalThreshold = 500, kFrequentThreshold = 10;
// Red sits in the low byte, then green, then blue.
constexpr double kEncounterOrange = 255 | (127 << 8) | (39 << 16);

struct EncounterPools {
    std::map<int, std::vector<int>> pools;
};

}  // namespace

const std::vector<int>& encounter_pool(gd::Game& game, int category) {
    // Static, so the returned reference stays valid when no pool matches.
    static const std::vector<int> kNone;
    auto& pools = game.ext<EncounterPools>().pools;
    auto it = pools.find(category);
    return it == pools.end() ? kNone : it->second;
}

void CombatController::onStep() {
    gd::Game& g = game();
    target = global_int(g, "encounterMode") == EncounterFrequent ? kFrequentThreshold : kNormalThreshold;
    if (g.globalOr("step", 0).num() < target) return;
    // Reset before the checks below, so a blocked encounter is dropped and the count must fill
    // again, rather than firing the moment the block lifts.
    g.global("step") = 0;
    if (global_int(g, "playable") != 1 || any_of(g, "CombatStarter") || global_int(g, "encounter") != 0) return;
    const std::vector<int>& pool = encounter_pool(g, category);
    if (pool.empty()) return;
    g.global("encounter") = 1;
    if (gd::Instance* p = find_player(g)) {
        p->image_index = 0;
        p->image_speed = 0;
    }
    // The upper bound is inclusive, hence the minus one: three monsters give 0 to 2.
    const int monster = pool[g.irandom(0, static_cast<int>(pool.size()) - 1)];
    g.global("buttonColor") = kEncounterOrange;
    // A refused request lowers the flag, or no later encounter could start.
    if (!battle_request(g, this, {monster})) g.global("encounter") = 0;
}

void CombatController::describe(gd::KindBuilder<CombatController>& b) {
    b.field("steps", &CombatController::steps)
        .field("category", &CombatController::category)
        .field("target", &CombatController::target);
}

void register_combat_controller(gd::Game& game) {
    game.addDescribed<CombatController>("CombatController");
    gd::DataFile f(game.assets().dataDir(), "encounter_pools.json");
    auto& pools = game.ext<EncounterPools>().pools;
    f.expectRows(f.rows(), 4);
    f.eachRow(f.rows(), [&](const nlohmann::json& r, size_t) {
        std::vector<int> kinds;
        for (const auto& name : r.at("monsters")) {
            const gd::Kind* k = game.kind(name.get<std::string>());
            // Names are resolved at registration, so the monster kinds must be registered first;
            // an unknown one stops the start-up.
            if (!k || k->number < 0) throw std::runtime_error("unknown monster " + name.get<std::string>());
            kinds.push_back(k->number);
        }
        pools[r.at("category").get<int>()] = kinds;
    });
}

}  // namespace gloam
