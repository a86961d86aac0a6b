#pragma once
// Per-skin tables keyed by skin id: outfit counts, duel patterns, duel music and
// duel sprites. Rebuilt from data/skin_tables.json (read once, at start-up) at each
// main-menu entry; every reader goes through the range-checked accessors below.
#include <array>
#include <vector>

#include "player/SkinCatalogue.h"

namespace gd {
class Game;
}

namespace gloam {

struct SkinTables {
    std::array<int, kSkinIds> Costumes{};
    std::array<int, kSkinIds> PvP{};
    std::array<std::vector<int>, kSkinIds> PvPMusic;         // outfits 0..Costumes
    std::array<std::vector<int>, kSkinIds> PvPBattleSprite;  // outfits 0..Costumes (+ skin 0 outfit 2)
    bool built = false;
};

SkinTables& skin_tables(gd::Game& game);

// Rows of data/skin_tables.json: skins with extra outfits, duel patterns, skins with
// duel music and with duel sprites of their own.
constexpr int kCostumeRows = 27, kPvPPatternRows = 7, kPvPMusicRows = 6, kPvPSpriteRows = 21;
// Reads data/skin_tables.json; throws naming the file and row.
void load_skin_tables(gd::Game& game);

// The builders, run in this order by the main menu room's set-up.
void scrPlayerOutfit(gd::Game& game);
void scrPlayerPVP(gd::Game& game);
void scrPVPMusic(gd::Game& game);
void scrPVPBattleSprite(gd::Game& game);
void build_skin_tables(gd::Game& game);  // all four

constexpr int kDefaultPvPMusic = 1;
constexpr int kDefaultPvPSprite = 256;

// Readers; a skin or outfit outside the tables gives 0, 0, 1 and 256.
int costumes_of(gd::Game& game, double skin);
int pvp_of(gd::Game& game, double skin);
int pvp_music_of(gd::Game& game, double skin, double outfit);
int pvp_sprite_of(gd::Game& game, double skin, double outfit);

}  // namespace gloam
