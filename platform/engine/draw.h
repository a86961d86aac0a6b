#pragma once
// The frame's draw calls as data: the headless backend logs them, the SDL backend
// renders them. Room coordinates inside a view, overlay coordinates for view -1.
#include <string>
#include <vector>

#include "types.h"

namespace gd {

// Tiles: one frame repeated over the rectangle x, y, x2 (width), y2 (height), placed by its top-left.
enum class DrawOp { Sprite, SpritePart, SpriteStretched, Rect, RoundRect, Line, Text, Background, Clear, Tiles };

struct DrawCmd {
    DrawOp op = DrawOp::Sprite;
    int view = 0;        // 0 or 1, or -1 for the screen overlay
    int asset = -1;      // sprite or font number
    int frame = 0;
    double x = 0, y = 0, x2 = 0, y2 = 0;  // x2,y2: rectangle corner, line end, stretch size
    double xscale = 1, yscale = 1, angle = 0;
    int partLeft = 0, partTop = 0, partW = 0, partH = 0;  // SpritePart: the part of the frame
    Colour colour = kWhite;
    double alpha = 1;
    bool outline = false;
    HAlign halign = HAlign::Left;
    VAlign valign = VAlign::Top;
    std::string text;
};

const char* drawOpName(DrawOp op);

}  // namespace gd
