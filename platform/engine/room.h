#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "types.h"
#include "value.h"

namespace gd {

class Game;
class Instance;

struct View {
    bool enabled = false;
    double x = 0, y = 0, w = 640, h = 480;         // region of the room shown
    int portX = 0, portY = 0, portW = 640, portH = 480;  // where on the screen
    int follow = -1;                               // instance id, or -1
    std::string followKind;                        // or the first instance of this kind at room entry
    double hborder = 0, vborder = 0;               // keep the followed instance this far inside
};

struct BackgroundLayer {
    int sprite = -1;
    double hspeed = 0;   // pixels per frame of horizontal scroll
    double alpha = 1;
    bool tiled = true;
    double offset = 0;   // current scroll
};

struct PlacedInstance {
    std::string kind;
    double x = 0, y = 0;
    // Applied by field name after the instance's own creation ("text[1]" reaches an array).
    std::vector<std::pair<std::string, Value>> settings;
    std::function<void(Instance&)> code;  // optional per-instance set-up code, after settings
};

// A wall of a room file: a rectangle, or a polygon when `poly` is not empty. The engine
// turns each into an instance of `kind` whose mask is the shape, so walls collide through
// the one collision path.
struct WallShape {
    std::string kind = "Solid";
    double x = 0, y = 0, w = 0, h = 0;
    std::vector<std::pair<double, double>> poly;
    int sprite = -1;  // the room mask this shape stands for, when the wall carries one
    bool isPoly() const { return !poly.empty(); }
};

// Tiles of a room file: one sprite frame repeated over a rectangle (w, h 0: drawn once).
struct TileRect {
    int sprite = -1;
    int frame = 0;
    double x = 0, y = 0, w = 0, h = 0;
    double depth = 1000000;
};

struct RoomDef {
    int number = -1;
    std::string name;
    int width = 640, height = 480;
    View views[2];
    std::vector<BackgroundLayer> backgrounds;
    std::vector<PlacedInstance> instances;
    std::vector<WallShape> walls;
    std::vector<TileRect> tiles;
    std::function<void(Game&)> setup;  // the room's own code, after every placed instance
    Colour backColour = 0;

    PlacedInstance& place(std::string kind, double x, double y,
                          std::vector<std::pair<std::string, Value>> settings = {}) {
        instances.push_back({std::move(kind), x, y, std::move(settings), {}});
        return instances.back();
    }
};

}  // namespace gd
