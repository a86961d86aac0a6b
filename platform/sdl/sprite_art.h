#pragma once
// The game's pictures, drawn by code from the sprite manifest: one RGBA image per
// frame, packed into atlas pages the window backend uploads once.
#include <cstdint>
#include <vector>

#include "platform/engine/assets.h"

namespace gd::art {

// Pixels as bytes R, G, B, A in memory.
struct Image {
    int w = 0, h = 0;
    std::vector<std::uint32_t> px;
    Image() = default;
    Image(int width, int height) : w(width), h(height), px(static_cast<size_t>(width) * height, 0) {}
    std::uint32_t at(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
};

constexpr std::uint32_t rgba(int r, int g, int b, int a = 255) {
    return static_cast<std::uint32_t>(r & 255) | (static_cast<std::uint32_t>(g & 255) << 8) |
           (static_cast<std::uint32_t>(b & 255) << 16) | (static_cast<std::uint32_t>(a & 255) << 24);
}

// One frame of a sprite, drawn from its look, size and colour.
Image drawFrame(const SpriteInfo& info, int frame);

// Where each frame of each sprite sits in the atlas pages.
struct AtlasEntry {
    int page = 0, x = 0, y = 0, w = 0, h = 0;
};

struct Atlas {
    int pageSize = 2048;
    std::vector<Image> pages;
    // frames[sprite number] -> one entry per frame
    std::vector<std::vector<AtlasEntry>> frames;
    std::vector<int> numbers;  // sprite number of frames[i]
    const std::vector<AtlasEntry>* find(int sprite) const;

private:
    friend Atlas buildAtlas(const AssetTable<SpriteInfo>& sprites, int pageSize);
    std::vector<int> index_;  // sprite number -> position in frames, -1 none
};

// Draws every sprite and packs the frames onto pages of pageSize x pageSize
// (a frame larger than a page gets a page of its own size).
Atlas buildAtlas(const AssetTable<SpriteInfo>& sprites, int pageSize = 2048);

}  // namespace gd::art
