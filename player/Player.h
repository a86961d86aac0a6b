#pragma once
// The local avatar: one instance, kept across rooms.
#include <string>

#include "player/Entity.h"
#include "player/SkinCatalogue.h"

namespace gloam {

// After KeyCont (priority 100), so the avatar reads this frame's action states.
constexpr int kPlayerPriority = 200;

class Player : public Entity, public SkinLook {
public:
    // Its dumped fields and settings.
    static void describe(gd::KindBuilder<Player>& b);
    // Movement.
    double spd = 3, defaultspd = 3, runspd = 5;
    double img_spd = 0.2, defaultimg_spd = 0.2, runimg_spd = 0.3;
    double dir = 270;
    int dirStore = 0;
    double interactRange = 3;
    int primaryEnable = 0;
    int p = 0;
    int auto_down = 0, auto_up = 0, auto_left = 0, auto_right = 0;
    // Online and name tag.
    std::string onlineState = "normal";
    std::string pvpStatus;  // the name tag's challenge marker; the own avatar's stays empty
    std::string playerName;
    double NameColor = 16777215;
    std::string Role2;
    int cooldown = 0;
    // Look and drawing.
    double yOffset = 30;
    double image_index2 = 0;
    int preview = 0;
    double badge_index = 0;

    void onCreate() override;
    void onBeginStep() override;
    void onAlarm(int n) override;
    void onStep() override;
    void onDrawBegin() override;
    void onDraw() override;
    void onDrawGui() override;
    void onRoomStart() override;

    // Steps of the update, in their order; public so the ice slides can drive the motion.
    void scrPlayerDirection();
    void controls();
    void scrVelocityPhysics();
    void scrPlayerOptimizeRegion();
    void scrPlayerLimit();
    void scrPlayerAnimation();
    void adminDrag();

    // Whether the avatar's mask at (px, py) overlaps a wall.
    bool wallAt(double px, double py) const;
    // The interactible the probe finds just ahead, or nullptr.
    gd::Instance* probe() const;
    // The sprite for the current facing among four.
    int facingSprite(int up, int down, int left, int right) const;
    // Height of the walking-down sprite times the vertical scale.
    double walkDownHeight() const;

private:
    void scr_slope(int axis);
    void scr_wall_detect(int axis);
    void countEncounterSteps();
};

// Applies a skin picked in the skin picker to the local player.
void scrPlayerApplySkin(gd::Game& game, double skinId);

}  // namespace gloam
