#pragma once
// The duel opponent: the other player as the only monster, its look, name and HP from the
// opponent's synced values and the per-skin duel tables. It carries DuelState and the death
// timer, draws the opponent's information box and gives the victory once the opponent has
// gone. PlayerOtherHeart is the opponent's heart as the service moves it during a duel.
#include <string>

#include "battle/Enemy.h"

namespace gloam {

class PlayerEnemy : public Enemy {
public:
    static void describe(gd::KindBuilder<PlayerEnemy>& b);
    double PlayerID = 0;
    double PlayerSkin = 0, PlayerSkinOutfit = 0;
    double PlayerSkinSelf = 0, PlayerSkinOutfitSelf = 0;
    int pvpState = 1, pvpState2 = 0;
    double fleeTimer = 60;
    int turnRequested = 0;  // this side's choice has sent its pvp_turn pair
    int seen = 0;           // the opponent has been seen in the duel session
    int waited = 0;         // frames without having seen it
    int lookRead = 0;

    void onCreate() override;
    void onStep() override;
    void onAlarm(int n) override;
    void onUser(int n) override;
    void onDrawGuiEnd() override;

    // The line of the current DuelState.
    std::string state_line() const;

private:
    void read_look();
    void win();
};

class PlayerOtherHeart : public gd::Instance {
public:
    static void describe(gd::KindBuilder<PlayerOtherHeart>& b);
    double player_id = 0;  // set by the service
    std::string name;
    double PlayerID = 0;
    int active = 0, PVPactive = 0;
    void onCreate() override;
    void onStep() override;
    void onDraw() override;
};

void register_player_enemy(gd::Game& game);

}  // namespace gloam
