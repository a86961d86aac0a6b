#pragma once
// The turn controller: alternates the player's menu turn and the monsters' attack turn.
// Custom event 0 advances (ends the current phase, begins the other); custom event 1
// continues (the second half of a phase, once the box or the monsters are ready).
#include "platform/engine/game.h"

namespace gloam {

enum TurnPhase : int { PlayerTurn = 0, EnemyTurn = 1 };

class TurnCont : public gd::Instance {
public:
    static void describe(gd::KindBuilder<TurnCont>& b);
    int turn = PlayerTurn;
    int music = 0;  // handle of the battle track

    void onCreate() override;
    void onUser(int n) override;
    void onRoomEnd() override;
    void onDraw() override {}

private:
    void advance();
    void resume();
};

// The end of a player choice or of an attack pattern.
void advanceTurn(gd::Game& game);
// Run as the menu: the flavour line of a new player turn.
void player_turn_init(gd::Game& game);

void register_turn_cont(gd::Game& game);

}  // namespace gloam
