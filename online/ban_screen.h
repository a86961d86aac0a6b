#pragma once
// The ban room: a backdrop, the reason in quotes and the days left. No way on.
#include <string>

#include "platform/engine/game.h"

namespace gloam {

class BanMenu : public gd::Instance {
public:
    void onCreate() override;
    void onDraw() override {}
    void onDrawGui() override;
};

class BanReason : public gd::Instance {
public:
    void onDraw() override {}
    void onDrawGui() override;
};

class BanDuration : public gd::Instance {
public:
    void onDraw() override {}
    void onDrawGui() override;
};

// The reason as shown: quoted, the fixed text for a blank one, wrapped at 400 pixels
// in the current font and cut after 100 characters.
std::string ban_reason_text(gd::Game& game);
std::string ban_duration_text(gd::Game& game);

void register_ban_screen(gd::Game& game);


}  // namespace gloam
