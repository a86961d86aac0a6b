// The generated pictures and sounds, without a window or an audio device.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <cmath>
#include <tuple>
#include <vector>

#include "platform/engine/assets.h"
#include "platform/sdl/sprite_sheets.h"
#include "tools/art/painter.h"

#include <nlohmann/json.hpp>
#include "platform/sdl/synth.h"

namespace {

const gd::Assets& assets() {
    static const gd::Assets a = [] {
        gd::Assets x;
        x.load(gd::defaultDataDir());
        return x;
    }();
    return a;
}

gd::SpriteInfo look(const std::string& l, int w, int h, int frames = 1) {
    gd::SpriteInfo s;
    s.number = 1;
    s.name = "test";
    s.look = l;
    s.width = w;
    s.height = h;
    s.frames = frames;
    s.colour = gd::makeColour(200, 60, 60);
    return s;
}

bool opaque(const gd::art::Image& im, int x, int y) { return (im.at(x, y) >> 24) != 0; }
int opaqueCount(const gd::art::Image& im) {
    return static_cast<int>(std::count_if(im.px.begin(), im.px.end(), [](std::uint32_t p) { return (p >> 24) != 0; }));
}

float peak(const std::vector<float>& v, size_t from = 0, size_t to = SIZE_MAX) {
    float m = 0;
    for (size_t i = from; i < std::min(to, v.size()); ++i) m = std::max(m, std::fabs(v[i]));
    return m;
}

}  // namespace

TEST(SpriteArt, ShapesOfTheLooks) {
    // A figure walks: legs move between frames 0, 1 and 3, and it stands on its feet.
    auto fig = look("figure", 20, 30, 4);
    auto f0 = gd::art::drawFrame(fig, 0), f1 = gd::art::drawFrame(fig, 1), f3 = gd::art::drawFrame(fig, 3);
    EXPECT_NE(f0.px, f1.px);
    EXPECT_NE(f1.px, f3.px);
    bool feet = false;
    for (int x = 0; x < 20; ++x) feet |= opaque(f0, x, 29);
    EXPECT_TRUE(feet);

    // A heart: open at the top centre notch and the bottom corners, solid in the middle.
    auto heart = gd::art::drawFrame(look("heart", 16, 16), 0);
    EXPECT_TRUE(opaque(heart, 8, 8));
    EXPECT_TRUE(opaque(heart, 4, 4));
    EXPECT_FALSE(opaque(heart, 0, 15));
    EXPECT_FALSE(opaque(heart, 15, 15));
    EXPECT_FALSE(opaque(heart, 8, 1));

    // A bullet is round: corners clear, centre solid.
    auto bullet = gd::art::drawFrame(look("bullet", 12, 12), 0);
    EXPECT_TRUE(opaque(bullet, 6, 6));
    EXPECT_FALSE(opaque(bullet, 0, 0));
    EXPECT_FALSE(opaque(bullet, 11, 11));

    // A box is an outlined rectangle: light border, dark inside.
    auto box = gd::art::drawFrame(look("box", 40, 20), 0);
    EXPECT_EQ(box.at(0, 0), gd::art::rgba(255, 255, 255));
    EXPECT_EQ(box.at(20, 10), gd::art::rgba(0, 0, 0));

    // A portrait talks: its two frames differ.
    auto p = look("portrait", 48, 48, 2);
    EXPECT_NE(gd::art::drawFrame(p, 0).px, gd::art::drawFrame(p, 1).px);

    // "none" draws nothing; every other look draws something, even at 1x1.
    EXPECT_EQ(opaqueCount(gd::art::drawFrame(look("none", 8, 8), 0)), 0);
    for (const char* l : {"figure", "heart", "bullet", "box", "button", "panel", "portrait", "prop", "wall", "icon",
                          "text_icon", "background"}) {
        EXPECT_GT(opaqueCount(gd::art::drawFrame(look(l, 24, 24), 0)), 0) << l;
        EXPECT_GT(opaqueCount(gd::art::drawFrame(look(l, 1, 1), 0)), 0) << l;
    }
}

