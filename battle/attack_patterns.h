#pragma once
// Attack patterns: timed sequences of moments, one registry by pattern number. A pattern's
// moments are data (data/attack_patterns.json): at which frame of the run each happens and
// what it does, by the name of a moment action. The actions are the few behaviours below
// and any a subsystem registers. A run belongs to the instance that started it, runs as
// that instance and freezes while it is suspended.
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/game.h"
#include "platform/engine/value.h"

namespace gloam {

namespace pattern {
constexpr int enemy_take_damage = 0, flee = 1, player_heart_switch = 2, player_death = 3, skip_turn = 42;
}

// A field a spawn sets on each bullet: a fixed value, or drawn for each bullet from a real
// range [a, b), a whole-number range a..b or a list of values.
struct SpawnField {
    std::string name;
    gd::Value value;
    int draw = 0;  // 0 fixed, 1 real, 2 whole, 3 pick
    double a = 0, b = 0;
    std::vector<gd::Value> pick;
};

// Where a spawn puts a bullet: a point, or a range drawn for each bullet.
struct SpawnPlace {
    double x = 0, y = 0, xTo = 0, yTo = 0;
    bool randomX = false, randomY = false;
    std::vector<SpawnField> fields;
};

struct PatternMoment {
    int at = 0;              // frames after the run's start
    std::string action;      // the moment action's name
    gd::Value arg;           // the row's arguments, as a JSON text when they are an object
    std::vector<std::pair<std::string, gd::Value>> fields;  // "spawn": fields set after creation
    std::string kind;        // "spawn": the bullet kind
    double x = 0, y = 0;     // "spawn": where (room coordinates); with xTo/yTo a random range
    double xTo = 0, yTo = 0;
    bool randomX = false, randomY = false;
    int count = 1;           // "spawn": how many
    double dx = 0, dy = 0;   // "spawn": the step between them
    int every = 0, until = 0;  // repeat every N frames until frame `until` (0: once)
    std::vector<SpawnField> rules;         // "spawn": fields drawn for each bullet
    std::vector<SpawnPlace> alternatives;  // "spawn": each bullet takes one of these places
};

struct AttackPattern {
    int number = -1;
    std::string name;
    std::vector<PatternMoment> moments;
};

// An action runs as the instance whose pattern it is.
using MomentAction = std::function<void(gd::Game&, gd::Instance& self, const PatternMoment&)>;

// Registers a moment action by name (the built-in ones: "mode", "spawn", "advanceTurn",
// "advance", "restart", "heart_mode", "script").
void add_moment_action(gd::Game& game, const std::string& name, MomentAction fn);
// The registered pattern, or nullptr.
const AttackPattern* attack_pattern(gd::Game& game, int number);
// Starts pattern `number` on `self` from its first moment (the first moments run at once);
// a run already going on `self` is replaced. Unknown numbers start nothing.
void pattern_start(gd::Game& game, gd::Instance& self, int number);
void pattern_stop(gd::Game& game, const gd::Instance& self);
// The pattern running on `self`, or -1.
int pattern_running(gd::Game& game, const gd::Instance& self);

// Reads data/attack_patterns.json over the numbers of data/patterns.json.
void register_attack_patterns(gd::Game& game);

}  // namespace gloam
