#pragma once
// The bullets and spawners most patterns use, built from a few parts named by the rows of
// data/bullets.json: a mover (how it moves each frame), a touch effect (what touching the
// heart does), a lifetime, and for a spawner what it keeps creating and how often. Each row
// registers one kind of the bullet family; the bullets whose Parts need code are classes of
// their own in battle/monsters/.
#include <memory>
#include <string>

#include "battle/EnemyAttack.h"

namespace gloam {

struct BulletRecord {
    std::string kind;
    int sprite = -1;
    double frame = 0;          // the frame it shows when it does not animate
    double animation = 0;
    double dmg = 1;
    std::string move = "straight";  // see bullets.cpp: straight, fire, sway, circle, petal, fall_spin, drift, bounce, curl
    std::string touch = "hurt";     // hurt (stays), hurt_remove, heal_spare (heals `heal`, its parent becomes sparable), none
    double heal = 0;
    int life = 0;               // frames before it removes itself (0: until the turn ends)
    double removeBelow = 0;     // removed once its y passes this (0: never)
    bool boxOnly = true;        // drawn inside the box only
    // A spawner: the kind it creates, every `every` frames (the first after `every`; with
    // `everyPerMeb` the interval is every − everyPerMeb × the Mebs in the battle), at its
    // own position plus a whole number drawn from each offset range.
    std::string spawns;
    int every = 0;
    int everyPerMeb = 0;
    double offX0 = 0, offX1 = 0, offY0 = 0, offY1 = 0;
    bool absX = false, absY = false;  // the offsets are room coordinates, not its own
    std::string path;           // walked there and back at 2 pixels a frame
};

class Bullet : public EnemyAttack {
public:
    static void describe(gd::KindBuilder<Bullet>& b);
    double spd = 4;
    double length = 0;
    double angle = 0;   // the movers' own angle, apart from the drawn one
    double spin = 0;
    double scale = 1;
    double bounce = 0;
    double boxBottom = 0;
    int timer = 0;
    int age = 0;
    int parent = -1;    // the monster it belongs to
    int nextSpawn = 0;

    const BulletRecord* record() const;
    void onCreate() override;
    void onStep() override;
    void onDraw() override;

private:
    void move(const BulletRecord& r);
    void spawn(const BulletRecord& r);
};

// Number of Mebs in the battle (the cannons' interval and their bullets' damage count them all).
int meb_count(gd::Game& game);

// Reads data/bullets.json and registers a kind per row (before the patterns are read).
void register_bullet_table(gd::Game& game);

}  // namespace gloam