TEST(SpriteArt, AtlasHoldsEveryFrameOfTheManifestWithoutOverlap) {
    const auto& sprites = assets().sprites;
    ASSERT_GT(sprites.size(), 0u);
    gd::art::Atlas atlas = gd::art::buildAtlas(sprites, 1024);  // small pages: several of them
    EXPECT_GT(atlas.pages.size(), 1u);
    struct Placed {
        int page, x, y, w, h;
    };
    std::vector<Placed> all;
    for (const gd::SpriteInfo& s : sprites.rows()) {
        const auto* frames = atlas.find(s.number);
        if (s.look == "none") {  // nothing to draw: no picture
            EXPECT_EQ(frames, nullptr) << s.name;
            continue;
        }
        ASSERT_NE(frames, nullptr) << s.name;
        ASSERT_EQ(frames->size(), static_cast<size_t>(std::max(1, s.frames))) << s.name;
        for (const auto& e : *frames) {
            EXPECT_EQ(e.w, s.width);
            EXPECT_EQ(e.h, s.height);
            const auto& pg = atlas.pages[e.page];
            EXPECT_TRUE(e.x >= 0 && e.y >= 0 && e.x + e.w <= pg.w && e.y + e.h <= pg.h) << s.name;
            all.push_back({e.page, e.x, e.y, e.w, e.h});
        }
    }
    std::sort(all.begin(), all.end(), [](const Placed& a, const Placed& b) {
        return a.page != b.page ? a.page < b.page : a.y != b.y ? a.y < b.y : a.x < b.x;
    });
    // frames on one shelf never overlap (a sweep over sorted rectangles per page)
    for (size_t i = 0; i < all.size(); ++i)
        for (size_t j = i + 1; j < all.size() && all[j].page == all[i].page && all[j].y < all[i].y + all[i].h; ++j) {
            bool overlap = all[i].x < all[j].x + all[j].w && all[j].x < all[i].x + all[i].w &&
                           all[i].y < all[j].y + all[j].h && all[j].y < all[i].y + all[i].h;
            ASSERT_FALSE(overlap) << "frames " << i << " and " << j;
        }
    // the pixels went in: a figure frame in the atlas matches the frame drawn alone
    for (const gd::SpriteInfo& s : sprites.rows()) {
        if (s.look != "figure" || s.frames != 4) continue;
        const auto& e = (*atlas.find(s.number))[2];
        auto alone = gd::art::drawFrame(s, 2);
        const auto& pg = atlas.pages[e.page];
        for (int y = 0; y < e.h; ++y)
            for (int x = 0; x < e.w; ++x) ASSERT_EQ(pg.at(e.x + x, e.y + y), alone.at(x, y));
        break;
    }
    EXPECT_EQ(atlas.find(-1), nullptr);
    EXPECT_EQ(atlas.find(999999), nullptr);
}

TEST(Synth, EveryManifestSoundRendersItsLength) {
    constexpr int kRate = 8000;
    for (const gd::SoundInfo& s : assets().sounds.rows()) {
        auto v = gd::synth::render(s, kRate);
        if (s.length <= 0 || s.freq <= 0) {  // the silent typing voice
            EXPECT_TRUE(v.empty()) << s.name;
            continue;
        }
        EXPECT_NEAR(static_cast<double>(v.size()), s.length * kRate, 1.0) << s.name;
        EXPECT_GT(peak(v), 0.01f) << s.name << " is silent";
        EXPECT_LE(peak(v), 1.0f) << s.name;
        // the ends are quiet, so sounds start clean and tunes loop without a click
        EXPECT_LT(std::fabs(v.back()), 0.02f) << s.name;
    }
}

