/*
 * Plays timed lists of actions, read from JSON, on instances. Registration fills a PatternBook
 * kept with the game; pattern_start() files a Run under the instance's id and plays frame 0 at
 * once, and AttackPatternClock then moves each run on by a frame and plays the moments that are
 * due. An action may stop, replace or restart the run it is called from, so run_frame() checks
 * after each action whether its own run is still the current one.
 */
#include "battle/attack_patterns.h"

#include <map>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "battle/Enemy.h"
#include "battle/TurnCont.h"
#include "battle/battle_util.h"
#include "core/core_util.h"
#include "platform/engine/data_file.h"

namespace gloam {

namespace {

// One instance's progress through a pattern. Runs are keyed by instance id, so an instance has at
// most one, and starting another overwrites it.
struct Run {
    int pattern = -1;
    int t = 0;  // frames since the start
    long long serial = 0;
};

struct PatternBook {
    std::map<int, AttackPattern> patterns;
    std::unordered_map<std::string, MomentAction> actions;
    std::map<int, Run> runs;  // by instance id
    long long serial = 0;     // tells a restarted run from the one it replaced
};

PatternBook& book(gd::Game& g) { return g.ext<PatternBook>(); }

// Without `every`, a moment fires once, on frame `at`. With at 10, every 5 and until 22 it fires
// on frames 10, 15 and 20; a repeating moment needs an `until` no smaller than `at`.
bool due(const PatternMoment& m, int t) {
    if (m.every <= 0) return t == m.at;
    return t >= m.at && t <= m.until && (t - m.at) % m.every == 0;
}

// The moments of frame t of the run on self, in order, until one replaces or ends the run.
void run_frame(gd::Game& g, gd::Instance& self) {
    PatternBook& b = book(g);
    auto it = b.runs.find(self.id());
    if (it == b.runs.end()) return;
    // A copy, because an action may erase or overwrite the map entry while the loop still needs
    // its frame and serial.
    const Run r = it->second;
    auto p = b.patterns.find(r.pattern);
    if (p == b.patterns.end()) return;
    const std::vector<PatternMoment>& moments = p->second.moments;
    for (const PatternMoment& m : moments) {
        if (!due(m, r.t)) continue;
        auto act = b.actions.find(m.action);
        // An action name that nobody registered is passed over without an error.
        if (act != b.actions.end()) act->second(g, self, m);
        if (!self.alive()) return;
        // Looked up afresh after each action. A restart of the same pattern keeps the number but
        // gets a new serial, so the old walk ends there instead of playing its remaining moments
        // on top of the new run.
        auto now = b.runs.find(self.id());
        if (now == b.runs.end() || now->second.serial != r.serial) return;
    }
}

// Ticks every run once a frame; a run freezes while its instance is suspended.
class AttackPatternClock : public gd::Instance {
public:
    void onBeginStep() override {
        gd::Game& g = game();
        PatternBook& b = book(g);
        // The ids are copied first because actions add and erase runs, which would upset a loop
        // over the map itself. An instance that gets its first run during this pass is first
        // ticked on the next frame.
        std::vector<int> ids;
        for (const auto& [id, r] : b.runs) ids.push_back(id);
        for (int id : ids) {
            gd::Instance* self = g.findAny(id);
            // A run is dropped here once its instance is gone, so nobody has to call
            // pattern_stop() when destroying one.
            if (!self || !self->alive()) {
                b.runs.erase(id);
                continue;
            }
            if (!self->active()) continue;
            // An action of an instance handled earlier in this pass may have ended this run.
            auto it = b.runs.find(id);
            if (it == b.runs.end()) continue;
            // Raised before playing, since pattern_start() has already played frame 0; the first
            // tick plays frame 1.
            ++it->second.t;
            run_frame(g, *self);
        }
    }
    void onDraw() override {}
};

double coord(gd::Game& g, double from, double to, bool random) { return random ? g.random(from, to) : from; }

// The draw codes are set by read_field(): 1 a real number, 2 a whole number, 3 a pick from a list,
// anything else the fixed value. An empty list yields 0.
gd::Value drawn(gd::Game& g, const SpawnField& f) {
    switch (f.draw) {
    case 1: return gd::Value(g.random(f.a, f.b));
    case 2: return gd::Value(g.irandom(static_cast<int>(f.a), static_cast<int>(f.b)));
    case 3: return f.pick.empty() ? gd::Value(0) : g.choose(f.pick);
    default: return f.value;
    }
}

// Rules apply in order, so a later one for the same field wins, and the rest are dropped once the
// bullet is no longer alive.
void apply_rules(gd::Game& g, gd::Instance& b, const std::vector<SpawnField>& rules) {
    for (const SpawnField& f : rules) {
        if (!b.alive()) return;
        b.set(f.name, drawn(g, f));
    }
}

// Each bullet draws its own random values.
void spawn(gd::Game& g, gd::Instance& self, const PatternMoment& m) {
    for (int k = 0; k < m.count; ++k) {
        // Chosen anew for each bullet, so one moment with several bullets can use several places.
        const SpawnPlace* alt = m.alternatives.empty() ? nullptr : &g.choose(m.alternatives);
        double x0, y0;
        if (alt) {
            x0 = coord(g, alt->x, alt->xTo, alt->randomX);
            y0 = coord(g, alt->y, alt->yTo, alt->randomY);
        } else {
            x0 = coord(g, m.x, m.xTo, m.randomX);
            y0 = coord(g, m.y, m.yTo, m.randomY);
        }
        // The offset grows with k: x 100, dx 20 and count 3 give 100, 120 and 140. With a random
        // x, each bullet adds its offset to its own draw.
        gd::Instance* b = g.create(m.kind, x0 + m.dx * k, y0 + m.dy * k);
        if (!b || !b->alive()) continue;
        // Fixed fields go first, then the owner's id, then the drawn rules, then the fields of the
        // chosen alternative, so the later ones override the earlier.
        g.applySettings(*b, m.fields);
        // "$self": the id of the instance whose pattern it is (a bullet's owner).
        for (const auto& [k, v] : m.fields)
            if (v.str() == "$self") b->set(k, self.id());
        apply_rules(g, *b, m.rules);
        if (alt) apply_rules(g, *b, alt->fields);
    }
}

// The heart-mode check of a pattern's first moment: a heart in another mode is switched
// first (player_heart_switch), which restarts this pattern once the heart has the mode.
void mode_check(gd::Game& g, gd::Instance& self, const PatternMoment& m) {
    gd::Instance* heart = battle_heart(g);
    const int mode = m.arg.i();
    if (!heart || heart->get("currentState").i() == mode) return;
    heart->set("active", 0);
    // Has to be set before pattern_start(), which plays frame 0 inside the call and may reach an
    // action that reads it. Starting the switch also replaces the current run, so the other
    // moments of this frame are not played.
    self.set("targetState", mode);
    pattern_start(g, self, pattern::player_heart_switch);
}

void heart_mode(gd::Game& g, gd::Instance& self, const PatternMoment&) {
    if (gd::Instance* heart = battle_heart(g)) heart->set("currentState", self.get("targetState"));
}

// Back to the pattern of the monster's chosen attack, from its first moment.
void restart(gd::Game& g, gd::Instance& self, const PatternMoment&) {
    // Undoes the deactivation made by mode_check(). The pattern then begins again at frame 0,
    // where a mode check passes once the heart has the wanted mode.
    if (gd::Instance* heart = battle_heart(g)) heart->set("active", 1);
    // Only an Enemy has an attack row to go back to; the run of another instance simply ends.
    if (auto* e = dynamic_cast<Enemy*>(&self)) pattern_start(g, self, e->attack_row().pattern);
    else pattern_stop(g, self);
}

// A field value: a number or text, [a, b] a real drawn in [a, b), {"int": [a, b]} a whole
// number a..b, {"pick": [...]} one of the values; a sprite field may name its sprite.
SpawnField read_field(gd::Game& g, const std::string& k, const nlohmann::json& v) {
    SpawnField f;
    f.name = k;
    auto one = [&](const nlohmann::json& e) -> gd::Value {
        if (e.is_string()) {
            const std::string s = e.get<std::string>();
            // Sprite names are looked up for these two fields only, and a name without a sprite
            // stays text.
            const int sprite = (k == "sprite_index" || k == "mask_index") ? g.spriteNumber(s) : -1;
            return sprite >= 0 ? gd::Value(sprite) : gd::Value(s);
        }
        return gd::Value(e.get<double>());
    };
    // A bare array is read as a range and only its first two entries count; a list of choices has
    // to be written as "pick".
    if (v.is_array()) {
        f.draw = 1;
        f.a = v.at(0).get<double>();
        f.b = v.at(1).get<double>();
    } else if (v.is_object() && v.contains("int")) {
        f.draw = 2;
        f.a = v.at("int").at(0).get<double>();
        f.b = v.at("int").at(1).get<double>();
    } else if (v.is_object() && v.contains("pick")) {
        f.draw = 3;
        for (const auto& e : v.at("pick")) f.pick.push_back(one(e));
    } else {
        f.value = one(v);
    }
    return f;
}

// A missing coordinate throws when required and otherwise leaves the caller's value. A single
// number sets both ends alike and leaves the random flag as it was.
void read_place(gd::Game&, const nlohmann::json& j, double& x, double& y, double& xTo, double& yTo, bool& rx,
                bool& ry, bool required) {
    auto range = [](const nlohmann::json& v, double& from, double& to, bool& random) {
        if (v.is_array()) {
            from = v.at(0).get<double>();
            to = v.at(1).get<double>();
            random = true;
        } else {
            from = to = v.get<double>();
        }
    };
    if (required || j.contains("x")) range(j.at("x"), x, xTo, rx);
    if (required || j.contains("y")) range(j.at("y"), y, yTo, ry);
}

PatternMoment read_moment(gd::Game& g, const nlohmann::json& j) {
    PatternMoment m;
    m.at = j.at("at").get<int>();
    m.action = j.at("do").get<std::string>();
    if (j.contains("arg")) {
        const auto& a = j.at("arg");
        // Numbers and text keep their type; any other JSON value is stored as its JSON text.
        m.arg = a.is_number() ? gd::Value(a.get<double>()) : a.is_string() ? gd::Value(a.get<std::string>())
                                                                             : gd::Value(a.dump());
    }
    m.every = j.value("every", 0);
    m.until = j.value("until", 0);
    if (m.action == "spawn") {
        m.kind = j.at("kind").get<std::string>();
        // Checked at load, so the kinds that patterns spawn must be registered before
        // register_attack_patterns() runs.
        if (!g.kind(m.kind)) throw std::runtime_error("unknown kind " + m.kind);
        // The moment needs its own x and y only when it lists no alternatives, since spawn()
        // otherwise takes the place from the chosen one.
        read_place(g, j, m.x, m.y, m.xTo, m.yTo, m.randomX, m.randomY, !j.contains("alternatives"));
        m.count = j.value("count", 1);
        m.dx = j.value("dx", 0.0);
        m.dy = j.value("dy", 0.0);
        if (j.contains("fields"))
            for (const auto& [k, v] : j.at("fields").items()) {
                SpawnField f = read_field(g, k, v);
                // Fixed values are kept apart from drawn ones so that spawn() can apply them
                // together and draw the others again for each bullet.
                if (f.draw == 0) m.fields.emplace_back(k, f.value);
                else m.rules.push_back(std::move(f));
            }
        if (j.contains("alternatives"))
            for (const auto& a : j.at("alternatives")) {
                SpawnPlace p;
                read_place(g, a, p.x, p.y, p.xTo, p.yTo, p.randomX, p.randomY, true);
                if (a.contains("fields"))
                    for (const auto& [k, v] : a.at("fields").items()) p.fields.push_back(read_field(g, k, v));
                m.alternatives.push_back(std::move(p));
            }
    }
    return m;
}

}  // namespace

// A second action under the same name replaces the first. Names are looked up when a moment fires,
// so an action may be added after the patterns are loaded.
void add_moment_action(gd::Game& game, const std::string& name, MomentAction fn) {
    book(game).actions[name] = std::move(fn);
}

const AttackPattern* attack_pattern(gd::Game& game, int number) {
    auto& ps = book(game).patterns;
    auto it = ps.find(number);
    return it == ps.end() ? nullptr : &it->second;
}

// An unknown number ends the instance's current run. Otherwise frame 0 is played before the call
// returns, so by then the run may already have ended or been replaced.
void pattern_start(gd::Game& game, gd::Instance& self, int number) {
    PatternBook& b = book(game);
    if (!b.patterns.count(number)) {
        b.runs.erase(self.id());
        return;
    }
    // The clock is created on first use, and again if none is found later.
    if (!game.first<AttackPatternClock>()) game.create<AttackPatternClock>();
    // The run must be stored before run_frame(), which finds it by instance id.
    b.runs[self.id()] = Run{number, 0, ++b.serial};
    run_frame(game, self);
}

void pattern_stop(gd::Game& game, const gd::Instance& self) { book(game).runs.erase(self.id()); }

// Gives -1 when the instance has no run.
int pattern_running(gd::Game& game, const gd::Instance& self) {
    auto& runs = book(game).runs;
    auto it = runs.find(self.id());
    return it == runs.end() ? -1 : it->second.pattern;
}

void register_attack_patterns(gd::Game& game) {
    game.addKind<AttackPatternClock>("AttackPatternClock");
    PatternBook& b = book(game);
    add_moment_action(game, "mode", mode_check);
    add_moment_action(game, "spawn", spawn);
    add_moment_action(game, "heart_mode", heart_mode);
    add_moment_action(game, "restart", restart);
    add_moment_action(game, "advanceTurn", [](gd::Game& g, gd::Instance& self, const PatternMoment&) {
        // Stopped before the turn changes; stopping afterwards would erase a run that the change
        // had started on this instance.
        pattern_stop(g, self);
        advanceTurn(g);
    });
    add_moment_action(game, "advance", [](gd::Game& g, gd::Instance& self, const PatternMoment&) {
        pattern_stop(g, self);
        // Goes straight to the turn controller, without the duel request and the text box removal
        // of advanceTurn().
        if (TurnCont* t = turn_cont(g)) t->perform(0);
    });
    add_moment_action(game, "end", [](gd::Game& g, gd::Instance& self, const PatternMoment&) { pattern_stop(g, self); });
    add_moment_action(game, "script", [](gd::Game& g, gd::Instance& self, const PatternMoment& m) {
        call_if(g, m.arg.str(), {}, &self);
    });

    const std::string dir = game.assets().dataDir();
    gd::DataFile names(dir, "patterns.json");
    // The names are read first because each pattern below must find its number here, or loading
    // throws. If a number occurs twice, the later row replaces the earlier.
    std::map<int, std::string> named;
    names.eachRow(names.rows(), [&](const nlohmann::json& r, size_t) {
        named[r.at("n").get<int>()] = r.at("name").get<std::string>();
    });
    gd::DataFile f(dir, "attack_patterns.json");
    f.eachRow(f.rows(), [&](const nlohmann::json& r, size_t) {
        AttackPattern p;
        p.number = r.at("n").get<int>();
        auto it = named.find(p.number);
        if (it == named.end()) throw std::runtime_error("pattern " + std::to_string(p.number) + " is not in patterns.json");
        p.name = it->second;
        for (const auto& m : r.at("moments")) p.moments.push_back(read_moment(game, m));
        b.patterns[p.number] = std::move(p);
    });
}

}  // namespace gloam
