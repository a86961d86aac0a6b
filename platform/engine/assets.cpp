#include "assets.h"

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "game.h"

#ifndef GD_SOURCE_DATA_DIR
#define GD_SOURCE_DATA_DIR "data"
#endif

namespace gd {

using nlohmann::json;

int SoundInfo::lengthFrames() const {
    int f = static_cast<int>(length * Game::kFps + 0.999);
    return f < 1 ? 1 : f;
}

std::string defaultDataDir() {
    if (const char* env = std::getenv("GLOAMDEEP_DATA"); env && *env) return env;
    return GD_SOURCE_DATA_DIR;
}

namespace {

json readTable(const std::string& dir, const char* file) {
    std::string path = dir + "/" + file;
    std::ifstream in(path);
    if (!in) return json::array();  // a table not written yet is empty
    try {
        json j = json::parse(in);
        if (!j.is_array()) throw std::runtime_error("not an array");
        return j;
    } catch (const std::exception& e) {
        throw std::runtime_error(path + ": " + e.what());
    }
}

template <class F>
void eachRow(const std::string& dir, const char* file, F&& fn) {
    json t = readTable(dir, file);
    for (size_t i = 0; i < t.size(); ++i) {
        try {
            fn(t[i]);
        } catch (const std::exception& e) {
            throw std::runtime_error(std::string(dir) + "/" + file + " row " + std::to_string(i) + ": " + e.what());
        }
    }
}

void loadNamed(const std::string& dir, const char* file, AssetTable<NamedNumber>& table) {
    eachRow(dir, file, [&](const json& r) { table.add({r.at("n").get<int>(), r.at("name").get<std::string>()}); });
}

}  // namespace

void Assets::load(const std::string& dir) {
    dataDir_ = dir;
    eachRow(dir, "sprites.json", [&](const json& r) {
        SpriteInfo s;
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
            s.bboxRight = s.width - 1;
            s.bboxBottom = s.height - 1;
        }
        s.look = r.value("look", std::string("prop"));
        s.colour = r.value("color", 16777215u);
        sprites.add(std::move(s));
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
        sounds.add(std::move(s));
    });
    eachRow(dir, "fonts.json", [&](const json& r) {
        FontInfo f;
        f.number = r.at("n").get<int>();
        f.name = r.at("name").get<std::string>();
        f.file = r.value("file", std::string("DejaVuSansMono.ttf"));
        f.size = r.value("size", 12);
        fonts.add(std::move(f));
    });
    loadNamed(dir, "rooms.json", rooms);
    loadNamed(dir, "objects.json", objects);
    loadNamed(dir, "scripts.json", scripts);
    loadNamed(dir, "patterns.json", patterns);
}

}  // namespace gd
