// The real window under an X server: the demo room with a scene of every look,
// a screenshot that shows something, and a recorded session replayed headless.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/game_setup.h"
#include "platform/engine/game.h"
#include "platform/headless/headless.h"
#include "platform/sdl/sdl_backend.h"
#include "tests/sdl/xvfb_display.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>

using namespace gloam;
#define GD_LSAN 1
#endif

namespace {

// The X, GL and D-Bus client libraries keep a few allocations for the life of the
// process; they are not ours, so the leak checker looks away while the window lives.
struct SystemLibrariesMayLeak {
#ifdef GD_LSAN
    // The two calls must pair up. Tying them to the object's life brings the checker back even
    // when a skip or a failed assertion leaves the test early.
    SystemLibrariesMayLeak() { __lsan_disable(); }
    ~SystemLibrariesMayLeak() { __lsan_enable(); }
#endif
};

// One sprite of each look, a rectangle, and a line of text in every font.
class ShotScene : public gd::Instance {
public:
    void onDraw() override {
        std::set<std::string> seen;
        double x = 20;
        for (const gd::SpriteInfo& s : game().assets().sprites.rows()) {
            // The insert comes last on purpose: a look is marked as seen once a sprite of it fits.
            // A sprite that is too large is passed over without using up its look, and a smaller
            // one may still show it.
            if (s.look == "none" || s.width > 120 || s.height > 120 || !seen.insert(s.look).second) continue;
            // Adding the origin puts the sprite's top left corner at (x, 20) wherever its origin
            // is. The next one starts 8 pixels after its width: a 20 wide sprite at x = 20 is
            // followed by one at 48.
            game().drawSpriteExt(s.number, 0, x + s.originX, 20 + s.originY, 1, 1, 0, gd::kWhite, 1);
            x += s.width + 8;
        }
        // 40, 90 and 200 are 0x28, 0x5A and 0xC8, the 0xFF285AC8 that the test looks for in its
        // screenshots. A change here or to the rectangle must be made there too.
        game().setColour(gd::makeColour(40, 90, 200));
        game().drawRect(500, 300, 620, 360, false);
        game().setColour(gd::kWhite);
    }
    // One yellow line per font, 18 pixels apart, starting at (300, 150). The test counts yellow
    // pixels from x = 300 and y = 140, so the text has to stay inside that area.
    void onDrawGui() override {
        double y = 150;
        for (const gd::FontInfo& f : game().assets().fonts.rows()) {
            game().setFont(f.number);
            game().drawTextColour(300, y, f.name + " Ag", gd::kYellow, 1);
            y += 18;
        }
    }
};

// Fetched through the game's ext, so the log instance and the test reach the same lines, while the
// live game and the replay each have their own.
struct InputTrace {
    std::vector<std::string> lines;
};

// What the game saw each frame, to compare a live session with its replay.
class InputLog : public gd::Instance {
public:
    // Writes the frame's input as one line of text, so two sessions can be compared as lists of
    // strings. The frame number leads the line, so input that arrives a frame late counts as a
    // difference.
    void onStep() override {
        const gd::Input& in = game().input();
        std::string l = std::to_string(game().frame()) + ":";
        for (int k = 0; k < 256; ++k)
            if (in.pressed(k)) l += " p" + std::to_string(k);
        for (int k = 0; k < 256; ++k)
            if (in.released(k)) l += " r" + std::to_string(k);
        l += " [" + in.keyboardString + "] " + std::to_string(in.mouseX) + "," + std::to_string(in.mouseY);
        if (in.mousePressed(0)) l += " click";
        // A pad is written while it is connected, so connecting and disconnecting it change the
        // trace as well.
        for (int p = 0; p < gd::kPadSlots; ++p)
            if (in.padConnected(p)) {
                l += " pad" + std::to_string(p) + "=" + in.pads[p].held.to_string();
                // std::to_string gives six decimals, so smaller differences in an axis do not
                // count.
                for (double a : in.pads[p].axes) l += "," + std::to_string(a);
            }
        for (int t = 0; t < gd::kTouchPoints; ++t)
            if (in.touches[t].down)
                l += " touch" + std::to_string(t) + "=" + std::to_string(in.touches[t].x) + "," + std::to_string(in.touches[t].y);
        game().ext<InputTrace>().lines.push_back(l);
    }
};

// The process id keeps test processes that run side by side apart. Tests in one process get the
// same path, so whatever was left in it is removed first.
std::filesystem::path freshDir() {
    std::filesystem::path d = std::filesystem::temp_directory_path() / ("gd-sdl-" + std::to_string(::getpid()));
    std::filesystem::remove_all(d);
    std::filesystem::create_directories(d);
    return d;
}

// Builds the same scene for the live game and the replay, since their traces must match. The kinds
// are registered before they are placed, and all of it is done before the game starts.
int setUpScene(gd::Game& game) {
    int room = gloam::registerDemo(game);
    game.addKind<ShotScene>("ShotScene");
    game.addKind<InputLog>("InputLog");
    gd::RoomDef& def = game.defineRoom(room);
    def.place("ShotScene", 0, 0);
    def.place("InputLog", 0, 0);
    game.setFirstRoom(room);
    return room;
}

// Fills in the keycode and leaves the scancode at zero.
void pushKey(SDL_Keycode k, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = k;
    SDL_PushEvent(&e);
}

// The event holds a fixed buffer; the copy is cut to fit and ends in a zero.
void pushText(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, text, sizeof e.text.text);
    SDL_PushEvent(&e);
}

