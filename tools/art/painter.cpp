/*
 * Draws sprite frames in code and packs them into atlas sheets. Sources::load reads the skin rows
 * and JSON drawings; buildAtlas then calls drawFrame for each frame of each sprite that has a
 * picture. drawFrame prefers a JSON drawing, then a skin's figure, then the look named in the
 * sprite's own row, and all three paint through one clipping Painter onto one Image. Details that
 * vary between sprites come from hashes of names and numbers rather than a random generator, so
 * the same input gives the same picture. buildAtlas also fills the numbers and frames lists in
 * step and indexes them, which Atlas::find depends on.
 */
#include "painter.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/engine/fonts.h"

namespace gd::art {

namespace {

// Channels are plain ints, so scale and mix can work past 0 to 255 before they clamp.
struct Rgb {
    int r, g, b;
};

// Red sits in the low byte, then green, then blue; anything above bit 23 is dropped.
Rgb fromColour(Colour c) { return {static_cast<int>(c & 255), static_cast<int>((c >> 8) & 255), static_cast<int>((c >> 16) & 255)}; }
Rgb scale(Rgb c, double k) {
    auto f = [k](int v) { return std::clamp(static_cast<int>(v * k), 0, 255); };
    return {f(c.r), f(c.g), f(c.b)};
}
// t = 0 gives a and t = 1 gives b. The result is cut, not rounded: halfway from 103 to 40 is 71.5,
// which becomes 71.
Rgb mix(Rgb a, Rgb b, double t) {
    auto f = [t](int x, int y) { return std::clamp(static_cast<int>(x + (y - x) * t), 0, 255); };
    return {f(a.r, b.r), f(a.g, b.g), f(a.b, b.b)};
}
std::uint32_t px(Rgb c, int a = 255) { return rgba(c.r, c.g, c.b, a); }

// A small deterministic hash so each sprite number gets its own details.
std::uint32_t hash(std::uint32_t v) {
    // Zero hashes to zero, so a chain started at 0 would never leave it; callers add a constant to
    // their number before hashing.
    v ^= v >> 16;
    v *= 0x7feb352dU;
    v ^= v >> 15;
    v *= 0x846ca68bU;
    v ^= v >> 16;
    return v;
}

// Pixel writes replace what was there, alpha included, and nothing is blended. Whatever is painted
// last wins, so the order of calls in each look is part of the picture.
class Painter {
public:
    explicit Painter(Image& im) : im_(im) {}
    void set(int x, int y, std::uint32_t c) {
        // Clipping here lets shapes hang over the image edge, as the swinging arms and scaled text
        // can, without each caller checking its bounds.
        if (x >= 0 && y >= 0 && x < im_.w && y < im_.h) im_.px[static_cast<size_t>(y) * im_.w + x] = c;
    }
    std::uint32_t get(int x, int y) const {
        return (x >= 0 && y >= 0 && x < im_.w && y < im_.h) ? im_.at(x, y) : 0;
    }
    void fill(int x0, int y0, int x1, int y1, std::uint32_t c) {  // inclusive
        // The limits are cut to the image before the loop, so a huge box costs no more than the
        // image. A box whose end lies before its start paints nothing.
        for (int y = std::max(0, y0); y <= std::min(im_.h - 1, y1); ++y)
            for (int x = std::max(0, x0); x <= std::min(im_.w - 1, x1); ++x) set(x, y, c);
    }
    void frame(int x0, int y0, int x1, int y1, int t, std::uint32_t c) {
        // The border grows inward from the box by t pixels. The corners are painted twice, which
        // does no harm since writes replace.
        fill(x0, y0, x1, y0 + t - 1, c);
        fill(x0, y1 - t + 1, x1, y1, c);
        fill(x0, y0, x0 + t - 1, y1, c);
        fill(x1 - t + 1, y0, x1, y1, c);
    }
    // Ellipse inscribed in the pixel box.
    void ellipse(double x0, double y0, double x1, double y1, std::uint32_t c) {
        // The + 1 counts the last pixel as part of the box, and pixels are tested at their
        // centres. A box from 0 to 7 has centre 4 and radius 4; pixel (0, 3) gives 0.77 + 0.02 and
        // is painted, while (0, 0) gives 1.53 and is not.
        double cx = (x0 + x1 + 1) / 2, cy = (y0 + y1 + 1) / 2, rx = (x1 - x0 + 1) / 2, ry = (y1 - y0 + 1) / 2;
        // An empty box would otherwise divide by a zero or negative radius.
        if (rx <= 0 || ry <= 0) return;
        for (int y = static_cast<int>(std::floor(y0)); y <= static_cast<int>(std::ceil(y1)); ++y)
            for (int x = static_cast<int>(std::floor(x0)); x <= static_cast<int>(std::ceil(x1)); ++x) {
                double u = (x + 0.5 - cx) / rx, v = (y + 0.5 - cy) / ry;
                if (u * u + v * v <= 1.0) set(x, y, c);
            }
    }
    void roundRect(int x0, int y0, int x1, int y1, int r, std::uint32_t c) {
        // The radius is held to half the shorter side so that opposite corners cannot overlap; a
        // box too small for corners gets r = 0 and is drawn square.
        r = std::max(0, std::min({r, (x1 - x0) / 2, (y1 - y0) / 2}));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                // dx and dy are distances into a corner zone and 0 along the straight sides, so
                // the circle test below can reject corner pixels alone.
                int dx = x < x0 + r ? x0 + r - x : x > x1 - r ? x - (x1 - r) : 0;
                int dy = y < y0 + r ? y0 + r - y : y > y1 - r ? y - (y1 - r) : 0;
                // The r / 2 slack softens the corner. With r = 3 the limit is 9 + 1 = 10: offsets
                // (3, 1) give 10 and are painted, (3, 2) give 13 and are not, so each corner loses
                // three pixels.
                if (dx * dx + dy * dy <= r * r + r / 2) set(x, y, c);
            }
    }
    // Darkens every opaque pixel next to a transparent one: readable silhouettes.
    void outline(Rgb c) {
        // Edges are judged on the pixels as they were before this pass. Any alpha above 0 counts
        // as opaque, and everything outside the image counts as transparent, so a shape touching
        // the image border is outlined there too.
        std::vector<std::uint32_t> copy = im_.px;
        auto opaque = [&](int x, int y) {
            return x >= 0 && y >= 0 && x < im_.w && y < im_.h && (copy[static_cast<size_t>(y) * im_.w + x] >> 24) != 0;
        };
        for (int y = 0; y < im_.h; ++y)
            for (int x = 0; x < im_.w; ++x)
                if (opaque(x, y) && (!opaque(x - 1, y) || !opaque(x + 1, y) || !opaque(x, y - 1) || !opaque(x, y + 1)))
                    set(x, y, px(c));
    }
    int w() const { return im_.w; }
    int h() const { return im_.h; }

private:
    // Borrowed, not owned: the image must outlive the painter, as it does in drawFrame, where both
    // are locals.
    Image& im_;
};

// ---- characters -----------------------------------------------------------------------------------------

Rgb fromRgba(std::uint32_t c) { return {static_cast<int>(c & 255), static_cast<int>((c >> 8) & 255), static_cast<int>((c >> 16) & 255)}; }

// A hue wheel colour, for clothes that differ from skin to skin.
Rgb hsv(double h, double s, double v) {
    // Keeps just the fraction, so callers may pass hues that keep growing. A tiny negative hue can
    // round up to exactly 1.0, giving sector 6, which the % 6 below folds back to 0.
    h = h - std::floor(h);
    // i is the sixth of the wheel and f the position inside it. Skin 1 with outfit 0 asks for hue
    // 0.618, saturation 0.65 and value 0.75: i = 3 and f = 0.708, so red is p, green q and blue v,
    // giving 66, 103, 191.
    double i = std::floor(h * 6), f = h * 6 - i;
    double p = v * (1 - s), q = v * (1 - f * s), t = v * (1 - (1 - f) * s);
    double r, g, b;
    switch (static_cast<int>(i) % 6) {
    case 0: r = v, g = t, b = p; break;
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    default: r = v, g = p, b = q; break;
    }
    return {static_cast<int>(r * 255), static_cast<int>(g * 255), static_cast<int>(b * 255)};
}

// Every choice is read from one hash of the seed, with each field taking a different shift of it.
// Adding, removing or reordering table entries therefore changes the look of existing characters.
SkinLook lookFromSeed(std::uint32_t seed, Rgb coat) {
    SkinLook l;
    std::uint32_t hv = hash(seed * 2654435761U + 17);
    static const Rgb tones[] = {{240, 204, 170}, {214, 168, 126}, {168, 118, 82}, {110, 74, 50}, {196, 214, 236}, {170, 220, 160}};
    static const Rgb hairs[] = {{60, 40, 24}, {20, 20, 28}, {200, 160, 70}, {150, 60, 30}, {230, 230, 235}, {90, 60, 160}, {40, 120, 90}};
    l.skinTone = px(tones[hv % 6]);
    l.hair = px(hairs[(hv >> 3) % 7]);
    l.coat = px(coat);
    // Trousers are the coat pulled halfway to a dark blue and then darkened: a coat of 66, 103,
    // 191 gives 37, 49, 87.
    l.trousers = px(scale(mix(coat, Rgb{40, 40, 60}, 0.5), 0.7));
    static const double heads[] = {0.30, 0.34, 0.38, 0.42};
    static const double bodies[] = {0.40, 0.46, 0.52, 0.58};
    // headShare is a share of the figure's height, bodyShare of its width; figure multiplies them
    // out for the sprite at hand.
    l.headShare = heads[(hv >> 6) % 4];
    l.bodyShare = bodies[(hv >> 8) % 4];
    // Style 3 has no drawing branch in figure and means no hair.
    l.hairStyle = static_cast<int>((hv >> 10) % 4);
    // 0 leaves the head bare; 1 to 4 are the ears, horns, hat and hood that figure draws. The % 5
    // here and in skinLook must match that set.
    l.topper = static_cast<int>((hv >> 12) % 5);
    return l;
}

}  // namespace

