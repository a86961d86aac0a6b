/*
 * Runs bullets whose behaviour comes from rows of bullets.json. register_bullet_table turns each
 * row into a kind that carries its record; onCreate takes the starting values from it, and onStep
 * then moves, spawns, tests the heart and removes, in that order. The Meb count feeds in twice: it
 * shortens spawn intervals and sets the damage of drift and bounce bullets.
 */
#include "battle/bullets.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>

#include "battle/BattleWindowCont.h"
#include "battle/battle.h"
#include "battle/battle_texts.h"
#include "battle/battle_util.h"
#include "platform/engine/data_file.h"

namespace gloam {

namespace {

constexpr double kPi = 3.14159265358979323846;
double rad(double deg) { return deg * kPi / 180; }

// Loading refuses a name outside these sets. A new mover needs its entry here and its branch in
// Bullet::move.
const std::set<std::string> kMoves = {"straight", "fire", "sway", "circle", "petal", "fall_spin", "drift", "bounce"};
const std::set<std::string> kTouches = {"hurt", "hurt_remove", "heal_spare", "none"};

}  // namespace

int meb_count(gd::Game& game) { return game.count("Meb"); }

const BulletRecord* Bullet::record() const { return kind().rowAs<BulletRecord>(); }

void Bullet::onCreate() {
    gd::Game& g = game();
    const BulletRecord* r = record();
    if (!r) return;
    if (r->sprite >= 0) sprite_index = r->sprite;
    image_index = r->frame;
    image_speed = r->animation;
    dmg = r->dmg;
    if (r->move == "drift") {
        // Cannon balls: below the box's top band they rise, above it they fall.
        const double s = g.irandom(2, 3);
        vspeed = y > 260 ? -s : s;
        spin = g.irandom(-7, 7);
    } else if (r->move == "bounce") {
        BoxArea box;
        const double h = box_area(g, box) ? box.h : 130;
        y += g.irandom(0, static_cast<int>(h));
        length = 0;  // the vertical speed of its own bounce
        bounce = g.irandom(6, 8);
        hspeed = 0;
        // Bullets starting right of 320 travel left and those left of it travel right; at exactly
        // 320 they bounce in place. hspeed stays 0 because move adds spd to x itself.
        spd = x > 320 ? -4.5 : x < 320 ? 4.5 : 0;
        spin = g.irandom(3, 7);
    }
    // More Mebs mean faster spawning: every 30 with everyPerMeb 5 gives 15 steps at three Mebs,
    // and from six on the floor of 1 holds.
    if (!r->spawns.empty()) nextSpawn = std::max(1, r->every - r->everyPerMeb * meb_count(g));
    if (!r->path.empty()) pathStart(r->path, 2, 2, false);
}

void Bullet::move(const BulletRecord& r) {
    gd::Game& g = game();
    const std::string& m = r.move;
    if (m == "straight") {
        image_angle += spin;
    } else if (m == "fire") {
        hspeed = -spd;
    } else if (m == "sway") {
        vspeed = -spd;
        angle += 0.3;
        // The cosine is added to x, so length is a sideways speed and not a radius. One full swing
        // takes about 21 steps (2 pi / 0.3).
        x += std::cos(angle) * length;
    } else if (m == "circle") {
        angle += g.random(0.01, 0.3);
        x += std::cos(angle) * length;
        y += std::sin(angle) * length;
    } else if (m == "petal") {
        y += 1.3;
        x += spd;
        // Used on the next step, since x has already moved. The drift repeats every 36 steps and
        // peaks at 2 when timer is 9 (90 degrees).
        spd = 2 * std::sin(rad(10 * timer));
        ++timer;
        image_angle += 4;
    } else if (m == "fall_spin") {
        y += 2;
        image_angle += 4;
    } else if (m == "drift") {
        image_angle += spin;
    } else if (m == "bounce") {
        y += length;
        length += 0.25;
        x += spd;
        BoxArea box;
        // The box is read again each step, so the floor follows it. With bounce 6 the bullet rises
        // for 24 steps, 75 in all, before it falls again; without a box it keeps falling.
        if (box_area(g, box) && y > box.y + box.h) {
            y = box.y + box.h;
            length = -bounce;
        }
        image_angle += spin;
    }
}

void Bullet::spawn(const BulletRecord& r) {
    gd::Game& g = game();
    if (--nextSpawn > 0) return;
    nextSpawn = std::max(1, r.every - r.everyPerMeb * meb_count(g));
    // Ends are cut to whole numbers. With absX or absY the draw is the room coordinate itself,
    // otherwise an offset from this bullet: dx -10 to 10 at x 300 lands between 290 and 310.
    const double ox = g.irandom(static_cast<int>(r.offX0), static_cast<int>(r.offX1));
    const double oy = g.irandom(static_cast<int>(r.offY0), static_cast<int>(r.offY1));
    // The child inherits the parent id, so a heal_spare bullet further down the chain still finds
    // its monster.
    if (gd::Instance* b = g.create(r.spawns, (r.absX ? 0 : x) + ox, (r.absY ? 0 : y) + oy))
        if (auto* bullet = dynamic_cast<Bullet*>(b)) bullet->parent = parent;
}

void Bullet::onStep() {
    const BulletRecord* r = record();
    if (!r) return;
    gd::Game& g = game();
    ++age;
    if (scale != 1) image_xscale = image_yscale = scale;
    move(*r);
    if (!r->spawns.empty()) spawn(*r);
    if (!alive()) return;
    if (r->touch != "none" && touching_heart()) {
        if (r->touch == "heal_spare") {
            // The next hit in enemy_take_damage_moment then finishes that monster. If it is gone,
            // the heart is healed all the same.
            if (gd::Instance* owner = g.find(parent)) owner->set("sparable", 1);
            heal_player(g, r->heal);
            destroy();
            return;
        }
        // The cannon balls count every Meb in the battle when they touch.
        if (r->move == "drift" || r->move == "bounce") dmg = meb_count(g) + 2;
        // A "hurt" bullet stays after this, so the call repeats on every step it touches the
        // heart.
        damage_player(g, dmg);
        if (r->touch == "hurt_remove") {
            destroy();
            return;
        }
    }
    // Zero means no limit for either rule. age was raised at the top, so a life of 60 ends in the
    // 60th step, after that step's touch has counted.
    if ((r->life > 0 && age >= r->life) || (r->removeBelow > 0 && y > r->removeBelow)) destroy();
}

void Bullet::onDraw() {
    const BulletRecord* r = record();
    if (r && !r->boxOnly) {
        drawSelf();
        return;
    }
    EnemyAttack::onDraw();
}

void Bullet::describe(gd::KindBuilder<Bullet>& b) {
    b.field("spd", &Bullet::spd)
        .field("length", &Bullet::length)
        .field("angle", &Bullet::angle)
        .field("spin", &Bullet::spin)
        .field("scale", &Bullet::scale)
        .field("timer", &Bullet::timer)
        .field("parent", &Bullet::parent);
}

void register_bullet_table(gd::Game& game) {
    gd::DataFile f(game.assets().dataDir(), "bullets.json");
    // Paths load first because a bullet row that names one is refused unless the path is already
    // known.
    f.eachRow(f.rows("paths"), [&](const nlohmann::json& j, size_t) {
        gd::PathDef p;
        for (const auto& pt : j.at("points")) p.points.emplace_back(pt.at(0).get<double>(), pt.at(1).get<double>());
        if (p.points.size() < 2) throw std::runtime_error("a path needs two points");
        p.closed = j.value("closed", false);
        game.addPath(j.at("name").get<std::string>(), std::move(p));
    }, "path");
    const nlohmann::json& rows = f.rows("bullets");
    f.eachRow(rows, [&](const nlohmann::json& j, size_t) {
        auto r = std::make_shared<BulletRecord>();
        r->kind = j.at("kind").get<std::string>();
        if (j.contains("sprite")) {
            r->sprite = game.spriteNumber(j.at("sprite").get<std::string>());
            if (r->sprite < 0) throw std::runtime_error("unknown sprite " + j.at("sprite").get<std::string>());
        }
        r->frame = j.value("frame", 0.0);
        r->animation = j.value("animation", 0.0);
        r->dmg = j.value("dmg", 1.0);
        r->move = j.value("move", r->move);
        r->touch = j.value("touch", r->touch);
        if (!kMoves.count(r->move)) throw std::runtime_error("unknown mover " + r->move);
        if (!kTouches.count(r->touch)) throw std::runtime_error("unknown touch effect " + r->touch);
        r->heal = j.value("heal", 0.0);
        r->life = j.value("life", 0);
        r->removeBelow = j.value("removeBelow", 0.0);
        r->boxOnly = j.value("boxOnly", true);
        if (j.contains("spawns")) {
            const auto& s = j.at("spawns");
            r->spawns = s.at("kind").get<std::string>();
            r->every = s.at("every").get<int>();
            r->everyPerMeb = s.value("everyPerMeb", 0);
            // A single number becomes a range with equal ends: 5 gives 5 to 5, so the draw is
            // fixed.
            auto range = [](const nlohmann::json& v, double& a, double& b) {
                if (v.is_array()) {
                    a = v.at(0).get<double>();
                    b = v.at(1).get<double>();
                } else {
                    a = b = v.get<double>();
                }
            };
            if (s.contains("dx")) range(s.at("dx"), r->offX0, r->offX1);
            if (s.contains("dy")) range(s.at("dy"), r->offY0, r->offY1);
            // An absolute x replaces a dx given in the same row, as both fill the same range.
            if (s.contains("x")) {
                range(s.at("x"), r->offX0, r->offX1);
                r->absX = true;
            }
            if (s.contains("y")) {
                range(s.at("y"), r->offY0, r->offY1);
                r->absY = true;
            }
            if (r->every <= 0) throw std::runtime_error("a spawner needs a positive interval");
        }
        r->path = j.value("path", "");
        if (!r->path.empty() && !game.path(r->path)) throw std::runtime_error("unknown path " + r->path);
        // The record is const from here on; bullets read it through their kind and keep their
        // changing values in their own fields.
        std::shared_ptr<const BulletRecord> row = r;
        auto b = game.addKindFrom<Bullet, BulletRecord>(r->kind, "EnemyAttack", -1, row);
        Bullet::describe(b);
    }, "bullet");
    // A second pass, because a spawner may name a kind whose row comes after its own.
    f.eachRow(rows, [&](const nlohmann::json& j, size_t) {
        if (j.contains("spawns") && !game.kind(j.at("spawns").at("kind").get<std::string>()))
            throw std::runtime_error("spawns an unknown kind");
    }, "bullet");
}

}  // namespace gloam
