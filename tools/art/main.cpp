// gd-art: draws the sprite sheets from the art sources and the manifest.
//   gd-art --write            writes data/art/sheets/ (PNG pages and index.json)
//   gd-art --check            fails when the committed sheets are not what it draws
//   gd-art --contact DIR      one contact sheet per family: every sprite's frames, named
// --data DIR picks another data folder.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/engine/assets.h"
#include "platform/engine/fonts.h"
#include "painter.h"

namespace {

using gd::art::Atlas;
using gd::art::Image;

// Draws the sprite atlas in memory from the sources and the manifest, then writes it out, compares
// it with the committed sheets or lays it out for viewing. Writing and checking use the same index
// text and the same pages, so a check passes only when the committed files hold what a write would
// give. The modes can be combined and run in the order write, check, contact. The exit code is 2
// for wrong usage, 1 for a failed check or an exception, and otherwise 0.
nlohmann::json indexOf(const Atlas& a) {
    nlohmann::json j;
    j["sheets"] = a.pageNames;
    // Numbers and frames are parallel lists, so a list of positions is sorted instead of either
    // one. Rows come out by sprite number, whatever order the atlas holds them in.
    std::vector<size_t> order(a.numbers.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t l, size_t r) { return a.numbers[l] < a.numbers[r]; });
    nlohmann::json rows = nlohmann::json::array();
    for (size_t i : order) {
        nlohmann::json fr = nlohmann::json::array();
        // A frame is stored as page, x, y, width, height, in that order.
        for (const auto& e : a.frames[i]) fr.push_back({e.page, e.x, e.y, e.w, e.h});
        rows.push_back({{"n", a.numbers[i]}, {"frames", fr}});
    }
    j["sprites"] = rows;
    return j;
}

// The index as one sprite a line, so a change reads as a small diff.
std::string indexText(const nlohmann::json& j) {
    // The check compares this text byte for byte, so a change of spacing or line breaks here makes
    // the committed index fail until it is written again.
    std::string s = "{\"sheets\": " + j.at("sheets").dump() + ",\n \"sprites\": [\n";
    const auto& rows = j.at("sprites");
    for (size_t i = 0; i < rows.size(); ++i) s += "  " + rows[i].dump() + (i + 1 < rows.size() ? ",\n" : "\n");
    return s + "]}\n";
}

// The caller owns the surface and must free it; null means SDL could not create it.
SDL_Surface* toSurface(const Image& im) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, im.w, im.h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    // Copied row by row, because SDL may pad a row so that its pitch is more than four bytes times
    // the width.
    for (int y = 0; y < im.h; ++y)
        std::copy_n(im.px.begin() + static_cast<std::ptrdiff_t>(y) * im.w, im.w,
                    reinterpret_cast<std::uint32_t*>(static_cast<Uint8*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch));
    return s;
}

bool savePng(const Image& im, const std::string& path) {
    SDL_Surface* s = toSurface(im);
    // A null surface stops the test before the save, and IMG_SavePNG returns 0 on success.
    bool ok = s && IMG_SavePNG(s, path.c_str()) == 0;
    if (s) SDL_FreeSurface(s);
    return ok;
}

// Pixels that differ between a committed page and the drawn one; -1 when it cannot be read.
long differingPixels(const std::string& path, const Image& im) {
    SDL_Surface* raw = IMG_Load(path.c_str());
    if (!raw) return -1;
    // Brought to the same 32-bit layout as the drawn image, so that pixels can be compared as
    // whole numbers.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    if (!s) return -1;
    long diff = 0;
    // A page of another size counts as wholly different: a drawn page of 100 by 50 gives 5000.
    if (s->w != im.w || s->h != im.h) diff = static_cast<long>(im.w) * im.h;
    else
        for (int y = 0; y < im.h; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const Uint8*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch);
            for (int x = 0; x < im.w; ++x) {
                std::uint32_t a = row[x], b = im.at(x, y);
                // The top byte is the alpha. Two fully transparent pixels match even when their
                // hidden colours differ.
                if ((a >> 24) == 0 && (b >> 24) == 0) continue;  // transparent is transparent
                diff += a != b;
            }
        }
    SDL_FreeSurface(s);
    return diff;
}

