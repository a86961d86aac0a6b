/*
 * Reads a JSON index, turns each PNG it names into an RGBA surface, and builds a table of frame
 * rectangles indexed by sprite number. The pages load before the rectangles because each rectangle
 * is checked against its page's size. Lookups use only the table, so they keep working after
 * releasePages has freed the pixels.
 */
#include "sprite_sheets.h"

#include <SDL.h>
#include <SDL_image.h>

#include <fstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace gd {

SpriteSheets::~SpriteSheets() { releasePages(); }

void SpriteSheets::releasePages() {
    for (SDL_Surface* s : pages_)
        if (s) SDL_FreeSurface(s);
    pages_.clear();
}

void SpriteSheets::load(const std::string& dir) {
    const std::string indexPath = dir + "/index.json";
    std::ifstream in(indexPath);
    if (!in) throw std::runtime_error(indexPath + ": cannot read the sprite sheets' index");
    nlohmann::json index;
    try {
        index = nlohmann::json::parse(in);
    } catch (const std::exception& e) {
        throw std::runtime_error(indexPath + ": " + e.what());
    }
    // Dropped only once the new index has parsed, so an unreadable or malformed index leaves the
    // previous sheets in place.
    releasePages();
    frames_.clear();
    for (const auto& name : index.at("sheets")) {
        const std::string path = dir + "/" + name.get<std::string>();
        SDL_Surface* raw = IMG_Load(path.c_str());
        if (!raw) throw std::runtime_error(path + ": " + IMG_GetError());
        // Whatever format the PNG decodes to, the page ends up with bytes R, G, B, A in memory.
        SDL_Surface* page = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(raw);
        if (!page) throw std::runtime_error(path + ": " + SDL_GetError());
        pages_.push_back(page);
    }
    for (const auto& row : index.at("sprites")) {
        const int n = row.at("n").get<int>();
        if (n < 0 || n > 1000000) throw std::runtime_error(indexPath + ": sprite number out of range");
        // Numbers index the table directly, so sprites 3 and 7 alone make eight slots. Resizing
        // can move the rows, so fr is taken afterwards.
        if (static_cast<size_t>(n) >= frames_.size()) frames_.resize(static_cast<size_t>(n) + 1);
        auto& fr = frames_[static_cast<size_t>(n)];
        for (const auto& f : row.at("frames")) {
            SheetFrame e{f.at(0).get<int>(), f.at(1).get<int>(), f.at(2).get<int>(), f.at(3).get<int>(), f.at(4).get<int>()};
            if (e.page < 0 || e.page >= static_cast<int>(pages_.size()))
                throw std::runtime_error(indexPath + ": sprite " + std::to_string(n) + " names a missing sheet");
            const SDL_Surface* pg = pages_[static_cast<size_t>(e.page)];
            // Touching the edge is allowed: on a page 128 wide, x 96 with w 32 passes and x 97
            // fails.
            if (e.x < 0 || e.y < 0 || e.w <= 0 || e.h <= 0 || e.x + e.w > pg->w || e.y + e.h > pg->h)
                throw std::runtime_error(indexPath + ": sprite " + std::to_string(n) + " lies outside its sheet");
            fr.push_back(e);
        }
    }
}

const std::vector<SheetFrame>* SpriteSheets::find(int sprite) const {
    // A gap in the numbering and a sprite listed with no frames both give null.
    if (sprite < 0 || static_cast<size_t>(sprite) >= frames_.size() || frames_[static_cast<size_t>(sprite)].empty())
        return nullptr;
    return &frames_[static_cast<size_t>(sprite)];
}

}  // namespace gd
