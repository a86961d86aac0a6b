/*
 * Opens every font of a table through SDL_ttf and answers how wide and tall a text is, so layout
 * needs no renderer. load() fills the faces. The metric calls then find a face by font number, or
 * take the first loaded one when the number is unknown, and fall back to fixed numbers when
 * nothing is loaded. A text is cut into lines, each line is decoded to code points, and their
 * cached advances are added up. The UTF-8 and line helpers at the end are free functions that
 * other code can share.
 */
#include "fonts.h"

#include <SDL_ttf.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace gd {

namespace {
// The fonts are Debian's pixel fonts, named in fonts.json by their path under this folder.
const char* const kFontRoot = "/usr/share/fonts/";

// A path that exists as given wins over the font folder. The joined path is not checked here, so a
// missing file shows up when the font is opened.
std::string resolveFont(const std::string& file) {
    if (std::filesystem::exists(file)) return file;
    return kFontRoot + file;
}

// A bitmap font (PCF, OTB) holds fixed strikes, which SDL_ttf selects by index, not by size.
bool isBitmapFont(const std::string& file) {
    auto ends = [&](std::string_view e) { return file.size() >= e.size() && file.compare(file.size() - e.size(), e.size(), e) == 0; };
    return ends(".pcf.gz") || ends(".pcf") || ends(".otb") || ends(".bdf");
}

// For a bitmap font the size argument of SDL_ttf is a strike index, so the wanted pixel height is
// searched for. With strikes 10, 13 and 16 high and a size of 13, index 0 is passed over and index
// 1 is returned. A size of 0 or less counts as 12.
TTF_Font* openFont(const FontInfo& info) {
    const std::string path = resolveFont(info.file);
    const int size = info.size > 0 ? info.size : 12;
    if (!isBitmapFont(path)) return TTF_OpenFont(path.c_str(), size);
    TTF_Font* f = TTF_OpenFont(path.c_str(), 0);
    if (!f) return nullptr;
    for (int strike = 0; strike < 32; ++strike) {
        if (TTF_SetFontSize(f, strike) != 0) break;
        if (TTF_FontHeight(f) == size) return f;
    }
    TTF_CloseFont(f);  // no strike of that height: a wrong size in the table
    return nullptr;
}
}  // namespace

struct Fonts::Face {
    TTF_Font* font = nullptr;
    int lineHeight = 12;
    // Mutable because the const advance() fills it while measuring.
    mutable std::unordered_map<char32_t, int> advances;  // cached per code point
    ~Face() {
        if (font) TTF_CloseFont(font);
    }
};

Fonts::Fonts() {
    TTF_Init();  // reference counted by SDL_ttf, matched in the destructor
}

Fonts::~Fonts() {
    // The faces close their fonts in their destructors, which has to happen before TTF_Quit shuts
    // the library down.
    faces_.clear();
    TTF_Quit();
}

void Fonts::load(const AssetTable<FontInfo>& table) {
    // Loading again closes the earlier fonts, so a pointer obtained from ttf() does not outlive
    // the next load().
    faces_.clear();
    fallback_ = -1;
    for (const FontInfo& info : table.rows()) {
        auto face = std::make_unique<Face>();
        face->font = openFont(info);
        if (!face->font)
            throw std::runtime_error("font " + info.name + ": cannot open " + resolveFont(info.file) + " at " +
                                     std::to_string(info.size) + " px (tools/setup.sh installs the font packages)");
        TTF_SetFontHinting(face->font, TTF_HINTING_MONO);
        face->lineHeight = TTF_FontLineSkip(face->font);
        // The first row of the table stands in for unknown font numbers.
        if (fallback_ < 0) fallback_ = info.number;
        faces_[info.number] = std::move(face);
    }
}

bool Fonts::has(int font) const { return faces_.count(font) != 0; }

int Fonts::lineHeight(int font) const {
    auto it = faces_.find(font);
    if (it == faces_.end()) it = faces_.find(fallback_);
    return it == faces_.end() ? 12 : it->second->lineHeight;
}

int Fonts::advance(int font, char32_t cp) const {
    auto it = faces_.find(font);
    if (it == faces_.end()) it = faces_.find(fallback_);
    if (it == faces_.end()) return 8;
    const Face& f = *it->second;
    auto a = f.advances.find(cp);
    if (a != f.advances.end()) return a->second;
    int adv = 0;
    char32_t use = cp;
    if (!TTF_GlyphIsProvided32(f.font, use)) use = U'?';  // one fallback glyph for anything missing
    if (TTF_GlyphMetrics32(f.font, use, nullptr, nullptr, nullptr, nullptr, &adv) != 0) adv = 8;
    // Stored under the code point asked for, not the substitute, so a missing glyph is also looked
    // up just once.
    f.advances[cp] = adv;
    return adv;
}

// The widest line decides. If every glyph advances 8, "ab#c" is 16 wide. Advances are added
// without kerning.
double Fonts::width(int font, std::string_view text) const {
    double best = 0;
    for (std::string_view line : splitLines(text)) {
        double w = 0;
        for (char32_t cp : decodeUtf8(line)) w += advance(font, cp);
        if (w > best) best = w;
    }
    return best;
}

// An empty text is one line high, since splitLines() returns at least one line.
double Fonts::height(int font, std::string_view text) const {
    return static_cast<double>(splitLines(text).size()) * lineHeight(font);
}

void* Fonts::ttf(int font) const {
    auto it = faces_.find(font);
    if (it == faces_.end()) it = faces_.find(fallback_);
    return it == faces_.end() ? nullptr : it->second->font;
}

std::u32string decodeUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte's top bits give the length. For C3 A9, C3 >> 5 is 6, so two bytes; 3
        // shifted by 6 plus 0x29 gives U+00E9. A stray continuation byte gets length 0.
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > s.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        out.push_back(ok ? cp : 0xFFFD);
        // After a broken sequence just the lead byte is skipped, so a good character behind it
        // survives: C3 41 becomes U+FFFD and then 'A'.
        i += ok ? len : 1;
    }
    return out;
}

// Six bits go into each continuation byte, the rest into the lead byte: U+20AC becomes E2 82 AC.
std::string encodeUtf8(char32_t cp) {
    std::string o;
    if (cp < 0x80) o += static_cast<char>(cp);
    else if (cp < 0x800) { o += static_cast<char>(0xC0 | (cp >> 6)); o += static_cast<char>(0x80 | (cp & 0x3F)); }
    else if (cp < 0x10000) {
        o += static_cast<char>(0xE0 | (cp >> 12));
        o += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        o += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        o += static_cast<char>(0xF0 | (cp >> 18));
        o += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        o += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        o += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return o;
}

// The views point into the caller's text, which must outlive them. Empty lines are kept: "a##b"
// gives three lines, and a closing '#' adds an empty last one.
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '#' || text[i] == '\n') {
            lines.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    lines.push_back(text.substr(start));
    return lines;
}

}  // namespace gd
