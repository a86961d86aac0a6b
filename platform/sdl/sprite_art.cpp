/*
 * Draws placeholder-style sprite pictures from their descriptions and packs them into atlas pages.
 * buildAtlas walks the sprite table and calls drawFrame for every frame of the rows it takes;
 * drawFrame wraps a new image in a Painter, picks a drawing routine by the sprite's look, and then
 * lets certain sprite names replace or add to the result. The finished images are sorted by height
 * and copied onto shared pages, and their positions are what Atlas::find later returns by sprite
 * number. No clock or random source is used, so variation between sprites comes from their
 * numbers, colours and sizes.
 */
#include "sprite_art.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

namespace gd::art {

namespace {

// Channels are ints so sums and products can leave 0..255 for a moment; scale and mix clamp before
// returning.
struct Rgb {
    int r, g, b;
};

Rgb fromColour(Colour c) { return {static_cast<int>(c & 255), static_cast<int>((c >> 8) & 255), static_cast<int>((c >> 16) & 255)}; }
// k above 1 brightens: 220 at 1.2 would be 264 and is clamped to 255. Fractions are cut off, not
// rounded.
Rgb scale(Rgb c, double k) {
    auto f = [k](int v) { return std::clamp(static_cast<int>(v * k), 0, 255); };
    return {f(c.r), f(c.g), f(c.b)};
}
// t 0 gives a and 1 gives b: from 100 to 200 at 0.25 is 125.
Rgb mix(Rgb a, Rgb b, double t) {
    auto f = [t](int x, int y) { return std::clamp(static_cast<int>(x + (y - x) * t), 0, 255); };
    return {f(a.r, b.r), f(a.g, b.g), f(a.b, b.b)};
}
std::uint32_t px(Rgb c, int a = 255) { return rgba(c.r, c.g, c.b, a); }

// A small deterministic hash so each sprite number gets its own details.
std::uint32_t hash(std::uint32_t v) {
    // Shifts with xor and odd multipliers can be undone, so different inputs give different
    // results. Zero stays zero, which background has to avoid.
    v ^= v >> 16;
    v *= 0x7feb352dU;
    v ^= v >> 15;
    v *= 0x846ca68bU;
    v ^= v >> 16;
    return v;
}

// Works on an image it doesn't own, so the image must outlive it. Pixels are replaced, not
// blended, even when the new colour is partly transparent: what is drawn last wins.
class Painter {
public:
    explicit Painter(Image& im) : im_(im) {}
    // The shapes here write through this check, so the drawing routines may let them stick out of
    // the image without testing for it.
    void set(int x, int y, std::uint32_t c) {
        if (x >= 0 && y >= 0 && x < im_.w && y < im_.h) im_.px[static_cast<size_t>(y) * im_.w + x] = c;
    }
    std::uint32_t get(int x, int y) const {
        return (x >= 0 && y >= 0 && x < im_.w && y < im_.h) ? im_.at(x, y) : 0;
    }
    // Reversed bounds draw nothing, and large boxes are cut to the image before the loop.
    void fill(int x0, int y0, int x1, int y1, std::uint32_t c) {  // inclusive
        for (int y = std::max(0, y0); y <= std::min(im_.h - 1, y1); ++y)
            for (int x = std::max(0, x0); x <= std::min(im_.w - 1, x1); ++x) set(x, y, c);
    }
    // The border grows inward from the box: t 2 on 0..9 covers columns 0, 1, 8 and 9.
    void frame(int x0, int y0, int x1, int y1, int t, std::uint32_t c) {
        fill(x0, y0, x1, y0 + t - 1, c);
        fill(x0, y1 - t + 1, x1, y1, c);
        fill(x0, y0, x0 + t - 1, y1, c);
        fill(x1 - t + 1, y0, x1, y1, c);
    }
    // Ellipse inscribed in the pixel box.
    void ellipse(double x0, double y0, double x1, double y1, std::uint32_t c) {
        // The box is inclusive, hence the +1, and pixels are tested at their centres. For 0..9 the
        // centre and radius are both 5, so column 0 sits at u = -0.9 and the shape touches the box
        // on each side.
        double cx = (x0 + x1 + 1) / 2, cy = (y0 + y1 + 1) / 2, rx = (x1 - x0 + 1) / 2, ry = (y1 - y0 + 1) / 2;
        if (rx <= 0 || ry <= 0) return;
        for (int y = static_cast<int>(std::floor(y0)); y <= static_cast<int>(std::ceil(y1)); ++y)
            for (int x = static_cast<int>(std::floor(x0)); x <= static_cast<int>(std::ceil(x1)); ++x) {
                double u = (x + 0.5 - cx) / rx, v = (y + 0.5 - cy) / ry;
                if (u * u + v * v <= 1.0) set(x, y, c);
            }
    }
    void roundRect(int x0, int y0, int x1, int y1, int r, std::uint32_t c) {
        // The radius is limited to half the shorter side, so the corner zones can't cross.
        r = std::max(0, std::min({r, (x1 - x0) / 2, (y1 - y0) / 2}));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                // dx and dy are the distances into a corner zone, 0 along the straight parts. The
                // extra r / 2 makes corners slightly fuller: for r 4 the limit is 18, so (3, 3) is
                // drawn and (4, 2), at 20, is not.
                int dx = x < x0 + r ? x0 + r - x : x > x1 - r ? x - (x1 - r) : 0;
                int dy = y < y0 + r ? y0 + r - y : y > y1 - r ? y - (y1 - r) : 0;
                if (dx * dx + dy * dy <= r * r + r / 2) set(x, y, c);
            }
    }
    // Darkens every opaque pixel next to a transparent one: readable silhouettes.
    void outline(Rgb c) {
        std::vector<std::uint32_t> copy = im_.px;
        // Nonzero alpha counts as opaque and the outside of the image as transparent. A shape
        // touching the border therefore gets an edge there, and the line is drawn on the shape's
        // own outer pixels, so the silhouette doesn't grow.
        auto opaque = [&](int x, int y) {
            return x >= 0 && y >= 0 && x < im_.w && y < im_.h && (copy[static_cast<size_t>(y) * im_.w + x] >> 24) != 0;
        };
        for (int y = 0; y < im_.h; ++y)
            for (int x = 0; x < im_.w; ++x)
                if (opaque(x, y) && (!opaque(x - 1, y) || !opaque(x + 1, y) || !opaque(x, y - 1) || !opaque(x, y + 1)))
                    set(x, y, px(c));
    }
    Image& img() { return im_; }
    int w() const { return im_.w; }
    int h() const { return im_.h; }

private:
    Image& im_;
};

// A walking person: head, body, arms and legs that alternate over four frames.
void figure(Painter& p, const SpriteInfo& s, int frame) {
    Rgb body = fromColour(s.colour);
    // Separate bits of one hash choose the looks: the lowest two the skin tone in four steps, bit
    // 4 the belt, and those from bit 8 up the hair. The frame number isn't part of it, so a figure
    // keeps its looks while walking.
    std::uint32_t hv = hash(static_cast<std::uint32_t>(s.number) * 2654435761U);
    Rgb skin = mix(Rgb{236, 196, 160}, Rgb{120, 80, 55}, (hv & 3) / 4.0);
    Rgb hair = scale(mix(body, Rgb{60, 40, 20}, 0.6), 0.8);
    Rgb legs = scale(body, 0.55);
    int W = p.w(), H = p.h();
    // Too small for limbs, so a plain block of the body colour stands in.
    if (W < 4 || H < 4) {
        p.fill(0, 0, W - 1, H - 1, px(body));
        return;
    }
    int phase = frame % 4;  // 0 and 2 stand, 1 and 3 step with opposite legs
    int swing = phase == 1 ? 1 : phase == 3 ? -1 : 0;
    double cx = W / 2.0;
    // Sizes are shares of the image with lower limits, so small figures keep their parts. At 20 by
    // 30 the head is 10 high and 9 wide, the body runs from row 9 to 22 and is 9 wide, and legs
    // and stride are 2.
    int headH = std::max(3, static_cast<int>(H * 0.34));
    int headW = std::max(3, std::min(W - 2, static_cast<int>(headH * 0.95)));
    int bodyTop = headH - 1, bodyBottom = static_cast<int>(H * 0.74);
    int bodyW = std::max(2, static_cast<int>(W * 0.46));
    int legW = std::max(1, static_cast<int>(W * 0.14));
    int stride = std::max(1, static_cast<int>(W * 0.1));
    int bob = phase % 2;  // the body dips a pixel on a step
    // legs
    int lx = static_cast<int>(cx - bodyW / 2.0 + 1) + swing * stride;
    int rx = static_cast<int>(cx + bodyW / 2.0 - legW - 1) - swing * stride;
    // The foot of one leg ends a row higher on a step, so it looks lifted.
    p.fill(lx, bodyBottom, lx + legW - 1, H - 1 - (swing > 0 ? 1 : 0), px(legs));
    p.fill(rx, bodyBottom, rx + legW - 1, H - 1 - (swing < 0 ? 1 : 0), px(legs));
    // arms swing against the legs
    int armW = std::max(1, legW - 1);
    int ay = bodyTop + 2 + bob;
    int armLen = std::max(2, (bodyBottom - bodyTop) - 2);
    int alx = static_cast<int>(cx - bodyW / 2.0) - armW;
    int arx = static_cast<int>(cx + bodyW / 2.0);
    p.fill(alx, ay - swing, alx + armW - 1, ay + armLen - swing, px(skin));
    p.fill(arx, ay + swing, arx + armW - 1, ay + armLen + swing, px(skin));
    // body
    p.roundRect(static_cast<int>(cx - bodyW / 2.0), bodyTop + bob, static_cast<int>(cx + bodyW / 2.0) - 1,
                bodyBottom + 1, std::max(1, bodyW / 5), px(body));
    if ((hv >> 4) & 1)  // a belt on some looks
        p.fill(static_cast<int>(cx - bodyW / 2.0), bodyBottom - 1, static_cast<int>(cx + bodyW / 2.0) - 1, bodyBottom - 1,
               px(scale(body, 0.4)));
    // head, hair and eyes
    int hx0 = static_cast<int>(cx - headW / 2.0), hy0 = bob;
    p.ellipse(hx0, hy0, hx0 + headW - 1, hy0 + headH - 1, px(skin));
    // Three head styles: a rounded cap of hair, a straight band one pixel wider than the head on
    // both sides, or a cap in a lighter tone of the clothes.
    int hairStyle = (hv >> 8) % 3;
    if (hairStyle == 0) p.ellipse(hx0, hy0, hx0 + headW - 1, hy0 + headH / 2, px(hair));
    if (hairStyle == 1) p.fill(hx0 - 1, hy0, hx0 + headW, hy0 + std::max(1, headH / 4), px(hair));
    if (hairStyle == 2) p.ellipse(hx0 - 1, hy0 - 1, hx0 + headW, hy0 + headH / 3, px(scale(body, 1.2)));
    int eyeY = hy0 + headH * 3 / 5;
    p.set(static_cast<int>(cx - headW / 4.0), eyeY, rgba(20, 20, 30));
    p.set(static_cast<int>(cx + headW / 4.0), eyeY, rgba(20, 20, 30));
    // Comes last, since it traces the silhouette of the parts drawn so far.
    p.outline(scale(body, 0.3));
}

void heart(Painter& p, const SpriteInfo& s, int frame) {
    Rgb c = fromColour(s.colour);
    int W = p.w(), H = p.h();
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // Maps pixel centres onto the curve (u² + v² - 1)³ = u²v³ and fills where the left
            // side is not greater. u runs from about -1.25 to 1.25; v is flipped to point up and
            // shifted by 0.25, so it runs from about 1.5 at the top to -1 at the bottom, where the
            // curve has its tip.
            double u = ((x + 0.5) / W - 0.5) * 2.5;
            double v = (0.5 - (y + 0.5) / H) * 2.5 + 0.25;
            double a = u * u + v * v - 1;
            if (a * a * a - u * u * v * v * v <= 0) p.set(x, y, px(c));
        }
    if (frame % 2 == 1 && W >= 8) {  // the second frame is cracked
        for (int y = 0; y < H; ++y) {
            // The crack zigzags: two rows at the middle column, two rows one to the left, and so
            // on. Colour 0 makes these pixels transparent, so what lies behind shows through.
            int x = W / 2 + ((y / 2) % 2 == 0 ? 0 : -1);
            p.set(x, y, 0);
        }
    }
    if (W >= 10) p.set(W / 4 + 1, H / 4 + 1, rgba(255, 255, 255));  // a highlight
}

