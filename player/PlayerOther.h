#pragma once
// Another logged-in player's avatar. The service client creates, moves and
// destroys it and sets `player_id` and `name`; the game adds looks, visibility
// rules, the duel marker, badges and the admin name copy.
#include <cstdint>
#include <string>

#include "platform/engine/game.h"
#include "player/SkinCatalogue.h"

namespace gloam {

constexpr int kPlaceholderSprite = 406;

class PlayerOther : public gd::Instance, public SkinLook {
public:
    // Its dumped fields and settings.
    static void describe(gd::KindBuilder<PlayerOther>& b);
    // Set by the service client.
    std::int64_t player_id = 0;
    std::string name;

    std::int64_t PlayerID = -1;
    std::string playerName;
    double yOffset = 30;
    int ghostOther = 1;
    double NameColor = 16777215;
    std::string Role2;
    std::string pvpStatus;
    double badge_index = -1;
    std::string tuvrisstate;
    int preview = 1;

    void onCreate() override;
    void onAlarm(int n) override;
    void onStep() override;
    void onDrawBegin() override;
    void onDraw() override;
    void onMousePressed(int button) override;

    // Whether this avatar is shown against the local house layer.
    static bool layerShows(const std::string& other, const std::string& local);

private:
    void checkLook();
};

}  // namespace gloam
