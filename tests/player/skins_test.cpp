// The skin catalogue, the per-skin tables, looks and outfits.
#include <algorithm>
#include <map>
#include <set>

#include "player/PlayerOther.h"
#include "player/skin_tables.h"
#include "tests/player/avatar_fixture.h"

using namespace gloam;

namespace avatar_test {
namespace {

// Checks the skin catalogue, the duel tables and the way a skin and outfit number become an
// avatar's look. The playerSkins tests query the catalogue and the lookup functions directly. The
// playerAvatar tests set the "skin" and "Outfit" globals, run frames until the look is refreshed,
// and compare the avatar's fields with the matching catalogue row. The last tests cover the look,
// value ranges and house layers of other players' avatars.
class playerSkins : public ::testing::Test {
protected:
    // Must stay the first member: g and cat are references into this game, and members are
    // initialised in the order they are declared.
    gd::test::TestGame t{noStart()};
    gd::Game& g = t.game();
    const SkinCatalogue& cat = skin_catalogue(g);

    // find gives the base row for an outfit without its own, so a mistyped outfit does not fail
    // here: row(2, 3) would quietly hand back the record of row(2, 0).
    const SkinRecord& row(int skin, int outfit) {
        const SkinRecord* r = cat.find(skin, outfit);
        EXPECT_NE(r, nullptr) << skin << "/" << outfit;
        return *r;
    }
};

TEST_F(playerSkins, CatalogueCounts) {
    ASSERT_TRUE(cat.loaded());
    EXPECT_EQ(cat.rows().size(), 153u);
    std::set<int> ids;
    int withOutfits = 0, soul1 = 0, canIdle = 0, fourVoices = 0, otherSpeed = 0;
    std::map<size_t, int> emotes;
    std::map<int, int> fonts;
    for (const SkinRecord& r : cat.rows()) {
        ids.insert(r.skin);
        ++fonts[r.skin_font];
        // An exact comparison, which relies on the stored speed being the same double as the
        // literal 0.2. A speed computed some other way could count as different.
        otherSpeed += r.dance_speed != 0.2;
        // The set drops duplicates, so only four different sounds count: {79, 80, 81, 82} gives
        // size 4, four equal ones give size 1.
        fourVoices += std::set<int>(r.skin_sound.begin(), r.skin_sound.end()).size() == 4;
        soul1 += r.skin_soul_type == 1;
        canIdle += r.skin_canidle == 1;
        ++emotes[r.dance_sprite.size()];
        for (int s : {r.walk_down, r.walk_up, r.walk_right, r.walk_left}) {
            EXPECT_GE(s, 407);
            EXPECT_LE(s, 1410);
            EXPECT_NE(g.sprite(s), nullptr) << s;
        }
        for (int s : r.dance_sprite) EXPECT_NE(g.sprite(s), nullptr) << s;
        EXPECT_FALSE(r.skin_name.empty());
    }
    for (int id : ids) withOutfits += cat.outfitRows(id) > 0;
    EXPECT_EQ(ids.size(), 119u);
    EXPECT_EQ(withOutfits, 22);
    EXPECT_EQ(soul1, 40);
    EXPECT_EQ(canIdle, 2);
    // The four groups add up to 75 + 3 + 42 + 33 = 153, the number of rows, so no row has more
    // than three dance sprites.
    EXPECT_EQ(emotes[3], 75);
    EXPECT_EQ(emotes[0], 3);
    EXPECT_EQ(emotes[1], 42);
    EXPECT_EQ(emotes[2], 33);
    // 11 + 10 + 132 is again 153: a row with a fourth font would have to take its place out of one
    // of these counts.
    EXPECT_EQ(fonts[16], 11);
    EXPECT_EQ(fonts[4], 10);
    EXPECT_EQ(fonts[15], 132);
    EXPECT_EQ(otherSpeed, 20);
    EXPECT_EQ(fourVoices, 20);
    int noRow = 0;
    // Counts the gaps in the id range. With the 119 ids found above, the 50 gaps account for 169
    // ids, 0 to 168, which is why 169 serves as the first id out of range in NamedRows.
    for (int id = 0; id < kSkinIds; ++id) noRow += !cat.hasSkin(id);
    EXPECT_EQ(noRow, 50);
    // Every skin with outfit rows has as many as Costumes says.
    for (int id : ids)
        if (cat.outfitRows(id) > 0) {
            EXPECT_EQ(cat.outfitRows(id), costumes_of(g, id)) << id;
        }
}

TEST_F(playerSkins, NamedRows) {
    EXPECT_DOUBLE_EQ(row(23, 3).dance_speed, 1);
    EXPECT_EQ(row(23, 3).skin_font, 16);
    EXPECT_DOUBLE_EQ(row(159, 0).dance_speed, 0.1);
    EXPECT_EQ(row(159, 0).skin_font, 4);
    EXPECT_DOUBLE_EQ(row(2, 2).dance_speed, 0.6);
    EXPECT_EQ(row(2, 0).skin_sound[0], 66);
    EXPECT_EQ(row(2, 1).skin_sound[0], 67);
    // The outer parentheses keep the macro from splitting the array at its commas.
    EXPECT_EQ(row(10, 2).skin_sound, (std::array<int, 4>{79, 80, 81, 82}));
    EXPECT_EQ(row(16, 0).skin_sound, (std::array<int, 4>{58, 59, 60, 61}));
    EXPECT_TRUE(row(137, 0).dance_sprite.empty());
    const SkinRecord& r103 = row(103, 0);
    EXPECT_EQ((std::array<int, 4>{r103.walk_down, r103.walk_up, r103.walk_right, r103.walk_left}),
              (std::array<int, 4>{1148, 1155, 1151, 1153}));
    // The order differs from the walk sprites above: the last entry, 1152, is what
    // CanIdleSkinAnimatesStandingAndMoving expects when moving right, though walk_right stands
    // third there.
    EXPECT_EQ(r103.idle_walk, (std::array<int, 4>{1149, 1156, 1154, 1152}));
    EXPECT_EQ(row(91, 0).idle_walk, (std::array<int, 4>{1103, 1109, 1108, 1107}));
    // Outfits without a row of their own use the base row.
    EXPECT_EQ(cat.find(0, 1), cat.find(0, 0));
    EXPECT_EQ(cat.find(2, 3), cat.find(2, 0));
    // 17 and 25 are gaps inside the range, 2.5 must not be rounded to skin 2, -1 and 169 lie just
    // outside, and 1e300 does not fit an int, so the range has to be settled before any
    // conversion.
    for (double none : {17.0, 25.0, 2.5, -1.0, 169.0, 1e300})
        EXPECT_EQ(cat.find(none, 0), nullptr) << none;
    EXPECT_EQ(cat.fallback().skin_name, "???");
    EXPECT_EQ(cat.fallback().walk_down, 410);
}

TEST_F(playerSkins, DuelTables) {
    build_skin_tables(g);
    const SkinTables& tb = skin_tables(g);
    int nonZero = 0;
    // 27 skins have a costume count but only 22 have outfit rows, so five counts belong to skins
    // that the comparison in CatalogueCounts passes over.
    for (int c : tb.Costumes) nonZero += c != 0;
    EXPECT_EQ(nonZero, 27);
    EXPECT_EQ(pvp_of(g, 0), 25);
    EXPECT_EQ(pvp_of(g, 43), 32);
    EXPECT_EQ(pvp_of(g, 5), 0);
    // Outfit 2 alone has its own track, 10; outfits 0, 1 and 3 share 6.
    for (int o = 0; o <= 3; ++o) EXPECT_EQ(pvp_music_of(g, 9, o), o == 2 ? 10 : 6);
    EXPECT_EQ(pvp_sprite_of(g, 0, 0), 412);
    EXPECT_EQ(pvp_sprite_of(g, 0, 1), 419);
    EXPECT_EQ(pvp_sprite_of(g, 0, 2), 412);  // the one entry beyond the outfit count
    EXPECT_EQ(pvp_sprite_of(g, 32, 1), 256);
    EXPECT_EQ(pvp_music_of(g, 32, 0), 11);
    // The lists of one skin differ in length, 2 for music and 3 for sprites, so each lookup has to
    // check the outfit against its own list.
    EXPECT_EQ(tb.PvPMusic[0].size(), 2u);
    EXPECT_EQ(tb.PvPBattleSprite[0].size(), 3u);
    // Out of the tables: the defaults, never a read past the end.
    EXPECT_EQ(pvp_music_of(g, 9, 7), 1);
    EXPECT_EQ(pvp_sprite_of(g, 5, 3), 256);
    // Skin 5 above is a real id asked for an outfit it lacks, 400 lies past every id and -3 below
    // them: three separate bounds.
    EXPECT_EQ(pvp_sprite_of(g, 400, 0), 256);
    EXPECT_EQ(pvp_of(g, -3), 0);
    // Duel skins with a catalogue row have a duel sprite of their own.
    for (int s = 0; s < kSkinIds; ++s)
        if (pvp_of(g, s) && cat.hasSkin(s)) {
            // 256 is also the answer for lookups outside the tables, so finding it here would mean
            // a missing entry.
            EXPECT_NE(pvp_sprite_of(g, s, 0), 256) << s;
        }
}

TEST_F(playerAvatar, SkinWithoutRowFallsBackAndResetsTheOwnSkin) {
    enter(nullptr, 100, 100);
    g.global("skin") = 17;
    t.run(11);  // two look refreshes
    EXPECT_EQ(pl().skin_name, "???");
    EXPECT_EQ(pl().walk_down, 410);
    EXPECT_EQ(g.global("skin").num(), 0);
}

TEST_F(playerAvatar, OutfitKeyCyclesAndWraps) {
    enter(nullptr, 100, 100);
    g.global("skin") = 9;
    t.run(11);
    std::vector<double> seen;
    for (int k = 0; k < 5; ++k) {
        t.press("O");
        // Two frames pass for each press, yet the outfit moves on by one, so a press must not
        // count again on the second frame.
        t.run(2);
        seen.push_back(g.global("Outfit").num());
    }
    // Skin 9 has outfits 0 to 3. Five presses are the fewest that show both the wrap from 3 to 0
    // and the cycle starting again.
    EXPECT_EQ(seen, (std::vector<double>{1, 2, 3, 0, 1}));
    t.run(11);
    EXPECT_EQ(pl().walk_down, skin_catalogue(g).find(9, 1)->walk_down);

    // A skin change leaves an outfit without a row as it is; the look is the base row.
    g.global("Outfit") = 3;
    g.global("skin") = 0;
    t.run(11);
    EXPECT_EQ(g.global("Outfit").num(), 3);
    EXPECT_EQ(pl().walk_down, skin_catalogue(g).find(0, 0)->walk_down);
    EXPECT_EQ(pl().skin_name, skin_catalogue(g).find(0, 0)->skin_name);
    g.global("skin") = 5;  // no outfits: the key does nothing
    t.run(11);
    EXPECT_EQ(g.global("Outfit").num(), 3);
    t.press("O");
    t.run(2);
    EXPECT_EQ(g.global("Outfit").num(), 3);
    // The key on a skin with outfits wraps an outfit past its count to 0.
    g.global("skin") = 9;
    g.global("Outfit") = 7;
    t.press("O");
    t.run(2);
    EXPECT_EQ(g.global("Outfit").num(), 0);
}

TEST_F(playerAvatar, ApplyingASkinResetsOutfitAndLocksTheConfirmKey) {
    enter(nullptr, 100, 100);
    g.global("skin") = 9;
    g.global("Outfit") = 3;
    t.run(11);
    t.run(5);
    // The skin is the one already worn, so the outfit going from 3 to 0 is due to the call itself
    // and not to a change of skin.
    scrPlayerApplySkin(g, 9);
    EXPECT_EQ(pl().primaryEnable, 0);
    t.run(5);
    EXPECT_EQ(g.global("Outfit").num(), 0);
    EXPECT_EQ(pl().walk_down, skin_catalogue(g).find(9, 0)->walk_down);
    // 5 + 24 = 29 frames after the call the key is still locked; the next frame, the 30th, unlocks
    // it.
    t.run(24);
    EXPECT_EQ(pl().primaryEnable, 0);
    t.run(1);
    EXPECT_EQ(pl().primaryEnable, 1);
}

TEST_F(playerAvatar, CanIdleSkinAnimatesStandingAndMoving) {
    enter(nullptr, 400, 400);
    g.global("skin") = 103;
    t.run(11);
    EXPECT_EQ(pl().sprite_index, 1148);  // standing, facing down
    t.down("RIGHT");
    t.run(2);
    EXPECT_EQ(pl().sprite_index, 1152);
}

TEST_F(playerAvatar, WalkingSpriteOfFourFramesIsDrawnOneAhead) {
    enter(nullptr, 400, 400);
    t.down("DOWN");
    // A single frame is enough: image_index2 must read 1 at once and not only after the animation
    // has advanced.
    t.run(1);
    EXPECT_DOUBLE_EQ(pl().image_index2, 1);
    t.up("DOWN");
    t.run(3);
    EXPECT_DOUBLE_EQ(pl().image_index2, 0);
}

TEST_F(playerAvatar, OtherAvatarRangeChecksWhatArrives) {
    enter(nullptr, 100, 100);
    auto* o = dynamic_cast<PlayerOther*>(g.create("PlayerOther", 150, 150));
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->walk_down, kPlaceholderSprite);
    // Stands for values received from another game: no such sprite and a frame number far out of
    // range. One step must bring both back into range.
    o->sprite_index = 99999;
    o->image_index = 1e9;
    t.run(1);
    EXPECT_EQ(o->sprite_index, kPlaceholderSprite);
    EXPECT_LT(o->image_index, 4);
    // A look from a skin without a row or an outfit past the count.
    o->skinlist = 25;
    o->outfitlist = 0;
    scrSkins(g, *o, false);
    EXPECT_EQ(o->walk_down, 410);
    EXPECT_EQ(o->skin_name, "???");
    o->skinlist = 9;
    // Skin 9 ends at outfit 3, so outfit 8 has to give the base row.
    o->outfitlist = 8;
    scrSkins(g, *o, false);
    EXPECT_EQ(o->walk_down, skin_catalogue(g).find(9, 0)->walk_down);
    g.global("skin") = 4;
    scrSkins(g, *o, false);
    EXPECT_EQ(g.global("skin").num(), 4);  // another holder's fallback leaves the own skin
}

// The relation is not symmetric: "notkitchen" is shown to a viewer in "kitchen", but not the other
// way round. Comparing the two layers for equality would get three of these rows wrong.
TEST(playerHouseLayers, Table) {
    struct Case {
        const char *other, *local;
        bool shown;
    } cases[] = {
        {"", "notkitchen", true},     {"notkitchen", "kitchen", true}, {"kitchen", "notkitchen", false},
        {"kitchen", "kitchen", true}, {"kitchen", "roof", false},      {"roof", "notkitchen", true},
        {"roof", "kitchen", false},   {"roof", "roof", true},
    };
    for (const Case& c : cases) EXPECT_EQ(PlayerOther::layerShows(c.other, c.local), c.shown) << c.other << "/" << c.local;
}

}  // namespace
}  // namespace avatar_test