void pushFinger(bool down, float x, float y) {
    SDL_Event e{};
    e.type = down ? SDL_FINGERDOWN : SDL_FINGERUP;
    e.tfinger.fingerId = 42;
    e.tfinger.x = x;
    e.tfinger.y = y;
    SDL_PushEvent(&e);
}

// Button 0 stands for a plain move, for which down is ignored. Other values are SDL button
// numbers.
void pushMouse(int x, int y, int button, bool down) {
    SDL_Event e{};
    if (button == 0) {
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = static_cast<Uint8>(button);
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
    }
    SDL_PushEvent(&e);
}

}  // namespace

TEST(SdlWindow, DrawsTheDemoRoomAndReplaysItsRecording) {
    [[maybe_unused]] SystemLibrariesMayLeak lsan;
    gd::test::XDisplay display;
    if (!display.ok()) GTEST_SKIP() << "no X server for the window test: " << display.why();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::filesystem::path dir = freshDir();
    std::string recordPath = (dir / "session.txt").string(), shotPath = (dir / "shot.bmp").string();

    gd::GameConfig cfg;
    cfg.configDir = dir.string();
    cfg.fixedSeed = true;
    cfg.seed = 7;
    constexpr int kFrames = 18;
    // Filled inside the block below and compared after it, when the live game is gone.
    std::vector<std::string> live;
    {
        // The block destroys the game and then the backend, so the session is over before the
        // replay loads its recording.
        std::unique_ptr<gd::SdlBackend> sdl;
        try {
            gd::SdlOptions o;
            o.recordPath = recordPath;
            o.scale = 1;
            sdl = std::make_unique<gd::SdlBackend>(o);
        } catch (const std::exception& e) {
            std::filesystem::remove_all(dir);
            GTEST_SKIP() << "the window cannot open here: " << e.what();
        }
        gd::Game game(cfg, sdl.get());
        setUpScene(game);
        int virtualIndex = -1;
        SDL_Joystick* stick = nullptr;
        bool padSeen = false;
        double axisSeen = 0, touchSeen = -1;
        game.start();
        // Events are pushed before the frame is run, so frame f sees what was pushed at f. Input
        // read at the top of a pass is still that of the frame before.
        for (int f = 0; f < kFrames; ++f) {
            if (f == 2) pushKey(SDLK_a, true);
            if (f == 3) pushKey(SDLK_a, false);
            if (f == 4) pushText("h#i");
            if (f == 5) pushKey(SDLK_RIGHT, true);
            if (f == 6) pushMouse(120, 90, 0, false);
            if (f == 7) pushMouse(121, 91, SDL_BUTTON_LEFT, true);
            if (f == 8) pushMouse(121, 91, SDL_BUTTON_LEFT, false);
            if (f == 9) pushKey(SDLK_RIGHT, false);
            // The finger is down in the same frames as the mouse moves and clicks, so the trace
            // covers both at once. On the 640x480 window (0.5, 0.25) is the point (320, 120).
            if (f == 6) pushFinger(true, 0.5f, 0.25f);
            if (f == 8) pushFinger(false, 0.5f, 0.25f);
            // a virtual game controller: connect, press, move, disconnect
            if (f == 10) {
                SDL_VirtualJoystickDesc desc{};
                desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
                desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
                desc.naxes = SDL_CONTROLLER_AXIS_MAX;
                desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
                // A negative index means SDL could not attach the pad. The stick then stays null,
                // and the pad steps and their checks are skipped.
                virtualIndex = SDL_JoystickAttachVirtualEx(&desc);
                // The setters below need an open joystick, so the test holds a handle of its own.
                if (virtualIndex >= 0) stick = SDL_JoystickOpen(virtualIndex);
            }
            if (f == 11 && stick) {
                SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, 1);
                // Half of the axis range: 16384 / 32768 is exactly 0.5, the value expected after
                // the loop.
                SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, 16384);
                SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
            }
            if (f == 12 && stick) {
                SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, 0);
                // The button has just been let go, but the game has run no frame since, so its
                // input still shows the press from frame 11.
                padSeen = game.input().padCheck(0, gd::PadButton::A) && game.input().padCheck(0, gd::PadButton::LT);
                axisSeen = game.input().pads[0].axes[0];
            }
            if (f == 14 && stick) {
                // The handle is closed before the device is detached, and the null keeps it from
                // being used again.
                SDL_JoystickClose(stick);
                SDL_JoystickDetachVirtual(virtualIndex);
                stick = nullptr;
            }
            // Packs both coordinates into one number, x * 1000 + y, so (320, 120) becomes 320120;
            // -1 means no touch. The release is already pushed, but the game will not see it until
            // the frame below runs.
            if (f == 8) touchSeen = game.input().touches[0].down ? game.input().touches[0].x * 1000 + game.input().touches[0].y : -1;
            ASSERT_TRUE(game.runFrame());
        }
        EXPECT_EQ(touchSeen, 320 * 1000 + 120) << "a finger at the window's middle-top lands on the canvas there";
        EXPECT_FALSE(game.input().touches[0].down);
        if (virtualIndex >= 0) {
            EXPECT_TRUE(padSeen) << "button A and the left trigger of the virtual pad";
            EXPECT_DOUBLE_EQ(axisSeen, 0.5);
            EXPECT_FALSE(game.input().padConnected(0)) << "the pad went away";
        }
        EXPECT_EQ(game.input().keyboardString, "h#i");
        EXPECT_EQ(game.input().mouseX, 121);
        EXPECT_EQ(game.input().mouseY, 91);
        EXPECT_FALSE(game.input().check('A'));

        ASSERT_TRUE(sdl->saveScreenshot(shotPath));
        SDL_Surface* raw = SDL_LoadBMP(shotPath.c_str());
        ASSERT_NE(raw, nullptr) << SDL_GetError();
        SDL_Surface* shot = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(raw);
        ASSERT_NE(shot, nullptr);
        EXPECT_EQ(shot->w, game.overlayWidth());
        EXPECT_EQ(shot->h, game.overlayHeight());
        const gd::Colour back = game.room().backColour;
        // The room colour has red in its low byte, while the screenshot has blue there, so the
        // outer bytes change places: 0x0000FF, pure red, becomes 0xFFFF0000.
        const Uint32 clear = 0xFF000000u | ((back & 255) << 16) | (back & 0xFF00) | ((back >> 16) & 255);
        long differing = 0;
        std::set<Uint32> colours;
        // Takes shot by reference, so after the view test it reads the second picture. Points off
        // the canvas give 0, which can match no real pixel because those have their top byte set
        // to 0xFF.
        auto pixel = [&](int x, int y) {
            if (x < 0 || y < 0 || x >= shot->w || y >= shot->h) return 0u;  // off the canvas
            return static_cast<const Uint32*>(shot->pixels)[y * (shot->pitch / 4) + x] | 0xFF000000u;
        };
        for (int y = 0; y < shot->h; ++y)
            for (int x = 0; x < shot->w; ++x) {
                Uint32 p = pixel(x, y);
                differing += p != clear;
                colours.insert(p);
            }
        EXPECT_GT(differing, 2000) << "the screenshot is almost all the clear colour";
        EXPECT_GE(colours.size(), 8u) << "sprites, text and the rectangle should bring many colours";
        EXPECT_EQ(pixel(560, 330), 0xFF285AC8u) << "the filled rectangle";
        long yellow = 0;  // the font lines are yellow, unblended (crisp glyphs)
        for (int y = 140; y < shot->h; ++y)
            for (int x = 300; x < shot->w; ++x) yellow += pixel(x, y) == 0xFFFFFF00u;
        EXPECT_GT(yellow, 200);
        SDL_FreeSurface(shot);
        // Copied before the view test runs one more frame: that frame would add a line, and the
        // replay runs just kFrames.
        live = game.ext<InputTrace>().lines;

        // View 0 shows a 160x120 room region in a 320x240 port: twice the size, clipped to the port.
        gd::View& v = game.view(0);
        v.enabled = true;
        v.x = 400;
        v.y = 250;
        v.w = 160;
        v.h = 120;
        v.portX = 0;
        v.portY = 0;
        v.portW = 320;
        v.portH = 240;
        ASSERT_TRUE(game.runFrame());
        ASSERT_TRUE(sdl->saveScreenshot(shotPath));
        raw = SDL_LoadBMP(shotPath.c_str());
        ASSERT_NE(raw, nullptr);
        shot = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(raw);
        ASSERT_NE(shot, nullptr);
        EXPECT_EQ(pixel(200, 100), 0xFF285AC8u) << "the rectangle's corner, (500,300) in the room";
        // Column 319 is the last one of the port, and row 221 shows room row 360, the rectangle's
        // last. Column 199 in the next check shows room column 499, just left of it.
        EXPECT_EQ(pixel(319, 221), 0xFF285AC8u);
        EXPECT_NE(pixel(199, 150), 0xFF285AC8u);
        // The window's canvas is the views' ports, so the port clips the view.
        EXPECT_EQ(shot->w, v.portW);
        EXPECT_EQ(shot->h, v.portH);
        SDL_FreeSurface(shot);
    }

    // The recording, replayed by the headless runner, gives the game the same input frame by frame.
    gd::HeadlessBackend hb;
    ASSERT_NO_THROW(hb.loadScript(recordPath));
    // The same configuration gives the replay the same seed, so the recorded input is its one
    // source of events.
    gd::Game replay(cfg, &hb);
    setUpScene(replay);
    replay.start();
    for (int f = 0; f < kFrames; ++f) ASSERT_TRUE(replay.runFrame());
    EXPECT_EQ(replay.ext<InputTrace>().lines, live);
    std::filesystem::remove_all(dir);
}

