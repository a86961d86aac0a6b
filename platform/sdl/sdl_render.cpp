// The SDL backend's rendering: the frame's draw calls onto the canvas, sprites from the atlas, text.
#include "sdl_backend.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "platform/engine/fonts.h"
#include "platform/engine/game.h"
#include "sprite_sheets.h"

namespace gd {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Red sits in the lowest byte of a Colour, then green, then blue. Alpha is clamped to 0..1 and
// rounded to a byte: 0.5 gives 127.5 + 0.5, so 128.
SDL_Color toSdl(Colour c, double alpha) {
    return SDL_Color{static_cast<Uint8>(c & 255), static_cast<Uint8>((c >> 8) & 255), static_cast<Uint8>((c >> 16) & 255),
                     static_cast<Uint8>(std::clamp(alpha, 0.0, 1.0) * 255 + 0.5)};
}

}  // namespace

// ---- drawing ------------------------------------------------------------------------------------------

SdlBackend::Xform SdlBackend::viewXform(Game& game, int view, int& clipX, int& clipY, int& clipW, int& clipH) {
    // Builds the scale and offset that take room coordinates to canvas pixels, plus the clip
    // rectangle for them. A view at x 100, 320 wide, shown in a port at 0, 640 wide, gets kx = 2
    // and ox = -200: room x 100 lands on 0 and 420 on 640.
    Xform t;
    // The whole canvas is the clip for both early returns below, the overlay (negative view) and a
    // view that is off or has no size.
    clipX = 0;
    clipY = 0;
    clipW = canvasW_;
    clipH = canvasH_;
    if (view < 0) {
        // The screen overlay is stretched over the whole canvas, as over the window.
        if (overlayW_ > 0 && overlayH_ > 0) {
            t.kx = double(canvasW_) / overlayW_;
            t.ky = double(canvasH_) / overlayH_;
        }
        return t;
    }
    const View& v = game.view(view);
    if (!v.enabled || v.w <= 0 || v.h <= 0) return t;
    t.kx = v.portW / v.w;
    t.ky = v.portH / v.h;
    t.ox = v.portX - v.x * t.kx;
    t.oy = v.portY - v.y * t.ky;
    // The port is cut to the canvas: one at x 600, 100 wide, on a canvas 640 wide leaves a clip 40
    // wide. A port wholly outside gives size 0, not a negative one.
    int x0 = std::max(0, v.portX), y0 = std::max(0, v.portY);
    int x1 = std::min(canvasW_, v.portX + v.portW), y1 = std::min(canvasH_, v.portY + v.portH);
    clipX = x0;
    clipY = y0;
    clipW = std::max(0, x1 - x0);
    clipH = std::max(0, y1 - y0);
    return t;
}

// Draws a frame in two passes: the commands onto an offscreen canvas in game pixels, then that
// canvas scaled into the window. The canvas and overlay sizes must be settled before the loop,
// because viewXform reads both.
void SdlBackend::present(Game& game, const std::vector<DrawCmd>& cmds) {
    prepare(game);
    // The canvas is the rooms' drawing surface: the views' ports, or the overlay when no view is on.
    int w, h;
    surfaceSize(game, w, h);
    ensureCanvas(w, h);
    overlayW_ = std::max(1, game.overlayWidth());
    overlayH_ = std::max(1, game.overlayHeight());
    if (game.input().cursorVisible != cursorShown_) {
        cursorShown_ = game.input().cursorVisible;
        SDL_ShowCursor(cursorShown_ ? SDL_ENABLE : SDL_DISABLE);
    }
    SDL_SetRenderTarget(renderer_, canvas_);
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_Color back = toSdl(game.room().backColour, 1);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, back.r, back.g, back.b, 255);
    SDL_RenderClear(renderer_);
    // Blending stays on for the commands, so the alpha set for lines and fills takes effect.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);

    int lastView = -2;
    Xform t;
    for (const DrawCmd& c : cmds) {
        // Transform and clip are worked out again just when the view changes from one command to
        // the next. Commands run in list order, so later ones cover earlier ones.
        if (c.view != lastView) {
            lastView = c.view;
            SDL_Rect clip;
            t = viewXform(game, c.view, clip.x, clip.y, clip.w, clip.h);
            SDL_RenderSetClipRect(renderer_, &clip);
        }
        drawCmd(game, c, t);
    }
    SDL_RenderSetClipRect(renderer_, nullptr);

    SDL_SetRenderTarget(renderer_, nullptr);
    // Black shows wherever the placed canvas leaves part of the window uncovered.
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_Rect dst;
    placeCanvas(dst.x, dst.y, dst.w, dst.h);
    SDL_RenderCopy(renderer_, canvas_, nullptr, &dst);
    SDL_RenderPresent(renderer_);
}

