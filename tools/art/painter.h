#pragma once
// The painter of the art tool: draws every frame of the sprite manifest from the art
// sources under data/art/ (skins, screens, tiles) and, for a sprite that has none, from
// the manifest's look and colour. The window backend never runs it: it loads the sheets
// the tool writes.
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/assets.h"

namespace gd {
class Fonts;
}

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

// Which way a character's picture faces.
enum class Facing { Down, Up, Left, Right };

// One skin's look, the one rule for what a skin looks like: everything comes from the
// skin's row of skins.json (its skin and outfit numbers), never from a sprite number, so
// every direction, frame and preview of a skin is the same character. Outfits of a skin
// keep its build, face and hair and change its clothes.
struct SkinLook {
    std::uint32_t coat = 0, trousers = 0, skinTone = 0, hair = 0;  // rgba
    double headShare = 0.34;  // of the height
    double bodyShare = 0.46;  // of the width
    int hairStyle = 0;        // 0 cap of hair, 1 fringe, 2 tall, 3 bald
    int topper = 0;           // 0 none, 1 pointed ears, 2 horns, 3 hat, 4 hood
};
SkinLook skinLook(int skin, int outfit);

struct SkinPicture {
    int skin = 0, outfit = 0;
    Facing facing = Facing::Down;
};

// The art sources read from data/: the skins' pictures by sprite number and the drawn
// descriptions of screens and tiles by sprite name.
struct Sources {
    const Assets* assets = nullptr;
    const Fonts* fonts = nullptr;  // for the words on screens; none: words are skipped
    std::unordered_map<int, SkinPicture> skins;
    std::map<std::string, nlohmann::json> drawings;  // sprite name -> {"ops": [...]}
    // Reads data/skins.json and data/art/*.json. Throws std::runtime_error naming the file.
    void load(const std::string& dataDir);
};

// One frame of a sprite: from its drawing or skin when the sources have one, else from
// its look and colour.
Image drawFrame(const SpriteInfo& info, int frame, const Sources* sources = nullptr);

// Where each frame of each sprite sits in the sheets.
struct AtlasEntry {
    int page = 0, x = 0, y = 0, w = 0, h = 0;
};

struct Atlas {
    int pageSize = 2048;
    std::vector<Image> pages;
    std::vector<std::string> pageNames;  // the sheet file of each page
    // frames[i] -> one entry per frame of the sprite numbers[i]
    std::vector<std::vector<AtlasEntry>> frames;
    std::vector<int> numbers;
    const std::vector<AtlasEntry>* find(int sprite) const;
    void index();  // builds the lookup after numbers and frames are filled

private:
    std::vector<int> index_;  // sprite number -> position in frames, -1 none
};

// The sheet family a sprite belongs to (skins, characters, screens, touch, battle, tiles, props).
std::string familyOf(const SpriteInfo& info, const Sources* sources);

// Draws every sprite with a picture (look "none" has none) and packs the frames onto
// sheets of at most pageSize x pageSize per family (a larger frame gets a sheet of its own).
Atlas buildAtlas(const AssetTable<SpriteInfo>& sprites, int pageSize = 2048, const Sources* sources = nullptr);

}  // namespace gd::art
