#pragma once
// The sprite sheets the art tool writes under data/art/sheets/: PNG pages and an index
// of where each frame of each sprite sits. The window backend uploads the pages once.
#include <string>
#include <vector>

struct SDL_Surface;

namespace gd {

struct SheetFrame {
    int page = 0, x = 0, y = 0, w = 0, h = 0;
};

class SpriteSheets {
public:
    SpriteSheets() = default;
    SpriteSheets(const SpriteSheets&) = delete;
    SpriteSheets& operator=(const SpriteSheets&) = delete;
    ~SpriteSheets();
    // Reads dir/index.json and its pages. Throws std::runtime_error naming a missing or
    // malformed file.
    void load(const std::string& dir);
    const std::vector<SheetFrame>* find(int sprite) const;
    const std::vector<SDL_Surface*>& pages() const { return pages_; }
    void releasePages();  // once they are on the GPU

private:
    std::vector<SDL_Surface*> pages_;
    std::vector<std::vector<SheetFrame>> frames_;  // by sprite number, empty: no picture
};

}  // namespace gd
