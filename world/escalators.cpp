/*
 * At each step, an escalator that overlaps a player raises that player's flag for its own
 * direction.
 */
#include "world/escalators.h"

#include "player/Player.h"

namespace gloam {

void Escalator::onCreate() {
    // The order follows Dir, as does the flags array in onStep: Left is 2 and picks
    // sprEscalatorLeft and auto_left.
    static const char* const kSprites[] = {"sprEscalatorDown", "sprEscalatorUp", "sprEscalatorLeft", "sprEscalatorRight"};
    image_speed = 1;
    sprite_index = game().spriteNumber(kSprites[dir]);
}

void Escalator::onStep() {
    for (Player* p : game().all<Player>()) {
        if (!hasMask() || !p->hasMask() || !bbox().overlaps(p->bbox())) continue;
        int* flags[] = {&p->auto_down, &p->auto_up, &p->auto_left, &p->auto_right};
        *flags[dir] = 1;
    }
}

namespace {

// Gives each direction a type of its own for addKind; the constructor fixes dir before onCreate
// picks the sprite by it.
template <Escalator::Dir D>
class EscalatorTo : public Escalator {
public:
    EscalatorTo() { dir = D; }
};

using EscalatorDown = EscalatorTo<Escalator::Down>;
using EscalatorUp = EscalatorTo<Escalator::Up>;
using EscalatorLeft = EscalatorTo<Escalator::Left>;
using EscalatorRight = EscalatorTo<Escalator::Right>;

}  // namespace

void register_escalators(gd::Game& game) {
    game.addKind<EscalatorDown>("obj_escalator_down");
    game.addKind<EscalatorUp>("obj_escalator_up");
    game.addKind<EscalatorLeft>("obj_escalator_left");
    game.addKind<EscalatorRight>("obj_escalator_right");
}

}  // namespace gloam