SkinLook skinLook(int skin, int outfit) {
    // The build, face and hair come from the skin; the clothes' hue steps round the
    // wheel by the golden ratio per skin and turn a quarter per outfit.
    Rgb coat = hsv(0.618034 * skin + 0.27 * outfit, 0.55 + 0.1 * (skin % 3), 0.75 + 0.08 * (outfit % 3));
    // The seed depends on the skin alone, so one skin keeps its face, hair and build in each
    // outfit while coat and trousers change.
    SkinLook l = lookFromSeed(static_cast<std::uint32_t>(skin) + 1, coat);
    // Outfit 0 keeps the skin's own topper and the others step on from it: a hat (3) becomes a
    // hood (4) in outfit 1 and a bare head (0) in outfit 2.
    if (outfit > 0) l.topper = (l.topper + outfit) % 5;
    return l;
}

namespace {

// A walking character: head, body, arms and legs that alternate over four frames; the
// look gives its build and colours, the facing where its eyes are.
void figure(Painter& p, const SkinLook& look, Facing facing, int frame) {
    Rgb body = fromRgba(look.coat), skin = fromRgba(look.skinTone), hair = fromRgba(look.hair);
    Rgb legs = fromRgba(look.trousers);
    // Below 4 pixels the shares would leave no room for separate parts, so the whole image becomes
    // a block of the coat colour.
    int W = p.w(), H = p.h();
    if (W < 4 || H < 4) {
        p.fill(0, 0, W - 1, H - 1, px(body));
        return;
    }
    int phase = frame % 4;  // 0 and 2 stand, 1 and 3 step with opposite legs
    int swing = phase == 1 ? 1 : phase == 3 ? -1 : 0;
    double cx = W / 2.0;
    int top = look.topper == 3 || look.topper == 2 ? std::max(1, H / 10) : 0;  // room for a hat or horns
    // Sizes are shares with a floor, so small sprites keep every part. At 20 by 32 with no topper,
    // a head share of 0.34 and a body share of 0.46, the head is 10 high and 9 wide, the body runs
    // from row 9 to row 23 and is 9 wide, and each leg is 2 wide.
    int headH = std::max(3, static_cast<int>((H - top) * look.headShare));
    int headW = std::max(3, std::min(W - 2, static_cast<int>(headH * 0.95)));
    // Starting the body one row above the head's lower edge leaves no gap at the neck; the head is
    // painted later and covers the overlap.
    int bodyTop = top + headH - 1, bodyBottom = static_cast<int>(H * 0.74);
    int bodyW = std::max(2, static_cast<int>(W * look.bodyShare));
    int legW = std::max(1, static_cast<int>(W * 0.14));
    int stride = std::max(1, static_cast<int>(W * 0.1));
    int bob = phase % 2;  // the body dips a pixel on a step
    bool side = facing == Facing::Left || facing == Facing::Right;
    // Seen from the side the arms shift by two pixels instead of one. The leg positions below
    // divide by 2 again, so the stride itself is equally wide in both views.
    if (side) swing = swing * 2;
    // legs
    int lx = static_cast<int>(cx - bodyW / 2.0 + 1) + swing * stride / (side ? 2 : 1);
    int rx = static_cast<int>(cx + bodyW / 2.0 - legW - 1) - swing * stride / (side ? 2 : 1);
    // The leg on the stepping side ends one row higher, which reads as a lifted foot. Legs do not
    // take the bob, so the other foot stays on the bottom row.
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
    // body, with a belt
    p.roundRect(static_cast<int>(cx - bodyW / 2.0), bodyTop + bob, static_cast<int>(cx + bodyW / 2.0) - 1,
                bodyBottom + 1, std::max(1, bodyW / 5), px(body));
    p.fill(static_cast<int>(cx - bodyW / 2.0), bodyBottom - 1, static_cast<int>(cx + bodyW / 2.0) - 1, bodyBottom - 1,
           px(scale(body, 0.5)));
    // head and hair
    int hx0 = static_cast<int>(cx - headW / 2.0), hy0 = top + bob;
    int hx1 = hx0 + headW - 1, hy1 = hy0 + headH - 1;
    p.ellipse(hx0, hy0, hx1, hy1, px(skin));
    // Hair goes over the finished head. From behind it covers about four fifths of the head
    // whatever the style, apart from style 3, which stays bald.
    if (facing == Facing::Up) {
        if (look.hairStyle != 3) p.ellipse(hx0, hy0, hx1, hy0 + headH * 4 / 5, px(hair));  // the back of the head
    } else if (look.hairStyle == 0) {
        p.ellipse(hx0, hy0, hx1, hy0 + headH / 2, px(hair));
    } else if (look.hairStyle == 1) {
        p.fill(hx0 - 1, hy0, hx1 + 1, hy0 + std::max(1, headH / 4), px(hair));
    } else if (look.hairStyle == 2) {
        p.ellipse(hx0 - 1, hy0 - 1, hx1 + 1, hy0 + headH / 3, px(hair));
    }
    // what sits on the head
    Rgb hat = scale(body, 0.6);
    if (look.topper == 1) {  // pointed ears
        p.fill(hx0 - 1, hy0 + headH / 3, hx0, hy0 + headH / 2, px(skin));
        p.fill(hx1, hy0 + headH / 3, hx1 + 1, hy0 + headH / 2, px(skin));
    } else if (look.topper == 2) {  // horns
        // Each horn rises one row per step and leans inward one pixel every two. The last step
        // lands on row bob + 1, inside the room that top kept free above the head.
        for (int k = 0; k <= top; ++k) {
            p.set(hx0 + 1 + k / 2, hy0 - k + 1, rgba(235, 225, 200));
            p.set(hx1 - 1 - k / 2, hy0 - k + 1, rgba(235, 225, 200));
        }
    } else if (look.topper == 3) {  // a hat
        p.fill(hx0 - 1, hy0 + 1, hx1 + 1, hy0 + 1, px(hat));
        p.fill(hx0 + 1, hy0 - top + 1, hx1 - 1, hy0 + 1, px(hat));
    } else if (look.topper == 4 && facing != Facing::Up) {  // a hood round the face
        p.frame(hx0, hy0, hx1, hy1 - headH / 4, 1, px(hat));
    }
    // eyes: both to the front, one to the side, none from behind
    int eyeY = hy0 + headH * 3 / 5;
    std::uint32_t eye = rgba(20, 20, 30);
    if (facing == Facing::Down) {
        p.set(static_cast<int>(cx - headW / 4.0), eyeY, eye);
        p.set(static_cast<int>(cx + headW / 4.0), eyeY, eye);
    } else if (facing == Facing::Left) {
        p.set(hx0 + std::max(1, headW / 5), eyeY, eye);
    } else if (facing == Facing::Right) {
        p.set(hx1 - std::max(1, headW / 5), eyeY, eye);
    }
    // Must come last: it traces the silhouette of all the parts together, not each part by itself.
    p.outline(scale(body, 0.3));
}

// A sprite's family key: its name less a direction word at the end, so the four
// directions of one character share a look.
std::string familyKey(const std::string& name) {
    static const char* const kEnds[] = {"Down", "Up", "Left", "Right", "WalkDown", "WalkUp", "WalkLeft", "WalkRight",
                                        "_down", "_up", "_left", "_right"};
    // At most one ending is cut, the first in list order that matches; case counts. The size test
    // keeps a name that is nothing but an ending, such as "Up", from shrinking to an empty key.
    for (const char* e : kEnds) {
        std::string end(e);
        if (name.size() > end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0)
            return name.substr(0, name.size() - end.size());
    }
    return name;
}

// Looks for the word anywhere in the name, not just at the end, and the first test that succeeds
// wins. Names without a direction face the viewer.
Facing facingOfName(const std::string& name) {
    auto has = [&](const char* w) { return name.find(w) != std::string::npos; };
    if (has("Left") || has("_left")) return Facing::Left;
    if (has("Right") || has("_right")) return Facing::Right;
    if (has("Up") || has("_up")) return Facing::Up;
    return Facing::Down;
}

// The 32-bit FNV-1a hash, written out because std::hash may differ between libraries and would
// change the characters. Reading bytes as unsigned keeps names with non-ASCII characters
// independent of whether char is signed.
std::uint32_t nameSeed(const std::string& s) {
    std::uint32_t h = 2166136261U;
    for (unsigned char c : s) h = (h ^ c) * 16777619U;
    return h;
}

void figure(Painter& p, const SpriteInfo& s, int frame) {
    // Hashing the family key instead of the full name gives "_left" and "_right" sprites of one
    // character the same look; the full name is used just for the facing. The same seed also picks
    // the coat's hue, as one of 997 steps round the wheel.
    const std::uint32_t seed = nameSeed(familyKey(s.name));
    figure(p, lookFromSeed(seed, hsv((seed % 997) / 997.0, 0.5, 0.8)), facingOfName(s.name), frame);
}
void heart(Painter& p, const SpriteInfo& s, int frame) {
    Rgb c = fromColour(s.colour);
    int W = p.w(), H = p.h();
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // Maps the image to a square 2.5 units wide, with v flipped because rows grow
            // downward, and keeps points inside the curve (u² + v² - 1)³ = u²v³. On a 16 by 16
            // image the top left pixel gives about 13.7 - 3.9, above 0, and stays clear; the
            // middle is below 0 and is painted.
            double u = ((x + 0.5) / W - 0.5) * 2.5;
            double v = (0.5 - (y + 0.5) / H) * 2.5 + 0.25;
            double a = u * u + v * v - 1;
            if (a * a * a - u * u * v * v * v <= 0) p.set(x, y, px(c));
        }
    if (frame % 2 == 1 && W >= 8) {  // the second frame is cracked
        for (int y = 0; y < H; ++y) {
            // The crack zigzags between two columns, changing every two rows. Colour 0 has zero
            // alpha, so it cuts through the heart instead of painting over it.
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
    // The fractional corners keep the bright core centred. At 8 wide they are 1.6 and 5.4, giving
    // centre 4 like the outer ellipse and a radius of 2.4 against its 4.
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
    p.frame(3, 3, W - 4, H - 4, 1, px(mix(c, Rgb{255, 255, 255}, 0.3)));
    // Each frame adds one 2 by 2 mark, three pixels apart, so frames can be told apart: frame 0
    // has none and frame 2 has marks starting at columns 5 and 8. The loop stops before a mark
    // would pass the right edge.
    for (int k = 0; k < frame && 6 + k * 3 < W; ++k) p.fill(5 + k * 3, 5, 6 + k * 3, 6, rgba(255, 255, 255));
}

void button(Painter& p, const SpriteInfo& s, int frame) {
    Rgb c = fromColour(s.colour);
    int W = p.w(), H = p.h();
    double lift = frame == 0 ? 0.45 : frame == 1 ? 0.8 : 0.25;  // normal, lit, pressed
    int r = std::max(1, std::min(W, H) / 5);
    p.roundRect(0, 0, W - 1, H - 1, r, px(c));
    // The face sits two pixels inside the first shape, which stays visible as a rim in the full
    // colour.
    p.roundRect(2, 2, W - 3, H - 3, std::max(0, r - 2), px(scale(c, lift)));
    // an arrow mark so the shape reads as something to press
    int mx = W / 4, my = H / 2, len = std::max(1, std::min(W, H) / 5);
    for (int k = 0; k <= len; ++k) p.fill(mx + k, my - (len - k), mx + k, my + (len - k), px(mix(c, Rgb{255, 255, 255}, 0.6)));
}

void panel(Painter& p, const SpriteInfo& s, int frame) {
    Rgb c = fromColour(s.colour);
    int W = p.w(), H = p.h();
    // The border is 1 to 3 pixels thick: a 40 by 24 panel gets min(3, 5, 3) = 3, a 10 by 10 one
    // gets 1.
    int t = std::max(1, std::min({3, W / 8, H / 8}));
    p.fill(0, 0, W - 1, H - 1, px(scale(c, 0.25), 240));
    p.frame(0, 0, W - 1, H - 1, t, px(c));
    if (W > 2 * t + 4 && H > 2 * t + 4) p.frame(t + 1, t + 1, W - t - 2, H - t - 2, 1, px(mix(c, Rgb{255, 255, 255}, 0.5)));
    // each frame marks a different tab along the top
    int tabs = std::max(1, s.frames);
    // Tabs share the width left inside both borders. For 40 wide, t = 3 and 3 frames, tw = 10 and
    // the marks start at 5, 15 and 25, each 9 pixels long so that one pixel separates neighbours.
    int tw = std::max(2, (W - 2 * t - 4) / tabs);
    int x0 = t + 2 + (frame % tabs) * tw;
    p.fill(x0, t + 3, x0 + tw - 2, t + 3 + std::max(1, H / 20), px(mix(c, Rgb{255, 255, 255}, 0.7)));
}

void portrait(Painter& p, const SpriteInfo& s, int frame) {
    Rgb c = fromColour(s.colour);
    int W = p.w(), H = p.h();
    // Depends on the sprite number and not the frame, so the face keeps its skin tone, one of
    // four, while the mouth moves.
    std::uint32_t hv = hash(static_cast<std::uint32_t>(s.number) + 77U);
    Rgb skin = mix(Rgb{240, 200, 165}, Rgb{130, 90, 60}, (hv & 3) / 4.0);
    p.fill(0, 0, W - 1, H - 1, px(scale(c, 0.35)));
    p.ellipse(W * 0.18, H * 0.1, W * 0.82 - 1, H * 0.95 - 1, px(skin));
    p.ellipse(W * 0.14, H * 0.04, W * 0.86 - 1, H * 0.4, px(scale(mix(c, Rgb{50, 30, 10}, 0.5), 0.9)));
    int ey = static_cast<int>(H * 0.52), ew = std::max(1, W / 12);
    p.fill(W * 0.33 - ew / 2, ey, W * 0.33 + ew / 2, ey + ew, rgba(25, 25, 40));
    p.fill(W * 0.67 - ew / 2, ey, W * 0.67 + ew / 2, ey + ew, rgba(25, 25, 40));
    int my = static_cast<int>(H * 0.75);
    if (frame % 2 == 0) p.fill(W * 0.38, my, W * 0.62, my, rgba(120, 40, 40));  // closed mouth
    else p.ellipse(W * 0.4, my - 2, W * 0.6, my + 2, rgba(90, 20, 30));     // talking
    // The backdrop has already made each pixel opaque, so this draws a border round the image and
    // leaves the face alone.
    p.outline(scale(c, 0.2));
}

void prop(Painter& p, const SpriteInfo& s, int frame) {
    Rgb c = fromColour(s.colour);
    int W = p.w(), H = p.h();
    if (W < 4 || H < 4) {
        p.fill(0, 0, W - 1, H - 1, px(c));
        return;
    }
    int bob = frame % 2;
    p.ellipse(0, H * 0.75, W - 1, H - 1, rgba(0, 0, 0, 90));  // its shadow
    // Painted over the shadow. The bob lowers the top edge while the bottom stays at H - 2, so the
    // shape squashes a little instead of moving.
    p.roundRect(1, bob, W - 2, H - 2, std::max(1, std::min(W, H) / 4), px(c));
    p.fill(2, bob + 1, W - 3, bob + std::max(1, H / 5), px(mix(c, Rgb{255, 255, 255}, 0.35)));
    // The shadow's alpha of 90 counts as opaque here, so its rim becomes a solid line too.
    p.outline(scale(c, 0.35));
}

void wall(Painter& p, const SpriteInfo& s, int) {
    Rgb c = fromColour(s.colour);
    int W = p.w(), H = p.h();
    p.fill(0, 0, W - 1, H - 1, px(c));
    if (W < 6 || H < 6) return;
    Rgb mortar = scale(c, 0.6);
    // Bricks are 10 by 5 and every second row is shifted by half a brick. Tiles whose sides are
    // multiples of 10 therefore join without a break in the pattern.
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
    // The speech bubble's tail: each row keeps its left end and loses a pixel on the right. With H
    // = 16 the bubble is 12 high and the tail's four rows are 5, 4, 3 and 2 wide.
    for (int k = 0; k < H - bodyH; ++k) p.fill(W / 3, bodyH + k, W / 3 + (H - bodyH - k), bodyH + k, px(c));
    int dots = 1 + frame % 3;
    for (int d = 0; d < dots; ++d) p.set(W / 4 + d * std::max(1, W / 4), bodyH / 2, rgba(30, 30, 30));
}

void background(Painter& p, const SpriteInfo& s, int) {
    Rgb c = fromColour(s.colour);
    int W = p.w(), H = p.h();
    // Runs from 40 per cent of the colour at the top to the full colour at the bottom; the H > 1
    // test avoids dividing by zero on a single row.
    for (int y = 0; y < H; ++y) p.fill(0, y, W - 1, y, px(mix(scale(c, 0.4), c, H > 1 ? y / double(H - 1) : 0)));
    std::uint32_t v = static_cast<std::uint32_t>(s.number) + 1;
    // One light dot per 400 pixels, 192 on a 320 by 240 picture. Each hash feeds the next, and the
    // column and row use different bits of it; dots may coincide. The remainders need W and H
    // above 0, which drawFrame's minimum size ensures.
    for (int k = 0; k < W * H / 400; ++k) {
        v = hash(v);
        p.set(static_cast<int>(v % static_cast<std::uint32_t>(W)), static_cast<int>((v >> 12) % static_cast<std::uint32_t>(H)),
              px(mix(c, Rgb{255, 255, 255}, 0.8)));
    }
}

// ---- drawings: the words and pictures of screens, described in data/art/ -------------------------------

std::uint32_t parseColour(const nlohmann::json& j, std::uint32_t fallback) {
    // Takes a mark followed by six hex digits, or eight with alpha last: "#ff800040" is red ff,
    // green 80, blue 00, alpha 40. The mark itself is not checked. Other lengths and non-strings,
    // including an absent colour passed as null, give the fallback, while text that does not start
    // as a number makes std::stoul throw.
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        if (s.size() == 7 || s.size() == 9) {
            unsigned long v = std::stoul(s.substr(1), nullptr, 16);
            if (s.size() == 7) return rgba(static_cast<int>(v >> 16), static_cast<int>(v >> 8), static_cast<int>(v));
            return rgba(static_cast<int>(v >> 24), static_cast<int>(v >> 16), static_cast<int>(v >> 8), static_cast<int>(v));
        }
    }
    return fallback;
}

// Text in one of the game's fonts, glyph by glyph as the window draws it, so the words
// of a picture have the metrics the game measures with.
void drawWords(Painter& p, const Sources& src, const nlohmann::json& op) {
    // Text needs both the font table and the asset names; without either, or without a loaded
    // font, the words are left out and the rest of the drawing goes on.
    if (!src.fonts || !src.assets) return;
    const std::string text = op.value("text", std::string());
    const int font = src.assets->fonts.number(op.value("font", std::string("bit_overworld")));
    auto* ttf = static_cast<TTF_Font*>(src.fonts->ttf(font));
    if (!ttf) return;
    const std::uint32_t colour = parseColour(op.value("colour", nlohmann::json()), rgba(255, 255, 255));
    // The key's presence turns the shadow on; a value that is not a colour then gives black.
    const bool shadow = op.contains("shadow");
    const std::uint32_t shade = parseColour(op.value("shadow", nlohmann::json()), rgba(0, 0, 0));
    const int k = std::max(1, op.value("scale", 1));
    const std::string align = op.value("align", std::string("left"));
    int x = op.at("at").at(0).get<int>(), y = op.at("at").at(1).get<int>();
    int lineY = y;
    for (std::string_view line : splitLines(text)) {
        std::u32string cps = decodeUtf8(line);
        int width = 0;
        for (char32_t cp : cps) width += src.fonts->advance(font, cp);
        int pen = align == "center" ? x - width * k / 2 : align == "right" ? x - width * k : x;
        for (char32_t cp : cps) {
            // A character the font lacks is drawn as a question mark, yet still advances by its
            // own width, so the line stays as long as it was measured.
            Uint32 use = TTF_GlyphIsProvided32(ttf, cp) ? cp : U'?';
            SDL_Surface* g = cp == U' ' ? nullptr : TTF_RenderGlyph32_Solid(ttf, use, SDL_Color{255, 255, 255, 255});
            int minx = 0;
            // Only an overhang to the left of the pen is kept; a positive bearing or a failed
            // lookup counts as 0.
            if (TTF_GlyphMetrics32(ttf, use, &minx, nullptr, nullptr, nullptr, nullptr) != 0 || minx > 0) minx = 0;
            if (g) {
                SDL_LockSurface(g);
                for (int gy = 0; gy < g->h; ++gy)
                    for (int gx = 0; gx < g->w; ++gx) {
                        // The solid render is one byte a pixel, and a row may be padded, so rows
                        // are stepped by pitch and not by width.
                        const Uint8 v = static_cast<const Uint8*>(g->pixels)[gy * g->pitch + gx];
                        if (!v) continue;  // index 0 is the solid render's background
                        for (int sy = 0; sy < k; ++sy)
                            for (int sx = 0; sx < k; ++sx) {
                                int X = pen + (minx + gx) * k + sx, Y = lineY + gy * k + sy;
                                // The shadow falls one scaled pixel right and down, in a block
                                // this loop reaches later, so the glyph's own pixels overwrite it
                                // where they meet.
                                if (shadow) p.set(X + k, Y + k, shade);
                                p.set(X, Y, colour);
                            }
                    }
                SDL_UnlockSurface(g);
                SDL_FreeSurface(g);
            }
            pen += src.fonts->advance(font, cp) * k;
        }
        lineY += src.fonts->lineHeight(font) * k;
    }
}

// The same curve as heart, fitted to a square of the given size at any position. A size of 0 or
// less never enters the loop, so nothing divides by it.
void heartAt(Painter& p, int x0, int y0, int size, std::uint32_t c) {
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double u = ((x + 0.5) / size - 0.5) * 2.5;
            double v = (0.5 - (y + 0.5) / size) * 2.5 + 0.25;
            double a = u * u + v * v - 1;
            if (a * a * a - u * u * v * v * v <= 0) p.set(x0 + x, y0 + y, c);
        }
}

