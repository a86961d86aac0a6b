#pragma once
// Font metrics from the pixel fonts of the FontNumberTable (fixed strikes, or outlines
// drawn on their pixel grid), the same on every backend, so a headless run measures
// text exactly as a window draws it.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "assets.h"

namespace gd {

struct GlyphMetrics {
    int advance = 0;
};

class Fonts {
public:
    Fonts();
    ~Fonts();
    void load(const AssetTable<FontInfo>& table);
    bool has(int font) const;
    int lineHeight(int font) const;
    int advance(int font, char32_t cp) const;  // unknown code points use the fallback glyph
    // '#' and '\n' break lines.
    double width(int font, std::string_view text) const;
    double height(int font, std::string_view text) const;
    void* ttf(int font) const;  // the backend's TTF_Font*, for rendering

private:
    struct Face;
    std::unordered_map<int, std::unique_ptr<Face>> faces_;
    int fallback_ = -1;
};

// Splits UTF-8 into code points (invalid bytes become U+FFFD).
std::u32string decodeUtf8(std::string_view s);
std::string encodeUtf8(char32_t cp);
// Lines of a text split at '#' and '\n'.
std::vector<std::string_view> splitLines(std::string_view text);

}  // namespace gd
