/*
 * Turns the skin data file into lookups by skin and outfit. Loading checks the rows and keeps them
 * as a constant source; the builders copy that source into the live SkinTables, and the readers
 * look there. Both structs are held by the game through ext. The outfit counts must be built
 * before the two per-outfit tables, and the sprite builder comes last because it marks the tables
 * as built. A reader that finds them unbuilt builds them first.
 */
#include "player/skin_tables.h"

#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/engine/data_file.h"
#include "platform/engine/game.h"

namespace gloam {

namespace {

// The constant source of the four tables, from data/skin_tables.json.
struct SkinTableSource {
    // 0 marks a skin without a row; loading relies on this to notice a skin given twice.
    std::array<int, kSkinIds> costumes{};
    std::array<int, kSkinIds> pvp{};
    std::vector<std::pair<int, std::vector<int>>> music, sprite;  // skin, values of outfit 0, 1, ...
    bool loaded = false;
};

// Keeps file input inside the fixed arrays: the result is used as an index without a further
// check. Throws when the value isn't a number or is out of range.
int skinKey(const nlohmann::json& v) {
    int s = v.get<int>();
    if (s < 0 || s >= kSkinIds) throw std::runtime_error("skin " + std::to_string(s) + " outside 0.." + std::to_string(kSkinIds - 1));
    return s;
}

// Skins arrive as doubles and must be whole: 2.0 gives 2, while 2.5, -1 and NaN give -1. The range
// is tested before the cast, since casting a double that doesn't fit an int is undefined.
int wholeSkin(double skin) {
    if (!std::isfinite(skin) || skin != std::floor(skin) || skin < 0 || skin >= kSkinIds) return -1;
    return static_cast<int>(skin);
}
// The limit of 1000 only keeps the cast in range; cell() compares the result with the real row
// length.
int wholeOutfit(double outfit) {
    if (!std::isfinite(outfit) || outfit != std::floor(outfit) || outfit < 0 || outfit > 1000) return -1;
    return static_cast<int>(outfit);
}

}  // namespace

// Everything is gathered in a local source and stored at the very end, so an exception halfway
// leaves the earlier source as it was.
void load_skin_tables(gd::Game& game) {
    gd::DataFile f(game.assets().dataDir(), "skin_tables.json");
    SkinTableSource src;
    const auto& costumes = f.rows("costumes");
    f.expectRows(costumes, kCostumeRows, "costumes");
    f.eachRow(costumes, [&](const nlohmann::json& r, std::size_t) {
        int s = skinKey(r.at("skin"));
        int n = r.at("outfits").get<int>();
        if (n < 1 || n > kMaxOutfit) throw std::runtime_error("outfits must be 1.." + std::to_string(kMaxOutfit));
        // Accepted counts are at least 1, so anything but 0 here comes from an earlier row.
        if (src.costumes[s]) throw std::runtime_error("skin " + std::to_string(s) + " given twice");
        src.costumes[s] = n;
    }, "costumes row");
    const auto& pvp = f.rows("pvp");
    f.expectRows(pvp, kPvPPatternRows, "pvp");
    f.eachRow(pvp, [&](const nlohmann::json& r, std::size_t) {
        int pattern = r.at("pattern").get<int>();
        if (!game.assets().patterns.byNumber(pattern)) throw std::runtime_error("no pattern " + std::to_string(pattern));
        for (const auto& k : r.at("skins")) {
            int s = skinKey(k);
            if (src.pvp[s]) throw std::runtime_error("skin " + std::to_string(s) + " given twice");
            src.pvp[s] = pattern;
        }
    }, "pvp row");
    // Shared reader for the music and sprite rows. The position of a value in its list is the
    // outfit it belongs to, and valid throws for a number the game has no asset for.
    auto perOutfit = [&](const char* key, std::size_t count, auto& out, auto&& valid) {
        const auto& rows = f.rows(key);
        f.expectRows(rows, count, key);
        f.eachRow(rows, [&](const nlohmann::json& r, std::size_t) {
            int s = skinKey(r.at("skin"));
            std::vector<int> values = r.at("outfits").get<std::vector<int>>();
            // Outfits count from 0, so a list may hold one value more than kMaxOutfit.
            if (values.empty() || values.size() > kMaxOutfit + 1) throw std::runtime_error("1 to 4 outfits");
            for (int v : values) valid(v);
            out.emplace_back(s, std::move(values));
        }, std::string(key) + " row");
    };
    perOutfit("pvp_music", kPvPMusicRows, src.music, [&](int v) {
        if (!game.assets().sounds.byNumber(v)) throw std::runtime_error("no sound " + std::to_string(v));
    });
    perOutfit("pvp_battle_sprite", kPvPSpriteRows, src.sprite, [&](int v) {
        if (!game.assets().sprites.byNumber(v)) throw std::runtime_error("no sprite " + std::to_string(v));
    });
    src.loaded = true;
    game.ext<SkinTableSource>() = std::move(src);
}

namespace {
// Loads the file on first use if start-up hasn't done so; later calls reuse the stored source.
const SkinTableSource& source(gd::Game& game) {
    if (!game.ext<SkinTableSource>().loaded) load_skin_tables(game);
    return game.ext<SkinTableSource>();
}

// Gives each skin one cell per outfit, 0 up to its count, then writes the listed values over the
// default. With a count of 2 and values {5, 9} the row becomes 5, 9, dflt. A longer list widens
// its row. Using assign also wipes what an earlier build left, so rebuilding is repeatable.
void fillPerOutfit(SkinTables& t, std::array<std::vector<int>, kSkinIds>& table,
                   const std::vector<std::pair<int, std::vector<int>>>& rows, int dflt) {
    for (int s = 0; s < kSkinIds; ++s) table[s].assign(t.Costumes[s] + 1, dflt);
    for (const auto& [skin, values] : rows) {
        auto& v = table[skin];
        size_t o = 0;
        for (int val : values) {
            if (o >= v.size()) v.resize(o + 1, dflt);  // skin 0's outfit 2 of the sprite table
            v[o++] = val;
        }
    }
}
}  // namespace

SkinTables& skin_tables(gd::Game& game) { return game.ext<SkinTables>(); }

// Copies the whole array, so changes made to the live counts are lost at each rebuild.
void scrPlayerOutfit(gd::Game& game) {
    SkinTables& t = skin_tables(game);
    t.Costumes = source(game).costumes;
}

void scrPlayerPVP(gd::Game& game) {
    SkinTables& t = skin_tables(game);
    t.PvP = source(game).pvp;
}

void scrPVPMusic(gd::Game& game) {
    SkinTables& t = skin_tables(game);
    fillPerOutfit(t, t.PvPMusic, source(game).music, kDefaultPvPMusic);
}

// Sets built, which stops the readers from building, so the other three must have run by then.
void scrPVPBattleSprite(gd::Game& game) {
    SkinTables& t = skin_tables(game);
    fillPerOutfit(t, t.PvPBattleSprite, source(game).sprite, kDefaultPvPSprite);
    t.built = true;
}

void build_skin_tables(gd::Game& game) {
    scrPlayerOutfit(game);
    scrPlayerPVP(game);
    scrPVPMusic(game);
    scrPVPBattleSprite(game);
}

namespace {
// Readers may come before the first main-menu entry (tests, a direct start):
// the tables are built then, with the same values.
SkinTables& ready(gd::Game& game) {
    SkinTables& t = skin_tables(game);
    if (!t.built) build_skin_tables(game);
    return t;
}
// An outfit that isn't whole or lies past the row gives dflt: in a row of two cells, outfit 1 is
// read and outfit 2 is not.
int cell(const std::vector<int>& v, double outfit, int dflt) {
    int o = wholeOutfit(outfit);
    return o >= 0 && o < static_cast<int>(v.size()) ? v[o] : dflt;
}
}  // namespace

// The skin is checked before ready(), so a bad one is answered without building or loading
// anything.
int costumes_of(gd::Game& game, double skin) {
    int s = wholeSkin(skin);
    return s < 0 ? 0 : ready(game).Costumes[s];
}

int pvp_of(gd::Game& game, double skin) {
    int s = wholeSkin(skin);
    return s < 0 ? 0 : ready(game).PvP[s];
}

int pvp_music_of(gd::Game& game, double skin, double outfit) {
    int s = wholeSkin(skin);
    return s < 0 ? kDefaultPvPMusic : cell(ready(game).PvPMusic[s], outfit, kDefaultPvPMusic);
}

int pvp_sprite_of(gd::Game& game, double skin, double outfit) {
    int s = wholeSkin(skin);
    return s < 0 ? kDefaultPvPSprite : cell(ready(game).PvPBattleSprite[s], outfit, kDefaultPvPSprite);
}


}  // namespace gloam