void bullet(Painter& p, const SpriteInfo& s, int) {
    Rgb c = fromColour(s.colour);
    int W = p.w(), H = p.h();
    p.ellipse(0, 0, W - 1, H - 1, px(scale(c, 0.7)));
    // A lighter core inside the darker disc: in a 10-pixel image the disc spans 0 to 9 and the
    // core 2 to 7.
    p.ellipse(W * 0.2, H * 0.2, W * 0.8 - 1, H * 0.8 - 1, px(mix(c, Rgb{255, 255, 255}, 0.5)));
}

void box(Painter& p, const SpriteInfo& s, int frame) {
    Rgb c = fromColour(s.colour);
    int W = p.w(), H = p.h();
    if (W < 5 || H < 5) {
        p.fill(0, 0, W - 1, H - 1, px(mix(c, Rgb{255, 255, 255}, 0.7)));
        return;
    }
    p.fill(0, 0, W - 1, H - 1, rgba(0, 0, 0));
    p.frame(0, 0, W - 1, H - 1, 2, rgba(255, 255, 255));
    // Starts at 3 while the white border covers 0 and 1, leaving a one-pixel black gap between the
    // two lines.
    p.frame(3, 3, W - 4, H - 4, 1, px(mix(c, Rgb{255, 255, 255}, 0.3)));
    // The frame number is shown as that many 2 by 2 marks: none on frame 0, and on frame 2 marks
    // at columns 5 and 8. The width test stops the row at the edge.
    for (int k = 0; k < frame && 6 + k * 3 < W; ++k) p.fill(5 + k * 3, 5, 6 + k * 3, 6, rgba(255, 255, 255));
}

