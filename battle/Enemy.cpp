/*
 * Gives a monster its defaults, its place, its reactions to battle events and its removal. A
 * spoken round passes through two flags: the first MonSpeak opens a bubble and sets count, the
 * second sets ready, and the place-0 monster's update then hands the turn over once the box is
 * idle and no bubble is left. That hand-over needs a monster at place 0, so removal passes the
 * place on. The picture left behind is an instance of its own and outlives the monster.
 */
#include "battle/Enemy.h"

#include <cmath>

#include "battle/BattleWindowCont.h"
#include "battle/TurnCont.h"
#include "battle/attack_patterns.h"
#include "battle/battle_util.h"
#include "core/GlobalCont.h"
#include "core/core_util.h"
#include "core/game_lists.h"
#include "core/text/SpeechBubble.h"

namespace gloam {

namespace {
constexpr double kPi = 3.14159265358979323846;

// Needs a list with at least one entry, because the index range would otherwise end at -1; callers
// test for empty first.
template <class T>
const T& pick(gd::Game& g, const std::vector<T>& v) {
    return v[g.irandom(0, static_cast<int>(v.size()) - 1)];
}
}  // namespace

// Takes the larger of the list's length and this monster's own place plus one, so a monster still
// counts itself when the list is absent or shorter: no list and place 2 give 3.
int Enemy::monsters_in_battle() const {
    gd::Game& g = game();
    auto* list = list_of(g, "enemyList");
    const int listed = list ? static_cast<int>(list->size()) : 0;
    return std::max(listed, instance + 1);
}

// Centres n monsters 160 apart. In a room 640 wide, three of them stand at 160, 320 and 480. The
// anchor must be set along with x, because enemy_update rewrites x from anchorX on each pass.
void Enemy::place_in_row(double rowY) {
    gd::Game& g = game();
    const int n = monsters_in_battle();
    x = g.roomWidth() / 2.0 - (n - 1) * 80.0 + instance * 160.0;
    y = rowY;
    anchorX = x;
    anchorY = y;
}

void Enemy::onCreate() {
    gd::Game& g = game();
    name.clear();
    maxHP = 0;
    hp = maxHP;
    atk = def = 1;
    sparable = 0;
    fleeable = 0;
    moves = {AttackEntry{72, 200, 130, 320, 320}};
    acts = {ActEntry{"Check", " - 1 ATK 1 DEF", 72}};
    opener = {"A monster draws near.", "Another one joins in.", "And one more!"};
    flavor = {"The monster waits."};
    response = {"..."};
    // The count already includes this monster, so the first one gets place 0. This has to come
    // before place_in_row, which reads the place.
    instance = g.count<Enemy>() - 1;
    hpDisplayOffset = 140;
    image_xscale = image_yscale = 2;
    speechX = 80;
    speechY = -80;
    lifetime = 60;
    wiggle = 1;
    wobble = 0;
    text_speed = 2;
    deadSprite = spareSprite = 359;
    drop = 0;
    attack_i = 0;
    count = ready = 0;
    shake = 0;
    shake_time = 0;
    place_in_row(g.roomHeight() / 4.0 + 70);
}

// An index outside the table falls back to row 0. The row is returned as a copy, so changing it
// leaves moves alone.
AttackEntry Enemy::attack_row() const {
    if (moves.empty()) return AttackEntry{};
    const int i = attack_i >= 0 && attack_i < static_cast<int>(moves.size()) ? attack_i : 0;
    return moves[i];
}

void Enemy::enemy_update() {
    gd::Game& g = game();
    BattleWindowCont* box = battle_box(g);
    if (box && box->state == BoxIdle && ready == 1 && instance == 0 && !any_of(g, "SpeechBubble")) {
        // Cleared before the hand-over, so later steps don't perform it again until the monster
        // has spoken anew.
        ready = 0;
        if (TurnCont* t = turn_cont(g)) t->perform(1);
    }
    // The swing advances 75 degrees and shrinks by a tenth each pass. A shake of 10 moves the
    // monster 9.66 pixels on the first pass and ends after 38, when it has fallen below 0.2.
    if (shake > 0.2) {
        ++shake_time;
        x = anchorX + std::sin(shake_time * 75 * kPi / 180) * shake;
        shake *= 0.9;
    } else {
        shake_time = 0;
        shake = 0;
        x = anchorX;
    }
}

void Enemy::onUser(int n) {
    gd::Game& g = game();
    switch (n) {
    case MonStartAttack: pattern_start(g, *this, attack_row().pattern); break;
    case MonSpeak:
        // The event alternates: with count 0 it opens a bubble, with count 1 it marks the monster
        // ready and resets count for the next round.
        if (count == 0) {
            count = 1;
            scrSpeechBubble(g, this, {response.empty() ? std::string() : pick(g, response)});
        } else {
            count = 0;
            ready = 1;
        }
        break;
    case MonFlavour:
        if (gd::Instance* menu = battle_menu(g); menu && !flavor.empty()) menu->set("mainText", pick(g, flavor));
        break;
    case MonChooseAttack:
        attack_i = moves.empty() ? 0 : g.irandom(0, static_cast<int>(moves.size()) - 1);
        break;
    case MonOpener:
        // The line is chosen by place, so place 1 writes the second opener. A place without a line
        // leaves the menu's text as it was.
        if (gd::Instance* menu = battle_menu(g); menu && instance >= 0 && instance <= 2 &&
                                                 instance < static_cast<int>(opener.size()))
            menu->set("mainText", opener[instance]);
        break;
    default: break;
    }
}

// The last action decides what remains: "fight" counts a kill and leaves a rising picture, "spare"
// leaves a faint one, and any other action leaves none.
void Enemy::onDestroy() {
    gd::Game& g = game();
    pattern_stop(g, *this);
    g.playSound("sndEnemyGone");
    const std::string action = g.globalOr("lastAction", "").str();
    auto gib = [&](int sprite, int state) {
        auto* e = g.create<EnemyGib>(x, y);
        if (!e) return;
        e->sprite_index = sprite;
        e->image_xscale = image_xscale;
        e->image_yscale = image_yscale;
        e->state = state;
        e->anchorX = x;
    };
    if (action == "fight") {
        g.global("kills") = g.globalOr("kills", 0).num() + 1;
        g.global("killCount") = g.globalOr("killCount", 0).num() + 1;
        gib(deadSprite, 0);
    } else if (action == "spare") {
        gib(spareSprite, 1);
    }
    // Moves the stored target to the global controller, so lastTarget doesn't keep the id of a
    // removed monster.
    if (GlobalCont* gc = global_cont(g); gc && g.globalOr("lastTarget", -1).num() == id())
        g.global("lastTarget") = gc->id();
    // One living monster takes over place 0, since only that place hands over the turn. The others
    // keep their numbers, and nobody moves on screen.
    if (instance == 0)
        for (Enemy* m : g.all<Enemy>())
            if (m != this && m->alive()) {
                m->instance = 0;
                break;
            }
    if (drop == 1)
        if (auto* drops = list_of(g, "drops")) {
            const gd::Value item{dropItem};
            drops->push_back(item);
        }
    g.global("lastName") = name;
}

void EnemyGib::onCreate() {
    image_alpha = 1;
    image_speed = 0;
    fadeSpeed = 0.04;
    riseSpeed = 5;
    freq = 10;
    amp = 20;
    timer = 0;
    anchorX = x;
}

// A killed monster's picture fades by 0.04 a step, so it lasts 25 steps and rises 125 pixels while
// swaying up to 20 to each side. A spared one's fades to 0.25 in 15 steps and is not removed here.
void EnemyGib::onStep() {
    if (state == 0) {
        image_alpha -= fadeSpeed;
        y -= riseSpeed;
        x = anchorX + std::sin(timer * freq * kPi / 180) * amp;
        ++timer;
        // The small margin absorbs the rounding error of repeated subtraction.
        if (image_alpha <= 1e-9) destroy();
    } else {
        image_alpha = image_alpha > 0.25 ? std::max(0.25, image_alpha - 0.05) : 0.25;
    }
}

// These names are a contract: other code reads and writes the fields by string, as the health bar
// does with "anchorX" and "hpDisplayOffset", so a rename must reach those places too.
void Enemy::describe(gd::KindBuilder<Enemy>& b) {
    b.field("name", &Enemy::name)
        .field("maxHP", &Enemy::maxHP)
        .field("hp", &Enemy::hp)
        .field("atk", &Enemy::atk)
        .field("def", &Enemy::def)
        .field("sparable", &Enemy::sparable)
        .field("fleeable", &Enemy::fleeable)
        .array("opener", &Enemy::opener)
        .array("flavor", &Enemy::flavor)
        .array("response", &Enemy::response)
        .field("instance", &Enemy::instance)
        .field("anchorX", &Enemy::anchorX)
        .field("anchorY", &Enemy::anchorY)
        .field("hpDisplayOffset", &Enemy::hpDisplayOffset)
        .field("speechX", &Enemy::speechX)
        .field("speechY", &Enemy::speechY)
        .field("lifetime", &Enemy::lifetime)
        .field("wiggle", &Enemy::wiggle)
        .field("wobble", &Enemy::wobble)
        .field("text_speed", &Enemy::text_speed)
        .field("deadSprite", &Enemy::deadSprite)
        .field("spareSprite", &Enemy::spareSprite)
        .field("drop", &Enemy::drop)
        .field("dropItem", &Enemy::dropItem)
        .field("attack_i", &Enemy::attack_i)
        .field("count", &Enemy::count)
        .field("ready", &Enemy::ready)
        .field("shake", &Enemy::shake)
        .field("shake_time", &Enemy::shake_time)
        .field("targetState", &Enemy::targetState);
}

void EnemyGib::describe(gd::KindBuilder<EnemyGib>& b) {
    b.field("state", &EnemyGib::state).field("timer", &EnemyGib::timer).field("anchorX", &EnemyGib::anchorX);
}

void register_enemy(gd::Game& game) {
    game.addDescribed<Enemy>("Enemy");
    game.addDescribed<EnemyGib>("EnemyGib");
}

}  // namespace gloam
