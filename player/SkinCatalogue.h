#pragma once
// The constant table of avatar looks, read once from data/skins.json, and the
// look fields every holder of a look (own avatar, other avatars, preview) carries.
#include <array>
#include <string>
#include <vector>

#include "platform/engine/kind.h"

namespace gd {
class Game;
}

namespace gloam {

constexpr int kSkinIds = 169;   // skin ids 0..168
constexpr int kSkinRows = 153;  // rows of the catalogue, for 119 skin ids
constexpr int kMaxOutfit = 3;   // highest outfit row of any skin
constexpr int kNoneSprite = 1420;  // "no sprite" of the sprite table

struct SkinRecord {
    int skin = -1, outfit = 0;
    int walk_down = 0, walk_up = 0, walk_right = 0, walk_left = 0;
    double dance_speed = 0.2;
    int skin_font = 15;
    std::array<int, 4> skin_sound{53, 53, 53, 53};
    int skin_soul_type = 1;
    std::vector<int> dance_sprite;  // 0..3 emotes, filled from the first slot
    std::string skin_name;
    int skin_canidle = 0;
    // Moving sprites of a can-idle look: down, up, left, right.
    std::array<int, 4> idle_walk{kNoneSprite, kNoneSprite, kNoneSprite, kNoneSprite};
};

class SkinCatalogue {
public:
    // Loads the fallback and the rows from <dataDir>/skins.json; a missing or malformed
    // table or a wrong count throws std::runtime_error naming the file and row.
    void load(const std::string& dataDir);
    bool loaded() const { return loaded_; }

    const std::vector<SkinRecord>& rows() const { return rows_; }
    const SkinRecord& fallback() const { return fallback_; }
    bool hasSkin(double skinId) const;       // a row exists for this id (fractions never)
    // The row for (skin, outfit): the outfit row, else the base row, else nullptr.
    const SkinRecord* find(double skinId, double outfit) const;
    int outfitRows(int skinId) const;       // number of outfit rows beyond the base

private:
    std::vector<SkinRecord> rows_;
    SkinRecord fallback_;
    std::array<std::array<int, kMaxOutfit + 1>, kSkinIds> index_{};  // row + 1, 0 none
    bool loaded_ = false;
};

// Reads the catalogue at start-up (throws on a bad table).
void load_skin_catalogue(gd::Game& game);
// The catalogue of this game, loaded on first use.
const SkinCatalogue& skin_catalogue(gd::Game& game);

// Look fields of a holder, named as the game's scripts name them.
struct SkinLook {
    int walk_down = 410, walk_up = 411, walk_right = 407, walk_left = 408;
    std::vector<int> dance_sprite = std::vector<int>(3, 0);  // 0: no emote in that slot
    double dance_speed = 0.2;
    int skin_canidle = 0;
    int skin_idlewalkdown = kNoneSprite, skin_idlewalkup = kNoneSprite, skin_idlewalkleft = kNoneSprite,
        skin_idlewalkright = kNoneSprite;
    int skin_font = 15;
    std::vector<int> skin_sound = std::vector<int>(4, 53);
    int skin_soul_type = 1;
    std::string skin_name;
    // The look key the next lookup uses.
    double skinlist = 0, outfitlist = 0;
};

// The look fields every holder dumps, for its describe().
template <class T>
void look_fields(gd::KindBuilder<T>& b) {
    b.template field<int>("walk_down", &T::walk_down)
        .template field<int>("walk_up", &T::walk_up)
        .template field<int>("walk_right", &T::walk_right)
        .template field<int>("walk_left", &T::walk_left)
        .template array<int>("dance_sprite", &T::dance_sprite)
        .template field<double>("dance_speed", &T::dance_speed)
        .template field<int>("skin_canidle", &T::skin_canidle)
        .template field<int>("skin_idlewalkdown", &T::skin_idlewalkdown)
        .template field<int>("skin_idlewalkup", &T::skin_idlewalkup)
        .template field<int>("skin_idlewalkleft", &T::skin_idlewalkleft)
        .template field<int>("skin_idlewalkright", &T::skin_idlewalkright)
        .template field<int>("skin_font", &T::skin_font)
        .template array<int>("skin_sound", &T::skin_sound)
        .template field<int>("skin_soul_type", &T::skin_soul_type)
        .template field<std::string>("skin_name", &T::skin_name)
        .template field<double>("skinlist", &T::skinlist)
        .template field<double>("outfitlist", &T::outfitlist);
}

// Stores one record into a holder (the sixteen values).
void player_skin(SkinLook& look, const SkinRecord& r);

// Looks the record up by the holder's key and stores it. For the local avatar
// (ownSkin true) a skin id without a row also sets the global `skin` to 0.
void scrSkins(gd::Game& game, SkinLook& look, bool ownSkin);

}  // namespace gloam