void button(Painter& p, const SpriteInfo& s, int frame) {
    Rgb c = fromColour(s.colour);
    int W = p.w(), H = p.h();
    double lift = frame == 0 ? 0.45 : frame == 1 ? 0.8 : 0.25;  // normal, lit, pressed
    int r = std::max(1, std::min(W, H) / 5);
    // Full colour first, then a shaded copy two pixels smaller on each side, which leaves a bright
    // rim.
    p.roundRect(0, 0, W - 1, H - 1, r, px(c));
    p.roundRect(2, 2, W - 3, H - 3, std::max(0, r - 2), px(scale(c, lift)));
    // an arrow mark so the shape reads as something to press
    int mx = W / 4, my = H / 2, len = std::max(1, std::min(W, H) / 5);
    // Columns shrink as k grows, so the mark points right: with len 2 they are 5, 3 and 1 pixels
    // high.
    for (int k = 0; k <= len; ++k) p.fill(mx + k, my - (len - k), mx + k, my + (len - k), px(mix(c, Rgb{255, 255, 255}, 0.6)));
}

void panel(Painter& p, const SpriteInfo& s, int frame) {
    Rgb c = fromColour(s.colour);
    int W = p.w(), H = p.h();
    // Border thickness follows the size, from 1 to 3: a panel 16 wide gets at most 2.
    int t = std::max(1, std::min({3, W / 8, H / 8}));
    p.fill(0, 0, W - 1, H - 1, px(scale(c, 0.25), 240));
    p.frame(0, 0, W - 1, H - 1, t, px(c));
    if (W > 2 * t + 4 && H > 2 * t + 4) p.frame(t + 1, t + 1, W - t - 2, H - t - 2, 1, px(mix(c, Rgb{255, 255, 255}, 0.5)));
    // each frame marks a different tab along the top
    int tabs = std::max(1, s.frames);
    // A panel 60 wide with t 3 and 4 frames has tabs 12 apart. Frame 2 then starts at 5 + 24 = 29
    // and ends at 39, leaving a column free before the next place.
    int tw = std::max(2, (W - 2 * t - 4) / tabs);
    int x0 = t + 2 + (frame % tabs) * tw;
    p.fill(x0, t + 3, x0 + tw - 2, t + 3 + std::max(1, H / 20), px(mix(c, Rgb{255, 255, 255}, 0.7)));
}

