// Drawing state and draw calls: the frame's draw list that backends render.
#include "game.h"

#include <algorithm>
#include <cmath>

namespace gd {

// The returned names are string literals, so callers never free them. The switch has no default: a
// value outside the listed ops drops through to "?".
const char* drawOpName(DrawOp op) {
    switch (op) {
        case DrawOp::Sprite: return "sprite";
        case DrawOp::SpritePart: return "sprite_part";
        case DrawOp::SpriteStretched: return "sprite_stretched";
        case DrawOp::Rect: return "rect";
        case DrawOp::RoundRect: return "roundrect";
        case DrawOp::Line: return "line";
        case DrawOp::Text: return "text";
        case DrawOp::Background: return "background";
        case DrawOp::Clear: return "clear";
        case DrawOp::Tiles: return "tiles";
    }
    return "?";
}


// ---- drawing ---------------------------------------------------------------------------------

void Game::setFont(std::string_view name) {
    int n = assets_.fonts.number(name);
    // A negative number means the name was not found; the current font then stays selected.
    if (n >= 0) draw_.font = n;
}

// Appends a finished command. The view is stamped here, so whatever view the caller left in it is
// overwritten.
void Game::pushDraw(DrawCmd c) {
    if (!draw_.inPass) return;  // drawing outside the draw passes shows nothing
    c.view = draw_.view;
    draw_.list.push_back(std::move(c));
}

// Appends an empty command and hands back a pointer for the caller to fill in. The entry is
// already in the list, so callers do all their rejecting before this call and fill it before
// anything else is appended.
DrawCmd* Game::newDraw() {
    if (!draw_.inPass) return nullptr;
    DrawCmd& d = draw_.list.emplace_back();
    d.view = draw_.view;
    return &d;
}

void Game::drawSprite(int spr, double frame, double x, double y) {
    // Tints with white, so the current draw colour has no effect here, while the current alpha
    // does.
    drawSpriteExt(spr, frame, x, y, 1, 1, 0, kWhite, draw_.alpha);
}

void Game::drawSpriteExt(int spr, double frame, double x, double y, double xs, double ys, double angle, Colour c,
                         double alpha) {
    // An unknown sprite number is not checked here; drawSpriteInfo drops a null sprite.
    drawSpriteInfo(sprite(spr), frame, x, y, xs, ys, angle, c, alpha);
}

void Game::drawSpriteInfo(const SpriteInfo* s, double frame, double x, double y, double xs, double ys, double angle,
                          Colour c, double alpha) {
    if (!s) return;
    DrawCmd* d = newDraw();  // built in place: every visible instance draws one each frame
    if (!d) return;
    d->op = DrawOp::Sprite;
    d->asset = s->number;
    // Fractional frames round down, then wrap into 0..frames-1. Negative values need floor because
    // a plain cast rounds towards zero: with 4 frames, -0.5 becomes -1 and ends as frame 3, where
    // a cast would give 0.
    d->frame = (frame >= 0 ? static_cast<int>(frame) : static_cast<int>(std::floor(frame))) % s->frames;
    // The % operator keeps the sign of its left side, so a negative remainder is lifted back into
    // range.
    if (d->frame < 0) d->frame += s->frames;
    d->x = x;
    d->y = y;
    d->xscale = xs;
    d->yscale = ys;
    d->angle = angle;
    d->colour = c;
    d->alpha = alpha;
}

void Game::drawSpritePart(int spr, double frame, int left, int top, int w, int h, double x, double y, double xs,
                          double ys, Colour c, double alpha) {
    const SpriteInfo* s = sprite(spr);
    // Tested before newDraw, otherwise a rejected part would leave a half-filled command in the
    // list.
    if (!s || w <= 0 || h <= 0) return;
    DrawCmd* d = newDraw();
    if (!d) return;
    d->op = DrawOp::SpritePart;
    d->asset = s->number;
    d->frame = (frame >= 0 ? static_cast<int>(frame) : static_cast<int>(std::floor(frame))) % s->frames;
    if (d->frame < 0) d->frame += s->frames;
    // The part is trimmed to the sprite's edges. On a sprite 32 wide, left 28 with w 10 gives
    // partLeft 28 and partW 4. Since partLeft never exceeds the width, partW can reach 0 but not
    // go below it.
    d->partLeft = std::clamp(left, 0, s->width);
    d->partTop = std::clamp(top, 0, s->height);
    d->partW = std::min(w, s->width - d->partLeft);
    d->partH = std::min(h, s->height - d->partTop);
    d->x = x;
    d->y = y;
    d->xscale = xs;
    d->yscale = ys;
    d->colour = c;
    d->alpha = alpha;
}

void Game::drawTiles(const TileRect& t) {
    const SpriteInfo* s = sprite(t.sprite);
    if (!s) return;
    DrawCmd d;
    d.op = DrawOp::Tiles;
    d.asset = t.sprite;
    // Wraps in both directions without a branch: with 4 frames, -1 gives (-1 + 4) % 4 = 3, and 5
    // gives (1 + 4) % 4 = 1.
    d.frame = ((t.frame % s->frames) + s->frames) % s->frames;
    d.x = t.x;
    d.y = t.y;
    // One non-positive size is enough to replace both: w 64 with h 0 covers a single sprite's
    // width and height, and the 64 is ignored.
    bool once = t.w <= 0 || t.h <= 0;
    d.x2 = once ? s->width : t.w;
    d.y2 = once ? s->height : t.h;
    pushDraw(std::move(d));
}

void Game::drawSpriteStretched(int spr, double frame, double x, double y, double w, double h, Colour c,
                               double alpha) {
    const SpriteInfo* s = sprite(spr);
    if (!s) return;
    DrawCmd d;
    d.op = DrawOp::SpriteStretched;
    d.asset = spr;
    // Unlike drawSpriteInfo, negative frames stop at 0 instead of wrapping; 5.7 with 4 frames
    // still wraps to 1.
    d.frame = std::max(0, static_cast<int>(frame)) % s->frames;
    d.x = x;
    d.y = y;
    // For this op x2 and y2 carry a width and a height, not a second corner as in shape().
    d.x2 = w;
    d.y2 = h;
    d.colour = c;
    d.alpha = alpha;
    pushDraw(std::move(d));
}

namespace {
// Fills the fields shared by rectangles, round rectangles and lines. The two points are stored as
// given, without sorting them, and colour and alpha come in as arguments because a free function
// has no access to draw_.
DrawCmd shape(DrawOp op, double x1, double y1, double x2, double y2, bool outline, Colour c, double a) {
    DrawCmd d;
    d.op = op;
    d.x = x1;
    d.y = y1;
    d.x2 = x2;
    d.y2 = y2;
    d.outline = outline;
    d.colour = c;
    d.alpha = a;
    return d;
}
}  // namespace

void Game::drawRect(double x1, double y1, double x2, double y2, bool outline) {
    // Colour and alpha are copied into the command now, so changing them later leaves shapes
    // already queued as they were.
    pushDraw(shape(DrawOp::Rect, x1, y1, x2, y2, outline, draw_.colour, draw_.alpha));
}
void Game::drawRoundRect(double x1, double y1, double x2, double y2, bool outline) {
    pushDraw(shape(DrawOp::RoundRect, x1, y1, x2, y2, outline, draw_.colour, draw_.alpha));
}
void Game::drawLine(double x1, double y1, double x2, double y2) {
    pushDraw(shape(DrawOp::Line, x1, y1, x2, y2, false, draw_.colour, draw_.alpha));
}
void Game::drawText(double x, double y, std::string_view text) { drawTextExt(x, y, text, 1, 1, 0); }

// Borrows the current colour and alpha for one call. drawTextExt copies both into its command, so
// putting the old values back afterwards does not alter the queued text.
void Game::drawTextColour(double x, double y, std::string_view text, Colour c, double alpha) {
    Colour oc = draw_.colour;
    double oa = draw_.alpha;
    draw_.colour = c;
    draw_.alpha = alpha;
    drawTextExt(x, y, text, 1, 1, 0);
    draw_.colour = oc;
    draw_.alpha = oa;
}

void Game::drawTextExt(double x, double y, std::string_view text, double xs, double ys, double angle) {
    if (text.empty()) return;
    DrawCmd d;
    d.op = DrawOp::Text;
    // The font is fixed at queue time, as are the alignments below; a later setFont affects only
    // later text.
    d.asset = draw_.font;
    d.x = x;
    d.y = y;
    d.xscale = xs;
    d.yscale = ys;
    d.angle = angle;
    d.colour = draw_.colour;
    d.alpha = draw_.alpha;
    d.halign = draw_.halign;
    d.valign = draw_.valign;
    // Takes an own copy, because the viewed characters may be gone by the time the list is
    // rendered.
    d.text = std::string(text);
    pushDraw(std::move(d));
}

// Measures with the current font, so setFont has to come first. The overloads taking a font number
// leave the drawing state alone. None of them takes the scale that drawTextExt accepts.
double Game::textWidth(std::string_view text) const { return fonts_.width(draw_.font, text); }
double Game::textHeight(std::string_view text) const { return fonts_.height(draw_.font, text); }
double Game::textWidth(std::string_view text, int font) const { return fonts_.width(font, text); }
double Game::textHeight(std::string_view text, int font) const { return fonts_.height(font, text); }

}  // namespace gd