// False without sheets, for an unknown sprite and for one without frames, the same cases in which
// drawSpriteFrame returns early.
bool SdlBackend::hasPicture(int sprite) const {
    const std::vector<SheetFrame>* fr = sheets_ ? sheets_->find(sprite) : nullptr;
    return fr && !fr->empty();
}

// Draws part of one frame so that the origin (ox, oy), in unscaled pixels from the part's top
// left, lands on canvas point (x, y). Scales already include the view's scale, and negative ones
// mirror.
void SdlBackend::drawSpriteFrame(int sprite, int frame, int srcL, int srcT, int srcW, int srcH, double x, double y,
                                 double ox, double oy, double sx, double sy, double angle, Colour col, double alpha) {
    if (!sheets_) return;
    const std::vector<SheetFrame>* fr = sheets_->find(sprite);
    if (!fr || fr->empty()) return;
    // Frame numbers wrap round: frame 7 of a sprite with 5 frames is frame 2. Negative numbers
    // give frame 0.
    const SheetFrame& e = (*fr)[static_cast<size_t>(std::max(0, frame)) % fr->size()];
    if (e.page < 0 || e.page >= static_cast<int>(pages_.size()) || !pages_[e.page]) return;
    // a part of the frame, clipped to the frame
    int l = std::max(0, srcL), tp = std::max(0, srcT);
    // A part with srcL -4 and srcW 20 of a frame 32 wide is cut to 0..16. The origin then moves by
    // -4, so the visible piece still starts 4 scaled pixels right of where the full part would.
    int r = std::min(e.w, srcL + srcW), b = std::min(e.h, srcT + srcH);
    if (r <= l || b <= tp || sx == 0 || sy == 0) return;
    ox -= l - srcL;  // the origin stays where it was on the unclipped part
    oy -= tp - srcT;
    SDL_Texture* tex = pages_[e.page];
    SDL_Color c = toSdl(col, alpha);
    // Colour and alpha belong to the page texture, which many sprites share, and persist after the
    // call. Both must therefore be set before each copy.
    SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(tex, c.a);
    SDL_Rect src{e.x + l, e.y + tp, r - l, b - tp};
    double w = src.w * std::fabs(sx), h = src.h * std::fabs(sy);
    // The rectangle keeps a positive size and SDL does the mirroring, so with a negative scale the
    // origin is measured from the other side. Width 20, ox 5 and sx -2 give a rectangle 40 wide
    // with cx = 15 * 2 = 30, reaching from x - 30 to x + 10.
    double cx = sx >= 0 ? ox * sx : (src.w - ox) * -sx;  // the origin's place inside the drawn rectangle
    double cy = sy >= 0 ? oy * sy : (src.h - oy) * -sy;
    SDL_FRect dst{static_cast<float>(x - cx), static_cast<float>(y - cy), static_cast<float>(w), static_cast<float>(h)};
    int flip = (sx < 0 ? SDL_FLIP_HORIZONTAL : 0) | (sy < 0 ? SDL_FLIP_VERTICAL : 0);
    if (angle == 0 && flip == 0) {
        SDL_RenderCopyF(renderer_, tex, &src, &dst);
        return;
    }
    SDL_FPoint centre{static_cast<float>(cx), static_cast<float>(cy)};
    // the game turns counter-clockwise, SDL clockwise
    SDL_RenderCopyExF(renderer_, tex, &src, &dst, -angle, &centre, static_cast<SDL_RendererFlip>(flip));
}

// A span is {row, left, right}, one pixel high. Empty or reversed spans are skipped and the rest
// go to SDL in one call.
void SdlBackend::fillSpans(const std::vector<std::array<double, 3>>& spans) {
    std::vector<SDL_FRect> rects;
    rects.reserve(spans.size());
    for (const auto& s : spans)
        if (s[2] > s[1]) rects.push_back(SDL_FRect{static_cast<float>(s[1]), static_cast<float>(s[0]), static_cast<float>(s[2] - s[1]), 1.0f});
    if (!rects.empty()) SDL_RenderFillRectsF(renderer_, rects.data(), static_cast<int>(rects.size()));
}

