/*
 * Shared small types and constants: packed colours, rectangles, key codes, pad buttons and
 * alignments. Everything is constexpr or a plain value, so it holds no state.
 */
#pragma once
#include <cstdint>
#include <string>

namespace gd {

// Colours are 24-bit numbers in blue-green-red order (255 is red).
using Colour = std::uint32_t;
constexpr Colour kWhite = 16777215;
constexpr Colour kBlack = 0;
constexpr Colour kRed = 255;
constexpr Colour kLime = 65280;
constexpr Colour kYellow = 65535;
constexpr Colour makeColour(int r, int g, int b) {
    // Each channel keeps its low 8 bits, so 256 wraps to 0. makeColour(0, 255, 0) gives 65280,
    // which is kLime.
    return static_cast<Colour>((r & 255) | ((g & 255) << 8) | ((b & 255) << 16));
}

struct Rect {
    double left = 0, top = 0, right = 0, bottom = 0;  // inclusive edges, room pixels
    bool overlaps(const Rect& o) const {
        // Since edges are inclusive, a rectangle ending at 10 overlaps one starting at 10.
        return left <= o.right && o.left <= right && top <= o.bottom && o.top <= bottom;
    }
    bool contains(double x, double y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

// Virtual key codes (the usual desktop numbering).
namespace vk {
constexpr int Backspace = 8, Tab = 9, Enter = 13, Shift = 16, Ctrl = 17, Alt = 18, Escape = 27,
              Space = 32, PageUp = 33, PageDown = 34, End = 35, Home = 36, Left = 37, Up = 38,
              Right = 39, Down = 40, Delete = 46, F1 = 112;
constexpr int F(int n) { return F1 + n - 1; }
// 'a' is 97 and becomes 65, the code of 'A'.
constexpr int Key(char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }  // 'A'..'Z', '0'..'9'
}  // namespace vk

// The order fixes the numbers, A as 0 to DRight as 15, so Count is 16.
enum class PadButton : int {
    A, B, X, Y, LB, RB, LT, RT, Back, Start, LStick, RStick, DUp, DDown, DLeft, DRight, Count
};
constexpr int kPadSlots = 8;
constexpr int kTouchPoints = 4;

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

}  // namespace gd
