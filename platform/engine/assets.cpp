/*
 * Finds the data directory and turns its JSON tables into numbered, named rows in memory.
 * Assets::load opens each file through a DataFile, which parses it whole, then hands it row by row
 * to a lambda that fills a struct and passes it to addUnique. Whatever a row's lambda throws is
 * caught in DataFile::eachRow and thrown again by failRow with the path and row index, so the code
 * inside a row needs no file name in its messages.
 */
#include "assets.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include "data_file.h"
#include <stdexcept>

#include "game.h"

#ifndef GD_SOURCE_DATA_DIR
#define GD_SOURCE_DATA_DIR "data"
#endif

namespace gd {

using nlohmann::json;

// Rounds up to whole frames: a product of 6.0 stays 6 and 6.2 becomes 7. A zero or very short
// length still lasts one frame.
int SoundInfo::lengthFrames() const {
    int f = static_cast<int>(length * Game::kFps + 0.999);
    return f < 1 ? 1 : f;
}

namespace {
// rooms.json serves as the marker of a data directory. The error_code overload makes an unreadable
// path count as "no" instead of throwing.
bool isDataDir(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::is_regular_file(p / "rooms.json", ec);
}
}  // namespace

// A non-empty environment value wins and is returned unchecked, so a wrong one shows up only when
// a table fails to open.
std::string defaultDataDir() {
    if (const char* env = std::getenv("GLOAMDEEP_DATA"); env && *env) return env;
    // Next to the program: an installed tree (bin/ beside share/), or a data/ beside it.
    std::error_code ec;
    // This link exists on Linux; where it can't be read, ec is set and the search beside the
    // program is skipped.
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const std::filesystem::path bin = exe.parent_path();
        // For /usr/bin/game the first candidate is /usr/bin/../share/gloamdeep/data, returned as
        // /usr/share/gloamdeep/data.
        for (const std::filesystem::path& p : {bin / ".." / "share" / "gloamdeep" / "data", bin / "data"})
            if (isDataDir(p)) return std::filesystem::weakly_canonical(p, ec).string();
    }
    // A program run from its build tree finds the source tree's data (for developers).
    return GD_SOURCE_DATA_DIR;
}

DataFile::DataFile(const std::string& dir, std::string_view name) : path_(dir + "/" + std::string(name)) {
    std::ifstream in(path_);
    if (!in) fail("missing (or unreadable)");
    try {
        doc_ = json::parse(in);
    } catch (const json::exception& e) {
        fail(std::string("malformed JSON: ") + e.what());
    }
}

// The reference points into doc_, so it must not outlive this DataFile. The contains() test has to
// come first, because operator[] on a const object with a missing key is undefined.
const json& DataFile::rows(std::string_view key) const {
    if (key.empty()) {
        if (!doc_.is_array()) fail("the top level is not an array of rows");
        return doc_;
    }
    if (!doc_.is_object() || !doc_.contains(key)) fail("no \"" + std::string(key) + "\" table");
    const json& t = doc_[std::string(key)];
    if (!t.is_array()) fail("\"" + std::string(key) + "\" is not an array of rows");
    return t;
}

const json& DataFile::section(std::string_view key) const {
    if (!doc_.is_object() || !doc_.contains(key)) fail("no \"" + std::string(key) + "\" section");
    return doc_[std::string(key)];
}

// Row numbers count from 0: with n = 5, three rows report "row 3 and on missing" and seven report
// "row 5 and on extra".
void DataFile::expectRows(const json& rows, std::size_t n, std::string_view what) const {
    if (rows.size() == n) return;
    std::string which = rows.size() < n ? "row " + std::to_string(rows.size()) + " and on missing"
                                        : "row " + std::to_string(n) + " and on extra";
    fail(std::string(what) + ": " + std::to_string(rows.size()) + " rows where the game needs " + std::to_string(n) +
         " (" + which + ")");
}

void DataFile::fail(const std::string& why) const { throw std::runtime_error(path_ + ": " + why); }

void DataFile::failRow(std::size_t row, const std::string& why, std::string_view what) const {
    throw std::runtime_error(path_ + " " + std::string(what) + " " + std::to_string(row) + ": " + why);
}