void portrait(Painter& p, const SpriteInfo& s, int frame) {
    Rgb c = fromColour(s.colour);
    int W = p.w(), H = p.h();
    // The offset gives another hash input than figure uses, so the skin chosen here is independent
    // of the walking sprite's.
    std::uint32_t hv = hash(static_cast<std::uint32_t>(s.number) + 77U);
    Rgb skin = mix(Rgb{240, 200, 165}, Rgb{130, 90, 60}, (hv & 3) / 4.0);
    // This fills the image completely, so the outline call at the end finds no transparent
    // neighbour inside and darkens just the outermost pixels.
    p.fill(0, 0, W - 1, H - 1, px(scale(c, 0.35)));
    p.ellipse(W * 0.18, H * 0.1, W * 0.82 - 1, H * 0.95 - 1, px(skin));
    p.ellipse(W * 0.14, H * 0.04, W * 0.86 - 1, H * 0.4, px(scale(mix(c, Rgb{50, 30, 10}, 0.5), 0.9)));
    int ey = static_cast<int>(H * 0.52), ew = std::max(1, W / 12);
    p.fill(W * 0.33 - ew / 2, ey, W * 0.33 + ew / 2, ey + ew, rgba(25, 25, 40));
    p.fill(W * 0.67 - ew / 2, ey, W * 0.67 + ew / 2, ey + ew, rgba(25, 25, 40));
    int my = static_cast<int>(H * 0.75);
    if (frame % 2 == 0) p.fill(W * 0.38, my, W * 0.62, my, rgba(120, 40, 40));  // closed mouth
    else p.ellipse(W * 0.4, my - 2, W * 0.6, my + 2, rgba(90, 20, 30));     // talking
    p.outline(scale(c, 0.2));
}

