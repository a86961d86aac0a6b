#pragma once
// Invisible trigger areas between rooms; each fires at most once per visit, and none while a
// room change is pending (the avatar may already stand at its arrival point, on another door).
#include <string>

#include "platform/engine/game.h"

namespace gloam {

class RoomDoor : public gd::Instance {
public:
    // Its dumped fields and settings.
    static void describe(gd::KindBuilder<RoomDoor>& b);
    int path_dest = 23;                      // room_intro
    gd::Value dest_x = 20, dest_y = 20;      // a number or the text "player"
    double temp_dest_x = 0, temp_dest_y = 0;
    double fadeSpeed = 0.1;
    int triggered = 0;

    void onCreate() override;
    void onRoomStart() override;
    void onDraw() override {}
    // Works out temp_dest_x/y against the avatar.
    void arrivalPoint(const gd::Instance* player);
};

class Pathway : public RoomDoor {
public:
    // Its dumped fields and settings.
    static void describe(gd::KindBuilder<Pathway>& b);
    void onCollision(gd::Instance& other) override;
};

class Shopway : public RoomDoor {
public:
    // Its dumped fields and settings.
    static void describe(gd::KindBuilder<Shopway>& b);
    void onCollision(gd::Instance& other) override;
};

class Saveway : public RoomDoor {
public:
    // Its dumped fields and settings.
    static void describe(gd::KindBuilder<Saveway>& b);
    std::string place = "Basement";
    void onCollision(gd::Instance& other) override;
};

class Resetway : public RoomDoor {
public:
    // Its dumped fields and settings.
    static void describe(gd::KindBuilder<Resetway>& b);
    void onCollision(gd::Instance& other) override;
};

}  // namespace gloam