void arrowIn(Painter& p, int x0, int y0, int x1, int y1, const std::string& dir, std::uint32_t c) {
    // Sized by the shorter side: the box 0, 0, 15, 9 gives r = 4, so five strips, the widest 9
    // pixels across.
    int cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, r = std::max(1, std::min(x1 - x0, y1 - y0) / 2);
    for (int k = 0; k <= r; ++k) {
        int half = r - k;  // a triangle whose tip is k = r
        if (dir == "up") p.fill(cx - half, cy - r / 2 + k, cx + half, cy - r / 2 + k, c);
        if (dir == "down") p.fill(cx - half, cy + r / 2 - k, cx + half, cy + r / 2 - k, c);
        if (dir == "left") p.fill(cx - r / 2 + k, cy - half, cx - r / 2 + k, cy + half, c);
        if (dir == "right") p.fill(cx + r / 2 - k, cy - half, cx + r / 2 - k, cy + half, c);
    }
    (void)x1;
}

bool opInFrame(const nlohmann::json& op, int frame) {
    // No list means the operation is in all frames; an empty list means it is in none.
    if (!op.contains("frames")) return true;
    for (const auto& f : op.at("frames"))
        if (f.get<int>() == frame) return true;
    return false;
}

// Declared ahead because drawOps can hand over to a look, while drawLook is defined after it.
void drawLook(Painter& p, const SpriteInfo& s, const std::string& look, int frame);

