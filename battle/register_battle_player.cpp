/*
 * Adds the kinds that make up the player's side of a battle, then the player's patterns and the
 * act scripts. Kinds added with addDescribed supply a describe function that names their fields;
 * those added with addKind do not.
 */
#include "battle/register_battle_player.h"

#include "battle/EnemyHealthBar.h"
#include "battle/HPGib.h"
#include "battle/HeartGib.h"
#include "battle/Miss.h"
#include "battle/NoRunObject.h"
#include "battle/PlayerActCont.h"
#include "battle/PlayerAttack.h"
#include "battle/PlayerAttackCont.h"
#include "battle/PlayerAttackGhost.h"
#include "battle/PlayerHeart.h"
#include "battle/PlayerItemCont.h"
#include "battle/PlayerMenuCont.h"
#include "battle/Slice.h"
#include "battle/VictoryObject.h"
#include "battle/battle_patterns.h"

namespace gloam {

namespace {
// After KeyCont (100): they read this frame's keys.
constexpr int kReadsKeys = 150;
}  // namespace

void register_battle_player(gd::Game& game) {
    // The menu, the heart and PlayerAttack get this priority. Another kind that reads keys in its
    // step needs one above KeyCont's 100 too, or it would see the keys of the frame before.
    game.addDescribed<PlayerMenuCont>("PlayerMenuCont").priority(kReadsKeys);
    game.addDescribed<PlayerHeart>("PlayerHeart").priority(kReadsKeys);
    game.addDescribed<HPGib>("HPGib");
    game.addDescribed<HeartGib>("HeartGib");
    game.addDescribed<PlayerAttackCont>("PlayerAttackCont");
    game.addDescribed<PlayerAttack>("PlayerAttack").priority(kReadsKeys);
    game.addDescribed<PlayerAttackGhost>("PlayerAttackGhost");
    game.addKind<Miss>("Miss");
    game.addKind<Slice>("Slice");
    game.addDescribed<EnemyHealthBar>("EnemyHealthBar");
    game.addKind<PlayerActCont>("PlayerActCont");
    game.addKind<PlayerItemCont>("PlayerItemCont");
    game.addKind<NoRunObject>("NoRunObject");
    game.addDescribed<VictoryObject>("VictoryObject");
    register_player_patterns(game);
    register_act_scripts(game);
}

}  // namespace gloam