// Works in two stages: pictures and text are handled by the first switch and return; the remaining
// commands leave it, share one draw colour, and are drawn by the second. A new picture command
// must return in the first stage to avoid falling into the second.
void SdlBackend::drawCmd(Game& game, const DrawCmd& c, const Xform& t) {
    switch (c.op) {
    case DrawOp::Sprite: {
        const SpriteInfo* s = game.sprite(c.asset);
        if (!s) return;
        drawSpriteFrame(c.asset, c.frame, 0, 0, s->width, s->height, t.cx(c.x), t.cy(c.y), s->originX, s->originY,
                        c.xscale * t.kx, c.yscale * t.ky, c.angle, c.colour, c.alpha);
        return;
    }
    case DrawOp::SpritePart:
        // The origin is 0, 0 here, so the part's top left corner sits at the command's position,
        // whatever the sprite's own origin.
        drawSpriteFrame(c.asset, c.frame, c.partLeft, c.partTop, c.partW, c.partH, t.cx(c.x), t.cy(c.y), 0, 0,
                        c.xscale * t.kx, c.yscale * t.ky, 0, c.colour, c.alpha);
        return;
    case DrawOp::SpriteStretched: {
        const SpriteInfo* s = game.sprite(c.asset);
        if (!s || s->width <= 0 || s->height <= 0) return;
        // x2 and y2 are the wanted size, not a corner: 64 for a sprite 32 wide gives a scale of 2.
        double sx = c.x2 / s->width, sy = c.y2 / s->height;
        drawSpriteFrame(c.asset, c.frame, 0, 0, s->width, s->height, t.cx(c.x), t.cy(c.y), s->originX, s->originY,
                        sx * t.kx, sy * t.ky, 0, c.colour, c.alpha);
        return;
    }
    case DrawOp::Background: {
        const SpriteInfo* s = game.sprite(c.asset);
        if (!s || s->width <= 0) return;
        // the room strip the view shows, in room coordinates
        double left = -t.ox / t.kx, right = left + canvasW_ / t.kx;
        double w = s->width;
        // Finds the copy that starts at or just left of the visible strip: with c.x 0, width 100
        // and left 250, floor(2.5) * 100 gives 200. The width check above matters, since a zero
        // width would divide by zero here and keep the loop from advancing.
        double first = c.x + w * std::floor((left - c.x) / w);
        for (double x = first; x < right; x += w)
            drawSpriteFrame(c.asset, 0, 0, 0, s->width, s->height, t.cx(x), t.cy(0), 0, 0, t.kx, t.ky, 0, kWhite, c.alpha);
        return;
    }
    case DrawOp::Tiles: {
        const SpriteInfo* s = game.sprite(c.asset);
        if (!s || s->width <= 0 || s->height <= 0) return;
        // only the cells the view shows, in room coordinates; the last row and column are cut
        double left = -t.ox / t.kx, top = -t.oy / t.ky;
        double right = left + canvasW_ / t.kx, bottom = top + canvasH_ / t.ky;
        double w = s->width, h = s->height;
        // The max keeps the first cell inside the tiled area when the view starts left of it. With
        // c.x 0, cells 32 wide and left 100, drawing starts at cell 3, x 96.
        double x0 = c.x + w * std::max(0.0, std::floor((left - c.x) / w));
        double y0 = c.y + h * std::max(0.0, std::floor((top - c.y) / h));
        for (double y = y0; y < c.y + c.y2 && y < bottom; y += h)
            for (double x = x0; x < c.x + c.x2 && x < right; x += w) {
                // Border cells are cropped, not squeezed: an area 70 wide with 32-pixel cells gets
                // widths 32, 32 and 6.
                int cw = static_cast<int>(std::min(w, c.x + c.x2 - x)), ch = static_cast<int>(std::min(h, c.y + c.y2 - y));
                drawSpriteFrame(c.asset, c.frame, 0, 0, cw, ch, t.cx(x), t.cy(y), 0, 0, t.kx, t.ky, 0, kWhite, 1);
            }
        return;
    }
    case DrawOp::Text:
        drawText(game, c, t);
        return;
    default:
        break;
    }

    SDL_Color col = toSdl(c.colour, c.alpha);
    SDL_SetRenderDrawColor(renderer_, col.r, col.g, col.b, col.a);
    switch (c.op) {
    case DrawOp::Clear:
        SDL_RenderFillRect(renderer_, nullptr);  // the clip rectangle limits it to the view
        break;
    case DrawOp::Rect: {
        // corners are inclusive pixels
        double l = t.cx(std::min(c.x, c.x2)), r = t.cx(std::max(c.x, c.x2) + 1);
        double tp = t.cy(std::min(c.y, c.y2)), b = t.cy(std::max(c.y, c.y2) + 1);
        SDL_FRect rc{static_cast<float>(l), static_cast<float>(tp), static_cast<float>(r - l), static_cast<float>(b - tp)};
        if (c.outline) SDL_RenderDrawRectF(renderer_, &rc);
        else SDL_RenderFillRectF(renderer_, &rc);
        break;
    }
    case DrawOp::Line:
        SDL_RenderDrawLineF(renderer_, static_cast<float>(t.cx(c.x)), static_cast<float>(t.cy(c.y)),
                            static_cast<float>(t.cx(c.x2)), static_cast<float>(t.cy(c.y2)));
        break;
    case DrawOp::RoundRect: {
        const double l = t.cx(std::min(c.x, c.x2)), r = t.cx(std::max(c.x, c.x2) + 1);
        const double tp = t.cy(std::min(c.y, c.y2)), b = t.cy(std::max(c.y, c.y2) + 1);
        // The radius is 6 room units, but at most half the shorter side, so opposite corners can't
        // overlap: a shape 8 high gets 4.
        const double rad = std::min({6.0, (std::fabs(c.x2 - c.x) + 1) / 2, (std::fabs(c.y2 - c.y) + 1) / 2});
        const double rx = rad * t.kx, ry = rad * t.ky;
        if (r <= l || b <= tp) break;
        if (!c.outline) {
            std::vector<std::array<double, 3>> spans;
            // Fills row by row. dy is how far the row's centre reaches into a corner zone, and the
            // circle equation turns it into an inset. With ry and rx 6, the top row has dy 5.5 and
            // an inset of about 3.6; rows between the corners have 0.
            for (int y = static_cast<int>(std::floor(tp)); y < static_cast<int>(std::ceil(b)); ++y) {
                double py = y + 0.5, inset = 0;
                double dy = py < tp + ry ? tp + ry - py : py > b - ry ? py - (b - ry) : 0;
                // With a fractional top or bottom, the first or last row's centre can lie outside
                // the shape; such rows are left out.
                if (dy > ry) continue;
                if (ry > 0 && dy > 0) inset = rx - rx * std::sqrt(std::max(0.0, 1 - (dy / ry) * (dy / ry)));
                spans.push_back({double(y), std::round(l + inset), std::round(r - inset)});
            }
            fillSpans(spans);
        } else {
            std::vector<SDL_FPoint> pts;
            // Corner centres go top right, top left, bottom left, bottom right, matching angles
            // that grow counter-clockwise. Each arc gives 11 points, and the straight sides are
            // simply the lines joining one arc to the next.
            const double cxs[4] = {r - rx, l + rx, l + rx, r - rx}, cys[4] = {tp + ry, tp + ry, b - ry, b - ry};
            constexpr int kSeg = 10;
            for (int q = 0; q < 4; ++q)
                for (int k = 0; k <= kSeg; ++k) {
                    double a = (q * 90 + k * 90.0 / kSeg) * kPi / 180;
                    // The right and bottom edges are exclusive, so points on those sides move in
                    // by one to land on the last covered pixel.
                    pts.push_back(SDL_FPoint{static_cast<float>(cxs[q] + std::cos(a) * rx - (q == 0 || q == 3 ? 1 : 0)),
                                             static_cast<float>(cys[q] - std::sin(a) * ry - (q >= 2 ? 1 : 0))});
                }
            // Repeating the first point closes the loop; SDL_RenderDrawLinesF doesn't do it.
            pts.push_back(pts.front());
            SDL_RenderDrawLinesF(renderer_, pts.data(), static_cast<int>(pts.size()));
        }
        break;
    }
    default:
        break;
    }
}