// Operations run in file order, so later ones cover earlier ones. A missing key or a value of the
// wrong type throws from the JSON library and stops the build of that picture.
void drawOps(Painter& p, const SpriteInfo& s, const Sources& src, const nlohmann::json& drawing, int frame) {
    for (const auto& op : drawing.at("ops")) {
        if (!opInFrame(op, frame)) continue;
        // without a colour of its own, an operation takes the manifest's (a tinted picture's white)
        const std::uint32_t c = parseColour(op.value("colour", nlohmann::json()), px(fromColour(s.colour)));
        auto box = [&](const char* key, int& x0, int& y0, int& x1, int& y1) {
            const auto& b = op.at(key);
            x0 = b.at(0).get<int>(), y0 = b.at(1).get<int>(), x1 = b.at(2).get<int>(), y1 = b.at(3).get<int>();
        };
        int x0, y0, x1, y1;
        // The first key found in this chain decides the kind, so an operation with both "look" and
        // "fill" is a look. The commas below run box first, which sets the four corners before the
        // draw call reads them.
        if (op.contains("look")) drawLook(p, s, op.at("look").get<std::string>(), frame);
        else if (op.contains("fill")) box("fill", x0, y0, x1, y1), p.fill(x0, y0, x1, y1, c);
        else if (op.contains("round")) box("round", x0, y0, x1, y1), p.roundRect(x0, y0, x1, y1, op.value("r", 3), c);
        else if (op.contains("border")) box("border", x0, y0, x1, y1), p.frame(x0, y0, x1, y1, op.value("t", 1), c);
        else if (op.contains("text")) drawWords(p, src, op);
        else if (op.contains("heart")) heartAt(p, op.at("heart").at(0).get<int>(), op.at("heart").at(1).get<int>(), op.value("size", 8), c);
        else if (op.contains("arrow")) box("box", x0, y0, x1, y1), arrowIn(p, x0, y0, x1, y1, op.at("arrow").get<std::string>(), c);
        else if (op.contains("ring")) box("ring", x0, y0, x1, y1), p.ellipse(x0, y0, x1, y1, c);
        else if (op.contains("pixels")) {
            // Pixel rows: one character a pixel, its colour from the palette; '.' stays clear.
            std::map<char, std::uint32_t> palette;
            for (const auto& [key, colour] : op.at("palette").items())
                if (key.size() == 1) palette[key[0]] = parseColour(colour, 0);
            const int ax = op.at("at").at(0).get<int>(), ay = op.at("at").at(1).get<int>();
            int y = 0;
            for (const auto& row : op.at("pixels")) {
                const std::string r = row.get<std::string>();
                for (size_t x = 0; x < r.size(); ++x) {
                    // A dot keeps whatever earlier operations painted there, whereas a palette
                    // entry of colour 0 erases it.
                    if (r[x] == '.') continue;
                    auto it = palette.find(r[x]);
                    if (it == palette.end()) throw std::runtime_error("drawing of " + s.name + ": '" + std::string(1, r[x]) + "' is not in the palette");
                    p.set(ax + static_cast<int>(x), ay + y, it->second);
                }
                ++y;
            }
        }
        else throw std::runtime_error("drawing of " + s.name + ": unknown op " + op.dump());
    }
}