// Also the fallback for looks that drawFrame doesn't know.
void prop(Painter& p, const SpriteInfo& s, int frame) {
    Rgb c = fromColour(s.colour);
    int W = p.w(), H = p.h();
    if (W < 4 || H < 4) {
        p.fill(0, 0, W - 1, H - 1, px(c));
        return;
    }
    int bob = frame % 2;
    p.ellipse(0, H * 0.75, W - 1, H - 1, rgba(0, 0, 0, 90));  // its shadow
    // On odd frames the top moves down a pixel while the bottom stays, so the shape squashes
    // instead of sliding. The body overwrites the shadow where they meet.
    p.roundRect(1, bob, W - 2, H - 2, std::max(1, std::min(W, H) / 4), px(c));
    p.fill(2, bob + 1, W - 3, bob + std::max(1, H / 5), px(mix(c, Rgb{255, 255, 255}, 0.35)));
    p.outline(scale(c, 0.35));
}

void wall(Painter& p, const SpriteInfo& s, int) {
    Rgb c = fromColour(s.colour);
    int W = p.w(), H = p.h();
    p.fill(0, 0, W - 1, H - 1, px(c));
    if (W < 6 || H < 6) return;
    Rgb mortar = scale(c, 0.6);
    // Courses are 5 rows high with joints every 10 columns, and odd courses start at 5 so joints
    // don't line up. The last joint may reach below the image; fill cuts it.
    for (int y = 0; y < H; y += 5) {
        p.fill(0, y, W - 1, y, px(mortar));
        int off = (y / 5) % 2 ? 5 : 0;
        for (int x = off; x < W; x += 10) p.fill(x, y, x, y + 4, px(mortar));
    }
}

void icon(Painter& p, const SpriteInfo& s, int frame) {
    Rgb c = fromColour(s.colour);
    int W = p.w(), H = p.h();
    p.ellipse(0, 0, W - 1, H - 1, px(scale(c, 0.6)));
    p.ellipse(1, 1, W - 2, H - 2, px(c));
    // a diamond whose size tells the frames apart
    int cx = W / 2, cy = H / 2, r = std::max(1, (std::min(W, H) / 2 - 2) * (1 + frame % 4) / 4);
    for (int y = -r; y <= r; ++y)
        for (int x = -r + std::abs(y); x <= r - std::abs(y); ++x) p.set(cx + x, cy + y, px(scale(c, 0.35)));
}

