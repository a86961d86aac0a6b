// The battle's screens in a real window: the menu with its four buttons and HUD, a page,
// the attack bar, a hit's damage display and Miss, the heart's modes inside the box, and
// the victory text; each phase is saved as a screenshot (GD_BATTLE_SHOTS names the folder).
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/game_setup.h"
#include "battle/BattleWindowCont.h"
#include "battle/PlayerAttackCont.h"
#include "battle/PlayerHeart.h"
#include "battle/PlayerMenuCont.h"
#include "battle/VictoryObject.h"
#include "battle/battle.h"
#include "core/GlobalCont.h"
#include "platform/engine/game.h"
#include "platform/sdl/sdl_backend.h"
#include "player/items.h"
#include "tests/sdl/xvfb_display.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define GD_LSAN 1
#endif

using namespace gloam;

namespace {

struct SystemLibrariesMayLeak {
#ifdef GD_LSAN
    SystemLibrariesMayLeak() { __lsan_disable(); }
    ~SystemLibrariesMayLeak() { __lsan_enable(); }
#endif
};

// Counts the pixels that differ from the clear colour of the top-left corner.
int drawnPixels(const std::string& bmp) {
    SDL_Surface* raw = SDL_LoadBMP(bmp.c_str());
    if (!raw) return 0;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(raw);
    if (!s) return 0;
    const auto* px = static_cast<const Uint32*>(s->pixels);
    const int stride = s->pitch / 4;
    int n = 0;
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x) n += px[y * stride + x] != px[0];
    SDL_FreeSurface(s);
    return n;
}

// The colour of one pixel of a saved screenshot (0xRRGGBB), or -1.
long pixelAt(const std::string& bmp, int x, int y) {
    SDL_Surface* raw = SDL_LoadBMP(bmp.c_str());
    if (!raw) return -1;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(raw);
    if (!s) return -1;
    long p = x < s->w && y < s->h ? static_cast<long>(static_cast<const Uint32*>(s->pixels)[y * (s->pitch / 4) + x] & 0xFFFFFF) : -1;
    SDL_FreeSurface(s);
    return p;
}

// A stand-in for the monster: it keeps the fields the attack and the health bar write by name.
struct TestTarget : gd::Instance {};

TEST(SdlBattleScreens, EachPhaseOfTheBattleDrawsAndIsSaved) {
    [[maybe_unused]] SystemLibrariesMayLeak lsan;
    gd::test::XDisplay display;
    if (!display.ok()) GTEST_SKIP() << "no X server for the window test: " << display.why();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const char* env = std::getenv("GD_BATTLE_SHOTS");
    const std::filesystem::path dir =
        env ? std::filesystem::path(env) : std::filesystem::temp_directory_path() / "gd_battle_shots";
    std::filesystem::create_directories(dir);
    gd::GameConfig cfg;
    cfg.configDir = dir.string();
    cfg.fixedSeed = true;
    cfg.seed = 3;
    std::unique_ptr<gd::SdlBackend> sdl;
    try {
        gd::SdlOptions o;
        o.scale = 1;
        sdl = std::make_unique<gd::SdlBackend>(o);
    } catch (const std::exception& e) {
        GTEST_SKIP() << "the window cannot open here: " << e.what();
    }
    gd::Game game(cfg, sdl.get());
    setupGame(game);
    const int room = game.roomNumber("room_combat");
    gd::RoomDef& r = game.defineRoom(room);
    r.instances.clear();
    r.setup = nullptr;
    r.width = 640;
    r.height = 480;
    r.views[0].enabled = true;
    game.global("Level") = 3;
    game.setFirstRoom(room);
    game.start();
    if (!game.exists("GlobalCont")) game.create("GlobalCont");
    global_cont(game)->hp = 14;
    item_add(game, 2);
    item_add(game, 3);
    load_item_list(game);
    auto* menu = game.create<PlayerMenuCont>();
    auto* heart = game.create<PlayerHeart>(48, 454);
    menu->mainText = "Something stands in your way.";
    menu->page_init();
    auto shot = [&](const std::string& name, int frames) {
        for (int f = 0; f < frames; ++f) ASSERT_TRUE(game.runFrame());
        const std::string path = (dir / (name + ".bmp")).string();
        ASSERT_TRUE(sdl->saveScreenshot(path));
        EXPECT_GT(drawnPixels(path), 3000) << name;
    };
    shot("1_menu", 40);
    // The lit button leaves the heart's place clear: the heart, drawn before the buttons, shows.
    EXPECT_EQ(pixelAt((dir / "1_menu.bmp").string(), 48, 454), 0xFFFFFF) << "the heart over FIGHT";
    menu->x_index = 2;
    menu->perform(0);  // the item page
    shot("2_items", 10);
    menu->page = PageMain;
    menu->x_index = 0;
    menu->active = 0;
    heart->visible = false;
    game.destroyAll("TextBox");
    game.destroyAll("Letter");
    game.addKind<TestTarget>("TestTarget").freeFields();
    gd::Instance* target = game.create("TestTarget", 320, 190);
    target->set("anchorX", 320);
    target->set("anchorY", 190);
    target->set("hpDisplayOffset", 140);
    target->set("hp", 30);
    target->set("maxHP", 30);
    auto* seq = game.create<PlayerAttackCont>(320, 320);
    seq->target = target->id();
    shot("3_attack_bar", 20);
    seq->damage = 12;  // as a hit would: the display follows the cursor's run
    shot("4_damage", 45);
    game.create("Miss", 420, 190);
    shot("5_miss", 2);
    for (int mode : {ModeFree, ModeGravity, ModeShield}) {
        // Inactive, so it shows outside the box too.
        heart->visible = true;
        heart->active = 0;
        heart->currentState = mode;
        heart->x = 320;
        heart->y = 320;
        shot("6_heart_mode_" + std::to_string(mode), 3);
    }
    // The box shrunk for an attack, the heart inside it in view 1.
    auto* box = dynamic_cast<BattleWindowCont*>(game.create("BattleWindowCont"));
    ASSERT_NE(box, nullptr);
    box->targetWidth = box->targetHeight = 150;
    box->state = BoxToAttack;
    heart->currentState = ModeFree;
    heart->active = 1;
    heart->x = 320;
    heart->y = 320;
    shot("6_box", 30);
    heart->active = 0;
    damage_player(game, 3);
    shot("7_hurt", 2);
    game.global("lastAction") = "spare";
    game.create<VictoryObject>();
    shot("8_victory", 40);
}

}  // namespace
