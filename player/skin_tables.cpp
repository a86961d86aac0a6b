#include "player/skin_tables.h"

#include <cmath>
#include <initializer_list>
#include <utility>

#include "platform/engine/game.h"

namespace gloam {

namespace {

struct SkinCount {
    int skin, count;
};
// Extra outfits per skin; every other skin has none.
constexpr SkinCount kCostumes[] = {
    {0, 1},  {1, 1},  {2, 2},  {3, 1},  {4, 1},  {7, 1},  {8, 1},   {9, 3},   {10, 2},
    {11, 1}, {19, 1}, {21, 1}, {23, 3}, {24, 2}, {27, 2}, {32, 1},  {35, 1},  {37, 2},
    {55, 2}, {65, 1}, {77, 1}, {107, 1}, {114, 1}, {125, 1}, {128, 1}, {133, 1}, {165, 3},
};

struct PatternSkins {
    int pattern;
    std::initializer_list<int> skins;
};
// Duel attack pattern per skin; 0 (cannot duel) for every skin not listed.
const PatternSkins kPvP[] = {
    {25, {0, 99}},
    {26, {2, 3, 4, 13, 35, 52, 59, 111, 122}},
    {29, {8, 16, 24, 29, 32, 98, 120}},
    {30, {9, 23, 36, 56, 121}},
    {31, {1, 34, 66}},
    {32, {43}},
    {40, {15}},
};

struct PerOutfit {
    int skin;
    std::initializer_list<int> values;  // outfit 0, 1, ...
};
// Duel music per look where it is not sound 1.
const PerOutfit kPvPMusic[] = {
    {1, {5, 5}}, {2, {8, 8, 8}}, {8, {9, 7}}, {9, {6, 6, 10, 6}}, {24, {10, 10, 10}}, {32, {11, 1}},
};
// Duel sprite per look where it is not sprite 256.
const PerOutfit kPvPBattleSprite[] = {
    {0, {412, 419, 412}}, {1, {434, 434}},        {2, {479, 486, 487}}, {3, {470, 470}}, {4, {459, 459}},
    {8, {519, 517}},      {9, {550, 552, 553, 551}}, {13, {616}},       {15, {500}},     {16, {630}},
    {23, {850, 851, 852, 859}}, {24, {888, 889, 890}}, {29, {656}},     {32, {933, 256}}, {36, {947}},
    {43, {997}},          {56, {669}},            {59, {683}},          {66, {1089}},    {98, {1146}},
    {120, {725}},
};

int wholeSkin(double skin) {
    if (!std::isfinite(skin) || skin != std::floor(skin) || skin < 0 || skin >= kSkinIds) return -1;
    return static_cast<int>(skin);
}
int wholeOutfit(double outfit) {
    if (!std::isfinite(outfit) || outfit != std::floor(outfit) || outfit < 0 || outfit > 1000) return -1;
    return static_cast<int>(outfit);
}

void fillPerOutfit(SkinTables& t, std::array<std::vector<int>, kSkinIds>& table, const PerOutfit* rows, size_t n,
                   int dflt) {
    for (int s = 0; s < kSkinIds; ++s) table[s].assign(t.Costumes[s] + 1, dflt);
    for (size_t r = 0; r < n; ++r) {
        auto& v = table[rows[r].skin];
        size_t o = 0;
        for (int val : rows[r].values) {
            if (o >= v.size()) v.resize(o + 1, dflt);  // skin 0's outfit 2 of the sprite table
            v[o++] = val;
        }
    }
}

}  // namespace

SkinTables& skin_tables(gd::Game& game) { return game.ext<SkinTables>(); }

void scrPlayerOutfit(gd::Game& game) {
    SkinTables& t = skin_tables(game);
    t.Costumes.fill(0);
    for (const SkinCount& c : kCostumes) t.Costumes[c.skin] = c.count;
}

void scrPlayerPVP(gd::Game& game) {
    SkinTables& t = skin_tables(game);
    t.PvP.fill(0);
    for (const PatternSkins& p : kPvP)
        for (int s : p.skins) t.PvP[s] = p.pattern;
}

void scrPVPMusic(gd::Game& game) {
    SkinTables& t = skin_tables(game);
    fillPerOutfit(t, t.PvPMusic, kPvPMusic, std::size(kPvPMusic), kDefaultPvPMusic);
}

void scrPVPBattleSprite(gd::Game& game) {
    SkinTables& t = skin_tables(game);
    fillPerOutfit(t, t.PvPBattleSprite, kPvPBattleSprite, std::size(kPvPBattleSprite), kDefaultPvPSprite);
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
int cell(const std::vector<int>& v, double outfit, int dflt) {
    int o = wholeOutfit(outfit);
    return o >= 0 && o < static_cast<int>(v.size()) ? v[o] : dflt;
}
}  // namespace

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

int clamp_outfit(gd::Game& game, double skin, double outfit) {
    int count = costumes_of(game, skin);
    if (!std::isfinite(outfit) || outfit < 0) return 0;
    int o = outfit > count ? count : static_cast<int>(std::floor(outfit));
    return o;
}

}  // namespace gloam
