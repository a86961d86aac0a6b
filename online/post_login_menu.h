#pragma once
// After the login: Continue (or New Game) and Reset, each on to the player load
// through the keyboard rooms; and the reset room.
#include <array>
#include <string>

#include "platform/engine/game.h"

namespace gloam {

constexpr int kMenuChoiceDelay = 80;  // frames from the choice to the room change

class MenuGame : public gd::Instance {
public:
    int p = 0;  // 0 Continue / New Game, 1 Reset, 3 chosen
    double newGame = 0;
    double lv = 1;
    std::string place = "--";
    double fade = 0;
    std::array<double, 2> main_x{}, main_y{};

    void onCreate() override;
    void onStep() override;
    void onAlarm(int n) override;
    void onDraw() override;
    double restX() const;
    double restY(int i) const;
    std::string firstLabel() const { return newGame == 0 ? "New Game" : "Continue"; }
    std::string levelLine() const;
};

void room_menu_setup(gd::Game& game);
void room_reset_setup(gd::Game& game);
void register_post_login_menu(gd::Game& game);

}  // namespace gloam
