#pragma once
// The title room: its set-up prepares a clean session; MainMenu offers log in,
// registration and exit (the touch-control screen on Android).
#include <array>
#include <string>

#include "platform/engine/game.h"

namespace gloam {

class MainMenu : public gd::Instance {
public:
    int p = 0;  // 0 Acceder, 1 Registrarse, 2 Salir, 3 chosen
    int stuck = 0, zovload = 0;
    std::array<double, 3> main_x{}, main_y{};
    double newHeartX = 40, newHeartY = 0;
    double fades = 1;
    double color = 0;
    double zovfade = 0;

    void onCreate() override;
    void onStep() override;
    void onAlarm(int n) override;
    void onDraw() override;
    // Rest position of label i.
    double restY(int i) const;
};

class AndroidMenu : public gd::Instance {
public:
    int p = 1;  // 1 on-screen d-pad, 2 virtual stick
    void onCreate() override;
    void onStep() override;
    void onDraw() override {}
    void onDrawGui() override;
};

// The service's registration page: the installation's, else the /register page of
// the server in use.
std::string registration_page(gd::Game& game);

void room_mainmenu_setup(gd::Game& game);
void register_title_menu(gd::Game& game);

}  // namespace gloam