namespace {

// The DataFile dies when this call returns, so fn must copy what it keeps from a row.
template <class F>
void eachRow(const std::string& dir, const char* file, F&& fn) {
    DataFile f(dir, file);
    f.eachRow(f.rows(), [&](const json& r, std::size_t) { fn(r); });
}

// A number or name given twice would make one row unreachable.
template <class Row>
void addUnique(AssetTable<Row>& table, Row row) {
    // AssetTable::add would overwrite the index entry without complaint, so both keys are checked
    // before the row goes in.
    if (table.byNumber(row.number)) throw std::runtime_error("number " + std::to_string(row.number) + " given twice");
    if (table.byName(row.name)) throw std::runtime_error("name \"" + row.name + "\" given twice");
    table.add(std::move(row));
}

void loadNamed(const std::string& dir, const char* file, AssetTable<NamedNumber>& table) {
    eachRow(dir, file, [&](const json& r) { addUnique(table, NamedNumber{r.at("n").get<int>(), r.at("name").get<std::string>()}); });
}

}  // namespace

// Takes plain counts, since the JSON is gone once load() returns. The path comes from dataDir_, so
// call it after load().
void Assets::expectRows(std::string_view file, std::size_t have, std::size_t need) const {
    if (have == need) return;
    throw std::runtime_error(dataDir_ + "/" + std::string(file) + ": " + std::to_string(have) +
                             " rows where the game needs " + std::to_string(need) + " (row " +
                             std::to_string(std::min(have, need)) + " and on " + (have < need ? "missing" : "extra") + ")");
}

// Starts by emptying every table, so a second load replaces the first, and row pointers taken
// earlier become invalid. If a file throws, the tables before it stay filled, its own keeps the
// rows read so far and the later ones are empty.
void Assets::load(const std::string& dir) {
    dataDir_ = dir;
    sprites = {};
    sounds = {};
    fonts = {};
    rooms = {};
    objects = {};
    scripts = {};
    patterns = {};
    eachRow(dir, "sprites.json", [&](const json& r) {
        SpriteInfo s;
        // at() makes a key required and throws when it is absent; value() supplies a default for
        // an absent key but still throws on a value of the wrong type.
        s.number = r.at("n").get<int>();
        s.name = r.at("name").get<std::string>();
        s.width = r.value("w", 1);
        s.height = r.value("h", 1);
        s.frames = std::max(1, r.value("frames", 1));
        s.originX = r.value("ox", 0);
        s.originY = r.value("oy", 0);
        if (r.contains("bbox") && r["bbox"].size() == 4) {
            s.bboxLeft = r["bbox"][0];
            s.bboxTop = r["bbox"][1];
            s.bboxRight = r["bbox"][2];
            s.bboxBottom = r["bbox"][3];
        } else {
            // Without a four-number bbox the whole image counts. Edges are inclusive, so a width
            // of 16 gives 0..15.
            s.bboxRight = s.width - 1;
            s.bboxBottom = s.height - 1;
        }
        s.look = r.value("look", std::string("prop"));
        s.colour = r.value("color", 16777215u);
        addUnique(sprites, std::move(s));
    });
    eachRow(dir, "sounds.json", [&](const json& r) {
        SoundInfo s;
        s.number = r.at("n").get<int>();
        s.name = r.at("name").get<std::string>();
        s.group = r.value("group", 1);
        s.synth = r.value("synth", std::string("blip"));
        s.freq = r.value("freq", 440.0);
        s.length = r.value("len", 0.1);
        s.seed = r.value("seed", 0);
        addUnique(sounds, std::move(s));
    });
    eachRow(dir, "fonts.json", [&](const json& r) {
        FontInfo f;
        f.number = r.at("n").get<int>();
        f.name = r.at("name").get<std::string>();
        f.file = r.at("file").get<std::string>();
        f.size = r.value("size", 12);
        addUnique(fonts, std::move(f));
    });
    loadNamed(dir, "rooms.json", rooms);
    loadNamed(dir, "objects.json", objects);
    loadNamed(dir, "scripts.json", scripts);
    loadNamed(dir, "patterns.json", patterns);
}

}  // namespace gd