// Every sprite of a family with its frames side by side and its name under them, on a
// dark ground, each drawn at a size one can see.
void contactSheets(const Atlas& a, const gd::Assets& assets, const gd::art::Sources& src, const std::string& dir) {
    std::filesystem::create_directories(dir);
    std::map<std::string, std::vector<const gd::SpriteInfo*>> fam;
    // Sprites the atlas does not hold are left out here, which is why the lookup further down can
    // be dereferenced without a test.
    for (const gd::SpriteInfo& s : assets.sprites.rows())
        if (a.find(s.number)) fam[gd::art::familyOf(s, &src)].push_back(&s);
    for (const auto& [family, sprites] : fam) {
        constexpr int kWidth = 1600, kCell = 6;
        std::vector<std::pair<int, int>> at;  // top-left per sprite
        // Sprites are placed left to right on shelves; a shelf is as high as its tallest sprite.
        int x = kCell, y = kCell, shelf = 0;
        for (const gd::SpriteInfo* s : sprites) {
            int frames = std::min(8, std::max(1, s->frames));
            // The largest whole scale that keeps the longer side within 48 pixels, and at least 1.
            // A 20 by 16 sprite is drawn at 48 / 20 = 2, a 100 pixel one at 1. The inner maximum
            // keeps a size of zero from dividing by zero.
            int k = std::max(1, 48 / std::max(1, std::max(s->width, s->height)));
            // One pixel parts the frames, and 100 is the least width because the label needs it.
            // The 20 by 16 sprite with 4 frames takes 20 * 2 * 4 + 3 = 163 across and 16 * 2 + 12
            // = 44 down, where the 12 is a gap of 2 and a label of 10.
            int w = std::min(kWidth - 2 * kCell, std::max(s->width * k * frames + frames - 1, 100)), h = s->height * k + 12;
            if (x + w > kWidth - kCell) x = kCell, y += shelf + kCell, shelf = 0;
            at.push_back({x, y});
            x += w + kCell;
            shelf = std::max(shelf, h);
        }
        // The last shelf was never added to y, so its height is added here.
        Image sheet(kWidth, y + shelf + kCell);
        std::fill(sheet.px.begin(), sheet.px.end(), gd::art::rgba(40, 40, 56));
        // A copy, because a drawing for the label is put into it for each sprite and the caller's
        // sources must stay as they are.
        gd::art::Sources words = src;  // the labels are drawn as screen words are
        for (size_t i = 0; i < sprites.size(); ++i) {
            const gd::SpriteInfo* s = sprites[i];
            const auto& fr = *a.find(s->number);
            int frames = std::min(8, static_cast<int>(fr.size()));
            // Must be the same scale as in the placing loop above, or the frames would not fit the
            // room kept for them.
            int k = std::max(1, 48 / std::max(1, std::max(s->width, s->height)));
            for (int f = 0; f < frames; ++f) {
                const auto& e = fr[static_cast<size_t>(f)];
                const Image& pg = a.pages[static_cast<size_t>(e.page)];
                for (int yy = 0; yy < e.h * k; ++yy)
                    for (int xx = 0; xx < e.w * k; ++xx) {
                        int X = at[i].first + f * (e.w * k + 1) + xx, Y = at[i].second + yy;
                        // A strip wider than the sheet is cut at the edge.
                        if (X >= sheet.w || Y >= sheet.h) continue;
                        // Dividing by the scale repeats each source pixel: at scale 2, columns 0
                        // and 1 both read source column 0.
                        std::uint32_t p = pg.at(e.x + xx / k, e.y + yy / k);
                        if (p >> 24) sheet.px[static_cast<size_t>(Y) * sheet.w + X] = p;
                    }
            }
            // The name is drawn as a made-up sprite of 100 by 10 whose drawing is a single text
            // operation.
            gd::SpriteInfo label;
            label.name = "label";
            label.width = 100;
            label.height = 10;
            nlohmann::json op = {{"text", s->name}, {"at", {0, 0}}, {"font", "mars_overworld"}, {"colour", "#d0d0e0"}};
            words.drawings["label"] = {{"ops", {op}}};
            Image t = gd::art::drawFrame(label, 0, &words);
            for (int yy = 0; yy < t.h; ++yy)
                for (int xx = 0; xx < t.w; ++xx) {
                    int X = at[i].first + xx, Y = at[i].second + s->height * k + 2 + yy;
                    if (X < sheet.w && Y < sheet.h && (t.at(xx, yy) >> 24)) sheet.px[static_cast<size_t>(Y) * sheet.w + X] = t.at(xx, yy);
                }
        }
        const std::string path = dir + "/contact_" + family + ".png";
        // A sheet that cannot be written is reported and the remaining families are still drawn.
        if (!savePng(sheet, path)) std::cerr << "gd-art: cannot write " << path << "\n";
        else std::cout << path << "\n";
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string dataDir = gd::defaultDataDir(), contact;
    bool write = false, check = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // An option that needs a value but comes last fails its test for a next argument and ends
        // in the usage message.
        if (a == "--write") write = true;
        else if (a == "--check") check = true;
        else if (a == "--data" && i + 1 < argc) dataDir = argv[++i];
        else if (a == "--contact" && i + 1 < argc) contact = argv[++i];
        else {
            std::cerr << "usage: gd-art [--data DIR] (--write | --check | --contact DIR)\n";
            return 2;
        }
    }
    if (!write && !check && contact.empty()) {
        std::cerr << "usage: gd-art [--data DIR] (--write | --check | --contact DIR)\n";
        return 2;
    }
    try {
        gd::Assets assets;
        assets.load(dataDir);
        gd::Fonts fonts;
        fonts.load(assets.fonts);
        gd::art::Sources src;
        // Only pointers are kept, so the assets and fonts must outlive the sources; being declared
        // earlier, they do.
        src.assets = &assets;
        src.fonts = &fonts;
        src.load(dataDir);
        // A drawing whose name matches no sprite stops the run before any file is touched.
        for (const auto& [name, drawing] : src.drawings)
            if (!assets.sprites.byName(name)) throw std::runtime_error("data/art/ draws " + name + ", which sprites.json does not have");
        Atlas atlas = gd::art::buildAtlas(assets.sprites, 2048, &src);
        const std::string dir = dataDir + "/art/sheets";
        const std::string index = indexText(indexOf(atlas));
        if (write) {
            std::filesystem::create_directories(dir);
            for (const auto& f : std::filesystem::directory_iterator(dir))
                if (f.path().extension() == ".png") std::filesystem::remove(f.path());  // no stale sheet stays
            for (size_t i = 0; i < atlas.pages.size(); ++i)
                if (!savePng(atlas.pages[i], dir + "/" + atlas.pageNames[i])) throw std::runtime_error("cannot write " + atlas.pageNames[i]);
            // The unnamed stream closes at the end of this statement, so a check in the same run
            // reads the finished file.
            std::ofstream(dir + "/index.json") << index;
            std::cout << "gd-art: " << atlas.pages.size() << " sheets, " << atlas.numbers.size() << " sprites in " << dir << "\n";
        }
        if (check) {
            int bad = 0;
            // A missing index reads as an empty text, which differs from the drawn one and so is
            // reported.
            std::ifstream in(dir + "/index.json");
            std::string committed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (committed != index) {
                std::cerr << "gd-art: " << dir << "/index.json is not what the sources make\n";
                ++bad;
            }
            // Goes on after a bad page, so that one run names every page that is missing or
            // differs.
            for (size_t i = 0; i < atlas.pages.size(); ++i) {
                long d = differingPixels(dir + "/" + atlas.pageNames[i], atlas.pages[i]);
                if (d != 0) {
                    std::cerr << "gd-art: " << atlas.pageNames[i] << (d < 0 ? " is missing" : " differs in " + std::to_string(d) + " pixels") << "\n";
                    ++bad;
                }
            }
            if (bad) {
                std::cerr << "gd-art: run `build/tools/art/gd-art --write` and commit data/art/sheets/\n";
                return 1;
            }
            std::cout << "gd-art: the " << atlas.pages.size() << " sheets are what the sources make\n";
        }
        if (!contact.empty()) contactSheets(atlas, assets, src, contact);
    } catch (const std::exception& e) {
        std::cerr << "gd-art: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