void textIcon(Painter& p, const SpriteInfo& s, int frame) {
    Rgb c = fromColour(s.colour);
    int W = p.w(), H = p.h();
    int bodyH = std::max(2, H * 3 / 4);
    p.roundRect(0, 0, W - 1, bodyH - 1, std::max(1, std::min(W, H) / 4), px(c));
    // The tail narrows downward: 16 high gives a body of 12 and four tail rows, 5, 4, 3 and 2
    // pixels wide.
    for (int k = 0; k < H - bodyH; ++k) p.fill(W / 3, bodyH + k, W / 3 + (H - bodyH - k), bodyH + k, px(c));
    int dots = 1 + frame % 3;
    for (int d = 0; d < dots; ++d) p.set(W / 4 + d * std::max(1, W / 4), bodyH / 2, rgba(30, 30, 30));
}

void background(Painter& p, const SpriteInfo& s, int) {
    Rgb c = fromColour(s.colour);
    int W = p.w(), H = p.h();
    // Shades from 40 percent of the colour at the top to the full colour at the bottom. A
    // single-row image takes the dark end, avoiding a division by zero.
    for (int y = 0; y < H; ++y) p.fill(0, y, W - 1, y, px(mix(scale(c, 0.4), c, H > 1 ? y / double(H - 1) : 0)));
    // Adding 1 keeps sprite 0 from starting the chain at 0, where hash would return 0 each time
    // and put all dots on one pixel.
    std::uint32_t v = static_cast<std::uint32_t>(s.number) + 1;
    // One dot per 400 pixels, so 320 by 240 gets 192. Each hash feeds the next, and x and y come
    // from different parts of the value.
    for (int k = 0; k < W * H / 400; ++k) {
        v = hash(v);
        p.set(static_cast<int>(v % static_cast<std::uint32_t>(W)), static_cast<int>((v >> 12) % static_cast<std::uint32_t>(H)),
              px(mix(c, Rgb{255, 255, 255}, 0.8)));
    }
}