const SdlBackend::Glyph& SdlBackend::glyph(Game& game, int font, char32_t cp) {
    // Font in the upper half and code point in the lower: font 2 with 'A' gives 0x200000041.
    // Results without a texture, such as a space or a failed render, are cached too and so not
    // tried again for each draw.
    std::uint64_t key = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(font)) << 32) | cp;
    auto it = glyphs_.find(key);
    if (it != glyphs_.end()) return it->second;
    Glyph g;
    auto* f = static_cast<TTF_Font*>(game.fonts().ttf(font));
    if (f && cp != U' ') {
        Uint32 use = TTF_GlyphIsProvided32(f, cp) ? cp : U'?';  // the same fallback the metrics use
        // Rendered in white because drawText tints by multiplying: white times a colour is that
        // colour, so one texture serves text of different colours.
        SDL_Surface* s = TTF_RenderGlyph32_Solid(f, use, SDL_Color{255, 255, 255, 255});
        int minx = 0;
        // Just a negative minx is kept: a glyph reaching 2 pixels left of the pen is drawn 2
        // pixels further left.
        if (TTF_GlyphMetrics32(f, use, &minx, nullptr, nullptr, nullptr, nullptr) == 0 && minx < 0) g.dx = minx;
        if (s) {
            g.tex = SDL_CreateTextureFromSurface(renderer_, s);
            g.w = s->w;
            g.h = s->h;
            SDL_FreeSurface(s);
            if (g.tex) {
                SDL_SetTextureBlendMode(g.tex, SDL_BLENDMODE_BLEND);
                SDL_SetTextureScaleMode(g.tex, SDL_ScaleModeNearest);
            }
        }
    }
    return glyphs_.emplace(key, g).first->second;
}