namespace {

TEST(SdlWindow, ATapOrClickWithinOneFrameIsHeldForThatFrame) {
    [[maybe_unused]] SystemLibrariesMayLeak lsan;
    gd::test::XDisplay display;
    if (!display.ok()) GTEST_SKIP() << "no X server for the window test: " << display.why();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::filesystem::path dir = freshDir();
    gd::GameConfig cfg;
    cfg.configDir = dir.string();
    cfg.fixedSeed = true;
    {
        std::unique_ptr<gd::SdlBackend> sdl;
        try {
            gd::SdlOptions o;
            o.scale = 1;
            sdl = std::make_unique<gd::SdlBackend>(o);
        } catch (const std::exception& e) {
            std::filesystem::remove_all(dir);
            GTEST_SKIP() << "the window cannot open here: " << e.what();
        }
        gd::Game game(cfg, sdl.get());
        setUpScene(game);
        game.start();
        // A first frame gets the scene running before the tap.
        game.runFrame();
        const int a = gd::keyFromName("A");
        // Down and up before the same frame, as a fast tap or a quick click gives them.
        pushKey(SDLK_a, true);
        pushKey(SDLK_a, false);
        pushMouse(121, 91, SDL_BUTTON_LEFT, true);
        pushMouse(121, 91, SDL_BUTTON_LEFT, false);
        // Both events of each pair are waiting when this frame begins. If they were simply applied
        // in order, the key and the button would already be up when the game looked at them.
        ASSERT_TRUE(game.runFrame());
        EXPECT_TRUE(game.input().check(a));  // held in the frame that saw the press
        EXPECT_TRUE(game.input().mouseCheck(0));
        // No new event is pushed for this frame: the release held back from the last one takes
        // effect here.
        ASSERT_TRUE(game.runFrame());
        EXPECT_FALSE(game.input().check(a));  // then released
        EXPECT_FALSE(game.input().mouseCheck(0));
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