// The battle's pictures that must carry words, in a 5 x 7 block font: the four menu
// buttons, the HP label and the miss mark.
struct Glyph {
    // Each row must hold five characters, because word reads five without looking for the string's
    // end.
    char c;
    const char* rows[7];
};
// Holds the letters that spriteWord's texts use; a new word may need new letters here.
constexpr Glyph kGlyphs[] = {
    {'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'C', {" ####", "#    ", "#    ", "#    ", "#    ", "#    ", " ####"}},
    {'E', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},
    {'F', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "}},
    {'G', {" ####", "#    ", "#    ", "# ###", "#   #", "#   #", " ### "}},
    {'H', {"#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'I', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "#####"}},
    {'M', {"#   #", "## ##", "# # #", "#   #", "#   #", "#   #", "#   #"}},
    {'P', {"#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "}},
    {'R', {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"}},
    {'S', {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "}},
    {'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'Y', {"#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "}},
};

void word(Painter& p, const std::string& text, int x0, int y0, int scale, std::uint32_t c) {
    // Letters advance by six cells, five plus a gap. A character without a glyph draws nothing but
    // still takes its place.
    int x = x0;
    for (char ch : text) {
        for (const Glyph& g : kGlyphs)
            if (g.c == ch)
                for (int r = 0; r < 7; ++r)
                    for (int k = 0; k < 5; ++k)
                        if (g.rows[r][k] == '#') p.fill(x + k * scale, y0 + r * scale, x + k * scale + scale - 1, y0 + r * scale + scale - 1, c);
        x += 6 * scale;
    }
}

// Leaves out the gap after the last letter: "HP" at scale 2 is 2 * 12 - 2 = 22.
int wordWidth(const std::string& text, int scale) { return static_cast<int>(text.size()) * 6 * scale - scale; }

// The word a sprite carries, or "".
std::string spriteWord(const std::string& name) {
    static const std::pair<const char*, const char*> kWords[] = {
        {"spr_button_fight", "FIGHT"}, {"spr_button_act", "ACT"}, {"spr_button_item", "ITEM"},
        {"spr_button_mercy", "MERCY"}, {"sprHPBar", "HP"},        {"sprMiss", "MISS"}};
    for (const auto& [n, w] : kWords)
        if (name == n) return w;
    return "";
}

// The slash over a hit monster: a diagonal cut that grows, then thins out.
void slash(Painter& p, int frame, int frames) {
    // Wipes whatever the sprite's look has drawn, leaving the cut alone on a transparent image.
    std::fill(p.img().px.begin(), p.img().px.end(), 0u);
    int W = p.w(), H = p.h();
    // The cut reaches full length after about 60 percent of the frames: with 6 frames it covers 28
    // percent on frame 0 and the full height from frame 3. The last two frames use the thinner
    // line.
    double grow = std::min(1.0, (frame + 1) / (frames * 0.6));
    int thick = frame < frames - 2 ? 2 : 1;
    for (int y = 0; y < static_cast<int>(H * grow); ++y) {
        int x = W - 1 - y * W / H;
        p.fill(x - thick, y, x + thick - 1, y, rgba(255, 60, 60));
        p.set(x, y, rgba(255, 220, 220));
    }
}

// The attack bar: bands that brighten toward the centre line, where a hit is strongest.
void attackBar(Painter& p, const SpriteInfo& s) {
    Rgb c = fromColour(s.colour);
    int W = p.w(), H = p.h();
    p.fill(0, 0, W - 1, H - 1, rgba(0, 0, 0));
    for (int x = 2; x < W - 2; ++x) {
        // f rises from near 0 at the sides toward 1 in the middle and is cut into steps. At width
        // 100, column 25 has f 0.51 and band 3, which mixes in 40 percent white and starts at row
        // 6; higher bands are brighter and taller.
        double f = 1 - std::abs(x + 0.5 - W / 2.0) / (W / 2.0);
        int band = static_cast<int>(f * 6);
        Rgb col = mix(scale(c, 0.25), Rgb{255, 255, 255}, band / 6.0 * 0.8);
        p.fill(x, 4 + (5 - band), x, H - 5 - (5 - band), px(col));
    }
    // The centre line and border go over the bands, so they must be drawn after them.
    p.fill(W / 2 - 1, 0, W / 2, H - 1, rgba(255, 255, 255));
    p.frame(0, 0, W - 1, H - 1, 2, rgba(255, 255, 255));
}

}  // namespace

Image drawFrame(const SpriteInfo& s, int frame) {
    // Sizes below 1 become 1, so the drawing routines can divide by the width and height.
    Image im(std::max(1, s.width), std::max(1, s.height));
    Painter p(im);
    const std::string& look = s.look;
    // Returns before the name checks, so this look wins over special names as well.
    if (look == "none") return im;
    if (look == "figure") figure(p, s, frame);
    else if (look == "heart") heart(p, s, frame);
    else if (look == "bullet") bullet(p, s, frame);
    else if (look == "box") box(p, s, frame);
    else if (look == "button") button(p, s, frame);
    else if (look == "panel") panel(p, s, frame);
    else if (look == "portrait") portrait(p, s, frame);
    else if (look == "wall") wall(p, s, frame);
    else if (look == "icon") icon(p, s, frame);
    else if (look == "text_icon") textIcon(p, s, frame);
    else if (look == "background") background(p, s, frame);
    else prop(p, s, frame);
    // Names are tested after the look has been drawn: the bar paints over the whole image and the
    // slash clears it first, so what the look drew is lost in both cases.
    if (s.name == "sprAttackBar") attackBar(p, s);
    if (s.name == "sprSlice") slash(p, frame, s.frames);
    const std::string w = spriteWord(s.name);
    if (!w.empty()) {
        const bool onButton = look == "button";
        // On sprites other than buttons the letters replace the picture; on a button they are
        // added to it.
        if (!onButton) std::fill(im.px.begin(), im.px.end(), 0u);
        // The largest whole scale that fits both ways, at least 1. "HP" in 50 by 20 allows 46 / 11
        // = 4 across but 18 / 7 = 2 down, so 2.
        const int sc = std::max(1, std::min((im.w - 4) / std::max(1, wordWidth(w, 1)), (im.h - 2) / 7));
        const int scl = onButton ? 2 : sc;
        // Button text ends 8 pixels from the right edge, away from the arrow on the left: "ACT" is
        // 34 wide at scale 2, so on a button 110 wide it starts at 68. Other words are centred.
        const int wx = onButton ? im.w - 8 - wordWidth(w, scl) : (im.w - wordWidth(w, scl)) / 2;
        const Rgb ink = onButton ? Rgb{255, 255, 255} : fromColour(s.colour);
        word(p, w, wx, (im.h - 7 * scl) / 2, scl, px(ink));
    }
    return im;
}

const std::vector<AtlasEntry>* Atlas::find(int sprite) const {
    // index_ turns a sprite number into a position in frames, with -1 for numbers not in use. The
    // result points into the atlas, so it is valid only while the atlas exists and its frames
    // aren't changed.
    if (sprite < 0 || sprite >= static_cast<int>(index_.size()) || index_[sprite] < 0) return nullptr;
    return &frames[index_[sprite]];
}

Atlas buildAtlas(const AssetTable<SpriteInfo>& sprites, int pageSize) {
    Atlas a;
    a.pageSize = pageSize;
    struct Item {
        // sprite is the position in a.frames, not the sprite's number.
        int sprite, frame;
        Image im;
    };
    std::vector<Item> items;
    int maxNumber = -1;
    for (const SpriteInfo& s : sprites.rows()) {
        if (s.number < 0) continue;
        maxNumber = std::max(maxNumber, s.number);
        a.numbers.push_back(s.number);
        // numbers and frames grow together, so one position serves both. A sprite listed with no
        // frames still gets one.
        a.frames.emplace_back(static_cast<size_t>(std::max(1, s.frames)));
        for (int f = 0; f < std::max(1, s.frames); ++f)
            items.push_back({static_cast<int>(a.frames.size()) - 1, f, drawFrame(s, f)});
    }
    // Sprites numbered 2 and 5 give -1, -1, 0, -1, -1, 1. An empty table gives an empty index, and
    // find then returns null. If a number occurs twice, the later row is the one found.
    a.index_.assign(static_cast<size_t>(maxNumber + 1), -1);
    for (size_t i = 0; i < a.numbers.size(); ++i) a.index_[a.numbers[i]] = static_cast<int>(i);

    // Shelf packing, tallest first, one pixel of space around each frame.
    std::vector<size_t> order(items.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Sorting by height wastes less space, since a shelf is as high as its tallest frame. The
    // stable sort keeps table order among equal heights, so the same table gives the same layout.
    std::stable_sort(order.begin(), order.end(), [&](size_t l, size_t r) { return items[l].im.h > items[r].im.h; });
    int page = -1, x = 0, y = 0, shelf = 0;
    auto newPage = [&](int w, int h) {
        // A frame too big for the normal page gets a page of its size plus the margins: 2000 wide
        // with pageSize 1024 makes a page 2002 wide.
        a.pages.emplace_back(std::max(pageSize, w + 2), std::max(pageSize, h + 2));
        page = static_cast<int>(a.pages.size()) - 1;
        x = 1;
        y = 1;
        shelf = 0;
    };
    for (size_t idx : order) {
        Item& it = items[idx];
        int w = it.im.w, h = it.im.h;
        if (page < 0) newPage(w, h);
        // On a page 64 wide, frames 20 wide go to x 1, 22 and 43; the third just fits, as 43 + 20
        // + 1 is 64. A fourth would start at 64, so it opens a new shelf.
        if (x + w + 1 > a.pages[page].w) {
            x = 1;
            y += shelf + 1;
            shelf = 0;
        }
        // Checked after the shelf change, which may have moved y too far down. A new page is sized
        // to hold this frame, so no second check is needed.
        if (y + h + 1 > a.pages[page].h) newPage(w, h);
        // Taken after a possible newPage, because adding a page can move the others in memory and
        // leave an older reference dangling.
        Image& pg = a.pages[page];
        // Copied row by row, since page rows are longer than the frame's.
        for (int yy = 0; yy < h; ++yy)
            std::copy_n(it.im.px.begin() + static_cast<std::ptrdiff_t>(yy) * w, w,
                        pg.px.begin() + static_cast<std::ptrdiff_t>(y + yy) * pg.w + x);
        a.frames[it.sprite][it.frame] = AtlasEntry{page, x, y, w, h};
        x += w + 1;
        shelf = std::max(shelf, h);
    }
    return a;
}

}  // namespace gd::art