// Lays the text out in unscaled text space with the anchor at 0, 0, then scales, turns and moves
// each glyph separately. Widths come from the font's advances, as the pen's steps do, so alignment
// and drawing agree.
void SdlBackend::drawText(Game& game, const DrawCmd& c, const Xform& t) {
    const Fonts& fonts = game.fonts();
    int font = c.asset;
    std::vector<std::string_view> lines = splitLines(c.text);
    double lineH = fonts.lineHeight(font);
    double total = lineH * static_cast<double>(lines.size());
    // Three lines of 15 make 45; Middle starts at -22, since the half is floored to keep whole
    // pixels, and the last case starts at -45.
    double y0 = c.valign == VAlign::Top ? 0 : c.valign == VAlign::Middle ? -std::floor(total / 2) : -total;
    double sx = c.xscale * t.kx, sy = c.yscale * t.ky;
    double rad = c.angle * kPi / 180, ca = std::cos(rad), sa = std::sin(rad);
    double ax = t.cx(c.x), ay = t.cy(c.y);
    SDL_Color col = toSdl(c.colour, c.alpha);
    for (size_t li = 0; li < lines.size(); ++li) {
        std::u32string cps = decodeUtf8(lines[li]);
        double lw = 0;
        for (char32_t cp : cps) lw += fonts.advance(font, cp);
        double pen = c.halign == HAlign::Left ? 0 : c.halign == HAlign::Center ? -std::floor(lw / 2) : -lw;
        double ly = y0 + lineH * static_cast<double>(li);
        for (char32_t cp : cps) {
            const Glyph& g = glyph(game, font, cp);
            if (g.tex) {
                SDL_SetTextureColorMod(g.tex, col.r, col.g, col.b);
                SDL_SetTextureAlphaMod(g.tex, col.a);
                // the glyph's top-left in text space, scaled then turned about the anchor
                double lx = (pen + g.dx) * sx, lyy = ly * sy;
                // Turns counter-clockwise with y pointing down: at 90 degrees a glyph 10 along the
                // line lands 10 above the anchor, so text runs upward.
                double gx = ax + ca * lx + sa * lyy, gy = ay - sa * lx + ca * lyy;
                SDL_Rect src{0, 0, g.w, g.h};
                double w = g.w * std::fabs(sx), h = g.h * std::fabs(sy);
                // With a negative scale the glyph extends back from its corner. The rectangle is
                // shifted by its full width or height, and the same corner serves as the pivot
                // below.
                double ox = sx >= 0 ? 0 : w, oy = sy >= 0 ? 0 : h;
                SDL_FRect dst{static_cast<float>(gx - ox), static_cast<float>(gy - oy), static_cast<float>(w),
                              static_cast<float>(h)};
                int flip = (sx < 0 ? SDL_FLIP_HORIZONTAL : 0) | (sy < 0 ? SDL_FLIP_VERTICAL : 0);
                if (c.angle == 0 && flip == 0) {
                    SDL_RenderCopyF(renderer_, g.tex, &src, &dst);
                } else {
                    SDL_FPoint centre{static_cast<float>(ox), static_cast<float>(oy)};
                    SDL_RenderCopyExF(renderer_, g.tex, &src, &dst, -c.angle, &centre,
                                      static_cast<SDL_RendererFlip>(flip));
                }
            }
            // The pen moves even when there was no texture to draw, which is what gives spaces
            // their width.
            pen += fonts.advance(font, cp);
        }
    }
}

const char* SdlBackend::rendererName() const {
    SDL_RendererInfo info;
    // info is local, but name points to a string held by SDL, so it may be returned.
    return SDL_GetRendererInfo(renderer_, &info) == 0 ? info.name : "?";
}

}  // namespace gd