// The attack bar: bands that brighten toward the centre line, where a hit is strongest.
void attackBar(Painter& p, const SpriteInfo& s) {
    Rgb c = fromColour(s.colour);
    int W = p.w(), H = p.h();
    p.fill(0, 0, W - 1, H - 1, rgba(0, 0, 0));
    for (int x = 2; x < W - 2; ++x) {
        // f rises from near 0 at the sides to about 1 in the middle, and band cuts it into steps.
        // At W = 100, column 2 gives 0.05 and band 0, column 75 gives 0.49 and band 2. Higher
        // bands are also taller, by one row at each end.
        double f = 1 - std::abs(x + 0.5 - W / 2.0) / (W / 2.0);
        int band = static_cast<int>(f * 6);
        Rgb col = mix(scale(c, 0.25), Rgb{255, 255, 255}, band / 6.0 * 0.8);
        p.fill(x, 4 + (5 - band), x, H - 5 - (5 - band), px(col));
    }
    // Painted after the bands, so it also covers the middle column of an odd width, the one place
    // where band reaches 6.
    p.fill(W / 2 - 1, 0, W / 2, H - 1, rgba(255, 255, 255));
    p.frame(0, 0, W - 1, H - 1, 2, rgba(255, 255, 255));
}

// The slash over a hit monster: a diagonal cut that grows, then thins out.
void slash(Painter& p, int frame, int frames) {
    int W = p.w(), H = p.h();
    // Full length is reached at 60 per cent of the frames. With 5 frames the cut covers a third,
    // two thirds and then all of the height, and the last two frames are the thin ones.
    double grow = std::min(1.0, (frame + 1) / (frames * 0.6));
    int thick = frame < frames - 2 ? 2 : 1;
    for (int y = 0; y < static_cast<int>(H * grow); ++y) {
        // Runs from the top right corner down to the left, scaled by W / H so that it crosses the
        // whole width at full length.
        int x = W - 1 - y * W / H;
        p.fill(x - thick, y, x + thick - 1, y, rgba(255, 60, 60));
        p.set(x, y, rgba(255, 220, 220));
    }
}