TEST(Synth, TunesComeFromTheirSeed) {
    gd::SoundInfo a;
    a.synth = "tune";
    a.freq = 220;
    a.length = 2;
    a.seed = 11;
    gd::SoundInfo b = a;
    b.seed = 12;
    EXPECT_EQ(gd::synth::render(a, 8000), gd::synth::render(a, 8000));
    EXPECT_NE(gd::synth::render(a, 8000), gd::synth::render(b, 8000));
}

TEST(Synth, MixerFollowsTheEventsByHandle) {
    gd::AssetTable<gd::SoundInfo> table;
    gd::SoundInfo s;
    s.number = 3;
    s.name = "snd";
    s.synth = "blip";
    s.freq = 440;
    s.length = 0.1;  // 800 samples at 8 kHz
    s.group = 1;
    table.add(s);
    gd::SoundInfo m = s;
    m.number = 4;
    m.name = "mus";
    m.synth = "tune";
    m.length = 0.5;
    m.group = 0;
    table.add(m);
    gd::synth::Mixer mixer;
    mixer.load(table, 8000);
    std::vector<float> out(200);
    auto mix = [&] {
        std::fill(out.begin(), out.end(), 0.0f);
        mixer.mix(out.data(), 200, 1);
        return peak(out);
    };
    auto ev = [](gd::SoundEvent::Op op, int handle, double value = 1, int sound = 3) {
        gd::SoundEvent e;
        e.op = op;
        e.handle = handle;
        e.sound = sound;
        e.value = value;
        e.group = 1;
        return e;
    };

    EXPECT_EQ(mix(), 0.0f);
    mixer.apply(ev(gd::SoundEvent::Play, 100));
    EXPECT_GT(mix(), 0.0f);
    mixer.apply(ev(gd::SoundEvent::Pause, 100));
    EXPECT_EQ(mix(), 0.0f);
    mixer.apply(ev(gd::SoundEvent::Resume, 100));
    EXPECT_GT(mix(), 0.0f);
    mixer.apply(ev(gd::SoundEvent::Stop, 100));
    EXPECT_EQ(mix(), 0.0f);
    EXPECT_EQ(mixer.voices(), 0);

    // Twice the pitch ends a non-looping sound in half the time: 800 samples -> 400.
    mixer.apply(ev(gd::SoundEvent::Play, 101));
    mixer.apply(ev(gd::SoundEvent::Pitch, 101, 2.0));
    mix();
    mix();
    EXPECT_EQ(mixer.voices(), 0);

    // Gain scales, group gain silences a group; a looping voice outlives its buffer.
    gd::SoundEvent loop = ev(gd::SoundEvent::Play, 102);
    loop.loop = true;
    mixer.apply(loop);
    float full = mix();
    mixer.apply(ev(gd::SoundEvent::Gain, 102, 0.5));
    EXPECT_LT(mix(), full);
    for (int i = 0; i < 10; ++i) mix();
    EXPECT_EQ(mixer.voices(), 1);
    gd::SoundEvent gg;
    gg.op = gd::SoundEvent::GroupGain;
    gg.group = 1;
    gg.value = 0;
    mixer.apply(gg);
    EXPECT_EQ(mix(), 0.0f);
    gg.value = 1;
    mixer.apply(gg);
    EXPECT_GT(mix(), 0.0f);

    // Unknown sounds and handles are ignored.
    mixer.apply(ev(gd::SoundEvent::Play, 103, 1, 999));
    mixer.apply(ev(gd::SoundEvent::Stop, 555));
    EXPECT_EQ(mixer.voices(), 1);
}

TEST(SpriteSheets, EveryManifestSpriteWithALookHasItsPictureInTheCommittedSheets) {
    gd::SpriteSheets sheets;
    sheets.load(gd::defaultDataDir() + "/art/sheets");
    for (const gd::SpriteInfo& s : assets().sprites.rows()) {
        const auto* frames = sheets.find(s.number);
        if (s.look == "none") {
            EXPECT_EQ(frames, nullptr) << s.name;
            continue;
        }
        ASSERT_NE(frames, nullptr) << s.name << " has no picture: run build/tools/art/gd-art --write";
        ASSERT_EQ(frames->size(), static_cast<size_t>(std::max(1, s.frames))) << s.name;
        for (const auto& f : *frames) EXPECT_TRUE(f.w == s.width && f.h == s.height) << s.name;
    }
}

