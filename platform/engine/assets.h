#pragma once
// Numbered asset tables loaded from data/*.json. Numbers travel between clients,
// so every build shares these tables.
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "types.h"

namespace gd {

struct SpriteInfo {
    int number = -1;
    std::string name;
    int width = 1, height = 1, frames = 1;
    int originX = 0, originY = 0;
    int bboxLeft = 0, bboxTop = 0, bboxRight = 0, bboxBottom = 0;  // image pixels, inclusive
    std::string look;   // how the generated image is drawn
    Colour colour = kWhite;
};

struct SoundInfo {
    int number = -1;
    std::string name;
    int group = 1;      // 0 music, 1 effects
    std::string synth;  // blip, noise, chirp, tune
    double freq = 440;
    double length = 0.1;  // seconds
    int seed = 0;
    int lengthFrames() const;
};

struct FontInfo {
    int number = -1;
    std::string name;
    std::string file;  // path under /usr/share/fonts/ of a pixel font (PCF, OTB or a pixel-grid outline)
    int size = 12;     // pixel size
};

struct NamedNumber {
    int number = -1;
    std::string name;
};

// One table of numbered, named rows. Lookups by a number or name that is not in
// the table give nullptr / -1, never a crash.
template <class Row>
class AssetTable {
public:
    void add(Row row);
    const Row* byNumber(int n) const;
    const Row* byName(std::string_view name) const;
    int number(std::string_view name) const {
        const Row* r = byName(name);
        return r ? r->number : -1;
    }
    const std::vector<Row>& rows() const { return rows_; }
    size_t size() const { return rows_.size(); }

private:
    std::vector<Row> rows_;
    std::unordered_map<int, size_t> byNumber_;
    std::unordered_map<std::string, size_t> byName_;
};

class Assets {
public:
    // Reads sprites, sounds, fonts, rooms, objects, scripts and patterns from dir.
    // Throws std::runtime_error with the file and row on a missing or malformed table.
    void load(const std::string& dataDir);
    const std::string& dataDir() const { return dataDir_; }
    // Refuses a loaded table of the wrong size (the game knows what its tables must hold).
    void expectRows(std::string_view file, std::size_t have, std::size_t need) const;

    AssetTable<SpriteInfo> sprites;
    AssetTable<SoundInfo> sounds;
    AssetTable<FontInfo> fonts;
    AssetTable<NamedNumber> rooms;     // RoomNumberTable, 0..364
    AssetTable<NamedNumber> objects;   // numbers the game gives to object kinds
    AssetTable<NamedNumber> scripts;   // ScriptNumberTable
    AssetTable<NamedNumber> patterns;  // PatternNumberTable

private:
    std::string dataDir_;
};

// The data directory: $GLOAMDEEP_DATA; else next to the program, <bin>/../share/gloamdeep/data
// (installed) or <bin>/data; else, for a program in its build tree, the source tree's data/.
std::string defaultDataDir();

template <class Row>
void AssetTable<Row>::add(Row row) {
    byNumber_[row.number] = rows_.size();
    byName_[row.name] = rows_.size();
    rows_.push_back(std::move(row));
}
template <class Row>
const Row* AssetTable<Row>::byNumber(int n) const {
    auto it = byNumber_.find(n);
    return it == byNumber_.end() ? nullptr : &rows_[it->second];
}
template <class Row>
const Row* AssetTable<Row>::byName(std::string_view name) const {
    auto it = byName_.find(std::string(name));
    return it == byName_.end() ? nullptr : &rows_[it->second];
}

}  // namespace gd
