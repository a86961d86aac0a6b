#pragma once
// Drawing and text helpers many screens share. They draw with the current
// drawing state (font, colour, alignment, opacity) the caller set.
#include <string>
#include <string_view>

#include "platform/engine/game.h"

namespace gloam {

// Text with a one-pixel black outline; the colour is left as it was found.
void draw_text_outline(gd::Game& game, double x, double y, std::string_view text);
// A sprite frame outlined in black, tinted with self's blend colour, at self's opacity.
void draw_sprite_outline(gd::Instance& self, int sprite, double frame, double x, double y);
// The name tag over an avatar (self), by `name_style`; font and the trailing values are ignored.
void draw_outline_name(gd::Instance& self, std::string_view name, double height, int font, gd::Colour colour,
                       double = 0, double = 0, double = 0);
// One row of the shop list.
void draw_item(gd::Game& game, double x, double y, std::string_view name, const gd::Value& price,
               const gd::Value& hp, bool selected);
void draw_level_colour(gd::Game& game, double level);

// Inserts breaks so no line is wider than width pixels in the current font.
// brk: a number gives "#", a text is inserted as it is.
std::string string_wordwrap_width(gd::Game& game, std::string_view text, double width, const gd::Value& brk,
                                  bool split);
// Caps text at max(width, length of ending) characters, ending included.
std::string string_limit(std::string_view text, int width, std::string_view ending);

}  // namespace gloam
