/*
 * Reads the avatar looks from skins.json into a list of records with an index by skin id and
 * outfit, and copies a chosen record into a holder of a look. Loading fills both structures, and
 * lookups go through the index alone. scrSkins joins the parts: it looks up the holder's key,
 * takes the fallback when no row fits, and hands the record to player_skin. The catalogue is kept
 * per game and loads itself on first use.
 */
#include "player/SkinCatalogue.h"

#include <cmath>
#include <stdexcept>
#include <nlohmann/json.hpp>

#include "platform/engine/data_file.h"
#include "platform/engine/game.h"

namespace gloam {

namespace {

using nlohmann::json;

// A whole number in lo..hi, else -1 (fractions and NaN have no row).
int wholeIn(double v, int lo, int hi) {
    // The range test comes before the cast because converting a double that does not fit in an int
    // is undefined. 3.0 gives 3, while 2.5 and infinity give -1.
    if (!std::isfinite(v) || v != std::floor(v) || v < lo || v > hi) return -1;
    return static_cast<int>(v);
}

// Fields read with at() are required and throw when absent; those read with value() fall back to a
// default. A row without "skin" gets -1, which the key check in load refuses.
SkinRecord readRow(const json& r) {
    SkinRecord s;
    s.skin = r.value("skin", -1);
    s.outfit = r.value("outfit", 0);
    s.walk_down = r.at("down").get<int>();
    s.walk_up = r.at("up").get<int>();
    s.walk_right = r.at("right").get<int>();
    s.walk_left = r.at("left").get<int>();
    s.dance_speed = r.at("dance_speed").get<double>();
    s.skin_font = r.at("font").get<int>();
    const json& snd = r.at("sounds");
    if (!snd.is_array() || snd.size() != 4) throw std::runtime_error("sounds needs four voices");
    for (int i = 0; i < 4; ++i) s.skin_sound[i] = snd[i].get<int>();
    s.skin_soul_type = r.at("soul_type").get<int>();
    for (const json& e : r.at("emotes")) s.dance_sprite.push_back(e.get<int>());
    if (s.dance_sprite.size() > 3) throw std::runtime_error("at most three emotes");
    s.skin_name = r.at("name").get<std::string>();
    s.skin_canidle = r.value("canidle", 0);
    if (r.contains("idle_walk")) {
        const json& w = r["idle_walk"];
        if (!w.is_array() || w.size() != 4) throw std::runtime_error("idle_walk needs four sprites");
        for (int i = 0; i < 4; ++i) s.idle_walk[i] = w[i].get<int>();
    }
    return s;
}

}  // namespace

void SkinCatalogue::load(const std::string& dataDir) {
    rows_.clear();
    for (auto& a : index_) a.fill(0);
    // Stays false until the last step, so a load that throws leaves the catalogue marked as not
    // loaded and skin_catalogue tries again.
    loaded_ = false;
    gd::DataFile f(dataDir, "skins.json");
    // The fallback row (skin 0's look labelled "???") lives only in the data file.
    try {
        fallback_ = readRow(f.section("fallback"));
    } catch (const std::exception& e) {
        f.fail(std::string("fallback: ") + e.what());
    }
    const json& rows = f.rows("rows");
    f.expectRows(rows, kSkinRows);
    f.eachRow(rows, [&](const json& r, std::size_t) {
        SkinRecord s = readRow(r);
        if (wholeIn(s.skin, 0, kSkinIds - 1) < 0 || wholeIn(s.outfit, 0, kMaxOutfit) < 0)
            throw std::runtime_error("key out of range");
        if (index_[s.skin][s.outfit]) throw std::runtime_error("duplicate key");
        // find and hasSkin test only the base row, so an outfit without one could never be
        // reached. Base rows must therefore come first in the data.
        if (s.outfit > 0 && !index_[s.skin][0]) throw std::runtime_error("outfit row before the skin's base row");
        rows_.push_back(std::move(s));
        // The size after the push is the row's position plus one: the first row stores 1, which
        // leaves 0 free for "none". The key is read from the stored row because s has been moved
        // from.
        index_[rows_.back().skin][rows_.back().outfit] = static_cast<int>(rows_.size());
    });
    loaded_ = true;
}

bool SkinCatalogue::hasSkin(double skinId) const {
    int s = wholeIn(skinId, 0, kSkinIds - 1);
    return s >= 0 && index_[s][0] != 0;
}

// An outfit that is fractional, out of range or without a row gives the base row. The pointer
// leads into rows_, so it must not be kept across another load.
const SkinRecord* SkinCatalogue::find(double skinId, double outfit) const {
    int s = wholeIn(skinId, 0, kSkinIds - 1);
    if (s < 0 || !index_[s][0]) return nullptr;
    int o = wholeIn(outfit, 0, kMaxOutfit);
    int row = (o >= 0 && index_[s][o]) ? index_[s][o] : index_[s][0];
    return &rows_[row - 1];
}

int SkinCatalogue::outfitRows(int skinId) const {
    if (skinId < 0 || skinId >= kSkinIds) return 0;
    int n = 0;
    for (int o = 1; o <= kMaxOutfit; ++o) n += index_[skinId][o] ? 1 : 0;
    return n;
}

namespace {
struct SkinCatalogueSlot {
    SkinCatalogue cat;
};
}  // namespace

void load_skin_catalogue(gd::Game& game) { game.ext<SkinCatalogueSlot>().cat.load(game.assets().dataDir()); }

const SkinCatalogue& skin_catalogue(gd::Game& game) {
    auto& slot = game.ext<SkinCatalogueSlot>();
    if (!slot.cat.loaded()) slot.cat.load(game.assets().dataDir());
    return slot.cat;
}

void player_skin(SkinLook& look, const SkinRecord& r) {
    look.walk_down = r.walk_down;
    look.walk_up = r.walk_up;
    look.walk_right = r.walk_right;
    look.walk_left = r.walk_left;
    look.dance_speed = r.dance_speed;
    look.skin_font = r.skin_font;
    look.skin_sound.assign(r.skin_sound.begin(), r.skin_sound.end());
    look.skin_soul_type = r.skin_soul_type;
    // Starting from three zeros keeps emotes of the previous look from surviving: a record with
    // one emote, 812, gives 812, 0, 0.
    look.dance_sprite.assign(3, 0);
    for (size_t k = 0; k < r.dance_sprite.size() && k < 3; ++k) look.dance_sprite[k] = r.dance_sprite[k];
    look.skin_name = r.skin_name;
    look.skin_canidle = r.skin_canidle;
}

void scrSkins(gd::Game& game, SkinLook& look, bool ownSkin) {
    const SkinCatalogue& cat = skin_catalogue(game);
    // Cleared first, since player_skin does not touch these four and a look that cannot idle would
    // otherwise keep the last one's sprites.
    look.skin_idlewalkdown = look.skin_idlewalkup = look.skin_idlewalkleft = look.skin_idlewalkright = kNoneSprite;
    const SkinRecord* r = cat.find(look.skinlist, look.outfitlist);
    if (!r) {
        r = &cat.fallback();
        // Only the global changes; the holder keeps its key in skinlist, so the next lookup with
        // it ends at the fallback again.
        if (ownSkin) game.global("skin") = 0;
    }
    if (r->skin_canidle == 1) {
        look.skin_idlewalkdown = r->idle_walk[0];
        look.skin_idlewalkup = r->idle_walk[1];
        look.skin_idlewalkleft = r->idle_walk[2];
        look.skin_idlewalkright = r->idle_walk[3];
    }
    player_skin(look, *r);
}

}  // namespace gloam
