#include "battle/battle_patterns.h"

#include <algorithm>
#include <vector>

#include "battle/EnemyHealthBar.h"
#include "battle/HeartGib.h"
#include "battle/PlayerAttackCont.h"
#include "battle/PlayerHeart.h"
#include "battle/PlayerMenuCont.h"
#include "battle/battle_texts.h"
#include "core/core_util.h"

namespace gloam {

namespace {

// Runs a pattern's moments on its owner at their frames. Stands in for the monsters'
// pattern runner until the player's patterns are registered there.
class PatternClock : public gd::Instance {
public:
    int owner = -1;
    int pattern = -1;  // index in kPatterns
    int moment = 0;
    int frames = 0;
    void onStep() override;
};

struct PatternDef {
    const char* name;
    const int* times;
    int moments;
    void (*run)(gd::Game&, gd::Instance&, int);
};

void flee_moment(gd::Game& g, gd::Instance& self, int moment) {
    (void)g;
    if (auto* menu = dynamic_cast<PlayerMenuCont*>(&self)) menu->flee_step(moment);
}

const PatternDef kPatterns[] = {
    {"enemy_take_damage", pattern_times::kTakeDamage, 2, enemy_take_damage_moment},
    {"flee", pattern_times::kFlee, 2, flee_moment},
    {"player_death", pattern_times::kDeath, 2, player_death_moment},
};

void PatternClock::onStep() {
    gd::Game& g = game();
    gd::Instance* o = g.find(owner);
    if (!o) {
        destroy();
        return;
    }
    const PatternDef& p = kPatterns[pattern];
    ++frames;
    while (moment < p.moments && frames >= p.times[moment]) {
        const int m = moment++;
        p.run(g, *o, m);
        if (!g.find(owner)) break;
    }
    if (moment >= p.moments) destroy();
}

}  // namespace

void register_pattern_clock(gd::Game& game) { game.addKind<PatternClock>("PatternClock"); }

void run_battle_pattern(gd::Game& game, gd::Instance& self, std::string_view pattern) {
    for (auto* c : game.all<PatternClock>())
        if (c->owner == self.id()) c->destroy();  // a pattern restarts from its first moment
    for (int k = 0; k < static_cast<int>(std::size(kPatterns)); ++k)
        if (pattern == kPatterns[k].name) {
            auto* c = game.create<PatternClock>();
            if (!c) return;
            c->owner = self.id();
            c->pattern = k;
            return;
        }
}

void enemy_take_damage_moment(gd::Game& g, gd::Instance& self, int moment) {
    auto* seq = dynamic_cast<PlayerAttackCont*>(&self);
    if (!seq) return;
    gd::Instance* target = g.find(seq->target);
    const bool duel = in_duel_room(g);
    if (moment == 0) {
        if (duel || !target) return;
        g.playSound("sndAttackSwing");
        const gd::SpriteInfo* own = seq->spriteInfo();
        g.create("Slice", target->x, target->y - (own ? own->originY : 0));
        return;
    }
    if (duel) {
        battle_publish(g, "lastDamage", seq->damage);
    } else if (target) {
        target->set("shake", 40);
        auto* bar = g.create<EnemyHealthBar>(target->x, target->y);
        const double startHP = target->get("hp").num();
        double newHP = startHP - seq->damage;
        target->set("hp", newHP);
        if (target->get("sparable").num() == 1) {
            target->set("hp", 0);
            newHP = 0;
        }
        if (bar) {
            bar->target = target->id();
            bar->maxHP = target->get("maxHP").num();
            bar->startHP = startHP;
            bar->newHP = newHP;
            bar->hp_i = startHP;
            bar->drainSPD = (startHP - newHP) / 15;
        }
    }
    if (target && target->get("hp").num() < 0) target->set("hp", 0);
}

void player_death_moment(gd::Game& g, gd::Instance& self, int moment) {
    (void)self;
    if (moment == 0) {
        PlayerHeart* heart = player_heart(g);
        const double hx = heart ? heart->x : 320, hy = heart ? heart->y : 240;
        const gd::Colour tint = heart ? heart->image_blend : gd::kRed;
        for (int k = 0; k < 5; ++k)
            if (auto* gib = g.create<HeartGib>(hx, hy)) gib->image_blend = tint;
        g.playSound("sndPlayerDeath2");
        if (heart) heart->destroy();
        return;
    }
    g.create("GameOver");
}

}  // namespace gloam