// Looks that match no name here are drawn as a prop without an error, so a new look has to be
// added to this chain to take effect. "none" leaves the image as it is.
void drawLook(Painter& p, const SpriteInfo& s, const std::string& look, int frame) {
    if (look == "attack_bar") return attackBar(p, s);
    if (look == "slash") return slash(p, frame, s.frames);
    if (look == "none") return;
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
}

nlohmann::json readJson(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error(path + ": cannot read");
    try {
        return nlohmann::json::parse(in);
    } catch (const std::exception& e) {
        // Rethrown with the path in front, since the parser's own message does not say which file
        // failed.
        throw std::runtime_error(path + ": " + e.what());
    }
}

}  // namespace

void Sources::load(const std::string& dataDir) {
    // Clearing first lets load be called again without mixing old rows with new. If it throws part
    // way, the tables are left partly filled.
    skins.clear();
    drawings.clear();
    const nlohmann::json sk = readJson(dataDir + "/skins.json");
    for (const auto& row : sk.at("rows")) {
        SkinPicture pic;
        pic.skin = row.at("skin").get<int>();
        pic.outfit = row.at("outfit").get<int>();
        const std::pair<const char*, Facing> dirs[] = {
            {"down", Facing::Down}, {"up", Facing::Up}, {"left", Facing::Left}, {"right", Facing::Right}};
        for (const auto& [key, facing] : dirs) {
            pic.facing = facing;
            skins.emplace(row.at(key).get<int>(), pic);  // the first row naming a sprite keeps it
        }
        pic.facing = Facing::Down;  // the dances face the player
        // Emote sprites use emplace as well, so a number already taken by a direction or an
        // earlier row keeps that meaning.
        for (const auto& e : row.at("emotes")) skins.emplace(e.get<int>(), pic);
    }
    std::vector<std::string> files;  // every drawing source of data/art/, in name order
    for (const auto& f : std::filesystem::directory_iterator(dataDir + "/art"))
        if (f.is_regular_file() && f.path().extension() == ".json") files.push_back(f.path().string());
    // directory_iterator promises no order; sorting makes the file named in a duplicate error
    // predictable.
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) {
        const nlohmann::json d = readJson(file);
        for (const auto& item : d.at("drawings")) {
            // The whole item is stored and its operations are read only when the sprite is drawn,
            // so a mistake inside them shows up in drawFrame and not here.
            const std::string name = item.at("sprite").get<std::string>();
            // one source per picture: a second drawing would silently win by file order
            if (!drawings.emplace(name, item).second) throw std::runtime_error(file + ": " + name + " is drawn in two sources");
        }
    }
}

