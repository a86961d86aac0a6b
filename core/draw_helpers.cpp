/*
 * Draws outlined text and sprites, name tags and shop rows, and wraps or shortens strings. An
 * outline is a set of black copies shifted by one pixel in eight directions, with the real picture
 * painted over them. The string functions decode UTF-8 to code points first, so a cut cannot fall
 * inside a multi-byte character.
 */
#include "core/draw_helpers.h"

#include <algorithm>
#include <vector>

#include "platform/engine/fonts.h"

namespace gloam {

namespace {

constexpr int kOffsets[8][2] = {{-1, 0}, {1, 0}, {0, 1}, {0, -1}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};

std::string encode(const std::u32string& s, size_t from, size_t count) {
    std::string out;
    for (size_t i = from; i < from + count && i < s.size(); ++i) out += gd::encodeUtf8(s[i]);
    return out;
}

// The centre pass comes last so that it covers the black copies, and restoring the colour before
// it also leaves the caller's colour in place.
template <class Pass>
void outlined(gd::Game& game, Pass pass) {
    const gd::Colour c = game.colour();
    game.setColour(gd::kBlack);
    for (const auto& o : kOffsets) pass(o[0], o[1]);
    game.setColour(c);
    pass(0, 0);
}

}  // namespace

void draw_text_outline(gd::Game& game, double x, double y, std::string_view text) {
    outlined(game, [&](int dx, int dy) { game.drawText(x + dx, y + dy, text); });
}

void draw_sprite_outline(gd::Instance& self, int sprite, double frame, double x, double y) {
    gd::Game& g = self.game();
    for (const auto& o : kOffsets)
        g.drawSpriteExt(sprite, frame, x + o[0], y + o[1], 1, 1, 0, gd::kBlack, self.image_alpha);
    g.drawSpriteExt(sprite, frame, x, y, 1, 1, 0, self.image_blend, self.image_alpha);
}

// Style 2 shows neither name nor badge, but colour and alignment are still reset at the end. The
// font is not put back.
void draw_outline_name(gd::Instance& self, std::string_view name, double height, int /*font*/, gd::Colour colour,
                       double, double, double) {
    gd::Game& g = self.game();
    const int style = g.globalOr("name_style", gd::Value(0)).i();
    if (style != 2) {
        g.setFont(style == 1 ? "bit_overworld" : "mars_overworld");
        g.setHAlign(gd::HAlign::Center);
        g.setVAlign(gd::VAlign::Middle);
        g.setColour(colour);
        const double ny = self.y - height;
        draw_text_outline(g, self.x, ny, name);
        // An index of -1 means no badge. With self.x 100 and a name 40 wide, the badge goes to 100
        // - 20 - 5 = 75.
        const int badge = self.get("badge_index").i();
        if (badge != -1) {
            int spr = g.spriteNumber("sprBadge");
            if (spr >= 0) g.drawSprite(spr, badge, self.x - g.textWidth(name) / 2 - 5, ny);
        }
    }
    g.setColour(gd::kWhite);
    g.setHAlign(gd::HAlign::Left);
    g.setVAlign(gd::VAlign::Top);
}

void draw_item(gd::Game& game, double x, double y, std::string_view name, const gd::Value& price,
               const gd::Value& hp, bool selected) {
    game.setFont("bit_overworld");
    game.setColour(selected ? gd::kYellow : gd::kWhite);
    game.drawText(x, y, name);
    // An hp of "0" ends the row after the name, so the price is not shown either.
    if (hp.str() == "0") return;
    double px = x + game.textWidth(name);
    std::string heal = "(+HP " + hp.str() + ")";
    game.setColour(gd::kLime);
    game.drawText(px, y, heal);
    if (price.str() == "0") return;
    px += game.textWidth(heal);
    game.setColour(8421504);
    game.drawText(px, y, "(" + price.str() + "G)");
}

void draw_level_colour(gd::Game& game, double /*level*/) { game.setColour(gd::kWhite); }

std::string string_wordwrap_width(gd::Game& game, std::string_view text, double width, const gd::Value& brk,
                                  bool split) {
    const std::string br = brk.isNumber() ? std::string("#") : brk.text();
    std::u32string rest = gd::decodeUtf8(text);
    std::string out;
    // p counts the characters tried on the current line, lastSpace those up to and including its
    // last space. With "aa bb" and room for four characters, p = 5 is too wide and lastSpace is 3,
    // giving "aa ", the break, then "bb".
    size_t p = 1, lastSpace = 0;
    while (p <= rest.size()) {
        if (game.textWidth(encode(rest, 0, p)) > width) {
            size_t move = 0;
            if (lastSpace > 0) move = lastSpace;
            // Break a word only when at least one character moves; else a
            // character wider than the width would loop forever.
            else if (split && p > 1) move = p - 1;
            if (move > 0) {
                out += encode(rest, 0, move) + br;
                rest.erase(0, move);
                p = 1;
                lastSpace = 0;
                continue;
            }
        }
        if (rest[p - 1] == U' ') lastSpace = p;
        ++p;
    }
    return out + encode(rest, 0, rest.size());
}

std::string string_limit(std::string_view text, int width, std::string_view ending) {
    std::u32string t = gd::decodeUtf8(text);
    const size_t endLen = gd::decodeUtf8(ending).size();
    // Width 8 with ending "..." cuts ten characters to five plus the ending. Width 2 is raised to
    // 3, so limit - endLen cannot drop below zero.
    const size_t limit = std::max<size_t>(width < 0 ? 0 : static_cast<size_t>(width), endLen);
    if (t.size() <= limit) return std::string(text);
    t.resize(limit - endLen);
    return encode(t, 0, t.size()) + std::string(ending);
}

}  // namespace gloam