TEST(SpriteArt, ASkinIsOneCharacterInEveryDirectionAndItsDances) {
    gd::art::Sources src;
    src.assets = &assets();
    src.load(gd::defaultDataDir());
    // How often each colour appears in a picture's first frame.
    auto colours = [&](int sprite) {
        std::map<std::uint32_t, int> count;
        const gd::SpriteInfo* s = assets().sprites.byNumber(sprite);
        if (!s) return count;
        auto im = gd::art::drawFrame(*s, 0, &src);
        for (auto p : im.px)
            if (p >> 24) ++count[p];
        return count;
    };
    // The coat: the most common colour of the picture facing the player.
    auto coat = [&](int sprite) {
        auto count = colours(sprite);
        if (count.empty()) return std::uint32_t{0};
        return std::max_element(count.begin(), count.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    };
    std::ifstream in(gd::defaultDataDir() + "/skins.json");
    const auto skins = nlohmann::json::parse(in);
    int checked = 0;
    std::set<std::uint32_t> coats;
    for (const auto& row : skins.at("rows")) {
        // A sprite two rows share is drawn for the first of them.
        auto ours = [&](int sprite) {
            const auto& pic = src.skins.at(sprite);
            return pic.skin == row.at("skin").get<int>() && pic.outfit == row.at("outfit").get<int>();
        };
        const int down = row.at("down").get<int>();
        if (!ours(down)) continue;
        const std::uint32_t c = coat(down);
        for (const char* dir : {"up", "left", "right"}) {
            if (!ours(row.at(dir).get<int>())) continue;
            EXPECT_GT(colours(row.at(dir).get<int>()).count(c), 0u) << row.at("name") << " facing " << dir << " wears another coat";
        }
        coats.insert(c);
        ++checked;
    }
    EXPECT_GT(checked, 100);
    EXPECT_GT(coats.size(), 60u) << "skins differ in colours";
}

TEST(SpriteArt, AHeartTypeIsItsOwnShapeAndTakesTheTint) {
    gd::art::Sources src;
    src.assets = &assets();
    src.load(gd::defaultDataDir());
    auto frame = [&](const char* name, int f) {
        const gd::SpriteInfo* s = assets().sprites.byName(name);
        if (!s) throw std::runtime_error(std::string(name) + " is not in the manifest");
        return gd::art::drawFrame(*s, f, &src);
    };
    auto turnedOver = [](const gd::art::Image& im) {
        gd::art::Image out = im;
        for (int y = 0; y < im.h; ++y)
            for (int x = 0; x < im.w; ++x) out.px[static_cast<size_t>(y) * im.w + x] = im.at(x, im.h - 1 - y);
        return out;
    };
    // {sprite, frame of a monster's heart, frame of a human's}
    const std::tuple<const char*, int, int> hearts[] = {
        {"sprHeartMenu", 0, 1}, {"spr_384", 0, 1}, {"sprHeartOverworld", 1, 0}};
    for (const auto& [name, monster, human] : hearts) {
        const auto m = frame(name, monster), h = frame(name, human);
        EXPECT_GT(opaqueCount(h), 20) << name;
        EXPECT_EQ(m.px, turnedOver(h).px) << name << ": a monster's heart is the human one turned over";
        // tinted by the name colour: only greys, or a blue name would turn a red heart black
        for (auto p : h.px) {
            if (!(p >> 24)) continue;
            EXPECT_TRUE((p & 0xff) == ((p >> 8) & 0xff) && (p & 0xff) == ((p >> 16) & 0xff)) << name;
        }
    }
    EXPECT_NE(frame("sprHeart", 0).px, frame("sprHeart", 1).px) << "the battle heart breaks";
}