Image drawFrame(const SpriteInfo& s, int frame, const Sources* src) {
    // At least 1 by 1, which the looks rely on when they divide by the width or height.
    Image im(std::max(1, s.width), std::max(1, s.height));
    Painter p(im);
    // Without sources, each sprite falls through to the look in its own row.
    if (src) {
        auto d = src->drawings.find(s.name);
        if (d != src->drawings.end()) {
            drawOps(p, s, *src, d->second, frame);
            return im;
        }
        auto k = src->skins.find(s.number);
        if (k != src->skins.end()) {  // whatever look the manifest gives: the skin is its character
            figure(p, skinLook(k->second.skin, k->second.outfit), k->second.facing, frame);
            return im;
        }
    }
    drawLook(p, s, s.look, frame);
    return im;
}

std::string familyOf(const SpriteInfo& s, const Sources* src) {
    // The first matching rule wins, so their order matters: a sprite listed under skins goes to
    // that family whatever its name or look. The result groups frames onto sheets and starts the
    // sheet file names.
    const std::string& n = s.name;
    auto starts = [&](const char* w) { return n.rfind(w, 0) == 0; };
    if (src && src->skins.count(s.number)) return "skins";
    if (starts("sprTile") || s.look == "wall") return "tiles";
    if (starts("spr_touch") || starts("spr_key") || starts("sprContEsc") || (s.number >= 1423 && s.number <= 1426))
        return "touch";
    if (s.look == "heart" || s.look == "bullet" || starts("spr_button")) return "battle";
    if (s.look == "figure" || s.look == "portrait") return "characters";
    if (s.look == "prop") return "props";
    return "screens";
}

