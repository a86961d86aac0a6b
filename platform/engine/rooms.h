#pragma once
// Rooms: the table by number, the room being played with its views, background layers and
// tiles, and room changes, which happen at the frame's safe point. Game forwards its own
// calls here.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "room.h"

namespace gd {

class Game;

class Rooms {
public:
    explicit Rooms(Game& game) : game_(game) {}

    RoomDef& define(int number);               // name from the RoomNumberTable
    RoomDef& define(const std::string& name);  // throws when the table has no such room
    bool exists(int number) const;             // in the RoomNumberTable, or defined
    bool defined(int number) const { return defs_.count(number) != 0; }
    int number(std::string_view name) const;   // -1 when unknown
    std::string name(int number) const;        // "" when unknown

    const RoomDef& current() const { return current_; }
    View& view(int n) { return views_[n & 1]; }
    const View& view(int n) const { return views_[n & 1]; }
    std::vector<BackgroundLayer>& backgrounds() { return backgrounds_; }
    const std::vector<TileRect>& tiles() const { return tiles_; }  // deepest first

    void go(int number);  // at the next safe point; unknown rooms ignored
    bool changePending() const { return pending_ >= 0; }
    int pending() const { return pending_; }
    void setFirst(int number) { first_ = number; }
    int first() const { return first_; }

    // Room exit for everyone, then the new room: walls, placed instances and their settings,
    // followed kinds, the set-up code, room-start handlers. Only at a safe point.
    void enter(int number);
    // Views keep their followed instance inside their borders and stay inside the room.
    void followViews();
    // A view of a followed kind that follows no instance takes a new one of that kind at
    // once, as a room entry would.
    void followCreated(Instance& inst);

private:
    void createWalls();

    Game& game_;
    std::map<int, RoomDef> defs_;
    RoomDef current_;
    View views_[2];
    std::vector<BackgroundLayer> backgrounds_;
    std::vector<TileRect> tiles_;
    int pending_ = -1;
    int first_ = 0;
};

}  // namespace gd