const std::vector<AtlasEntry>* Atlas::find(int sprite) const {
    // Null means the number is out of range or has no picture. The pointer leads into frames, so
    // it holds only until that list changes.
    if (sprite < 0 || sprite >= static_cast<int>(index_.size()) || index_[sprite] < 0) return nullptr;
    return &frames[index_[sprite]];
}

void Atlas::index() {
    // Call again whenever numbers changes. The table is indexed by sprite number and gives the
    // position in frames, or -1: numbers 5 and 2 give -1, -1, 1, -1, -1, 0. Numbers must not be
    // negative; with none at all the table is empty, and for a repeated number the later entry
    // wins.
    int maxNumber = -1;
    for (int n : numbers) maxNumber = std::max(maxNumber, n);
    index_.assign(static_cast<size_t>(maxNumber + 1), -1);
    for (size_t i = 0; i < numbers.size(); ++i) index_[numbers[i]] = static_cast<int>(i);
}

Atlas buildAtlas(const AssetTable<SpriteInfo>& sprites, int pageSize, const Sources* src) {
    Atlas a;
    a.pageSize = pageSize;
    struct Item {
        // sprite is the position in a.frames, not the sprite's number.
        int sprite, frame;
        Image im;
    };
    std::map<std::string, std::vector<Item>> families;  // sorted: the same sheets every run
    for (const SpriteInfo& s : sprites.rows()) {
        if (s.number < 0 || s.look == "none") continue;  // nothing to draw, no picture
        // numbers and frames grow together, so entry i of one belongs to entry i of the other;
        // index relies on that. A sprite with a frame count of 0 still gets one frame.
        a.numbers.push_back(s.number);
        a.frames.emplace_back(static_cast<size_t>(std::max(1, s.frames)));
        auto& items = families[familyOf(s, src)];
        for (int f = 0; f < std::max(1, s.frames); ++f)
            items.push_back({static_cast<int>(a.frames.size()) - 1, f, drawFrame(s, f, src)});
    }
    a.index();

    for (auto& [family, items] : families) {
        // Shelf packing, tallest first, one pixel of space around each frame; each sheet
        // is cut to the height it uses.
        std::vector<size_t> order(items.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        // Sorting positions leaves the items in place, and the stable sort keeps equal heights in
        // table order, so the layout repeats from run to run.
        std::stable_sort(order.begin(), order.end(), [&](size_t l, size_t r) { return items[l].im.h > items[r].im.h; });
        int page = -1, x = 0, y = 0, shelf = 0, used = 0, sheetsOfFamily = 0;
        // Closes the current sheet. Pixels are stored row by row, so dropping the tail removes the
        // unused bottom rows; one clear row is kept below the lowest frame. A lone frame 20 high
        // placed at y = 1 gives used = 21 and a sheet 22 high.
        auto finish = [&] {
            if (page < 0) return;
            Image& pg = a.pages[page];
            int h = std::max(1, used + 1);
            pg.px.resize(static_cast<size_t>(pg.w) * h);
            pg.h = h;
        };
        auto newPage = [&](int w, int h) {
            finish();
            // The sheet grows beyond pageSize when the frame that opens it needs more, with room
            // for a one-pixel border on each side.
            a.pages.emplace_back(std::max(pageSize, w + 2), std::max(pageSize, h + 2));
            a.pageNames.push_back(family + "_" + std::to_string(sheetsOfFamily++) + ".png");
            page = static_cast<int>(a.pages.size()) - 1;
            x = 1;
            y = 1;
            shelf = 0;
            used = 0;
        };
        for (size_t idx : order) {
            Item& it = items[idx];
            int w = it.im.w, h = it.im.h;
            if (page < 0) newPage(w, h);
            // Starts a new shelf below the tallest frame of this one. On a sheet 64 wide, frames
            // 20 wide go at x = 1, 22 and 43, where 43 + 20 + 1 just fits; the fourth wraps.
            if (x + w + 1 > a.pages[page].w) {
                x = 1;
                y += shelf + 1;
                shelf = 0;
            }
            if (y + h + 1 > a.pages[page].h) newPage(w, h);
            // Taken only after newPage may have run, because adding a page can move the whole list
            // and leave an older reference dangling.
            Image& pg = a.pages[page];
            for (int yy = 0; yy < h; ++yy)
                std::copy_n(it.im.px.begin() + static_cast<std::ptrdiff_t>(yy) * w, w,
                            pg.px.begin() + static_cast<std::ptrdiff_t>(y + yy) * pg.w + x);
            // Stored by sprite and frame number, so the entries end up in frame order even though
            // packing went by height.
            a.frames[it.sprite][it.frame] = AtlasEntry{page, x, y, w, h};
            used = std::max(used, y + h);
            x += w + 1;
            shelf = std::max(shelf, h);
        }
        finish();
    }
    return a;
}

}  // namespace gd::art
