#pragma once
// The one object that owns a running game: kinds, instances, rooms, views,
// drawing, sound, input, settings, random numbers, scripts and global values.
// Nothing lives outside it, so two games run side by side in one process.
// Each mechanism lives in a file of its own (game_instances.cpp, game_rooms.cpp,
// game_frame.cpp, game_draw.cpp, game_system.cpp); sounds and scripts with globals are
// members of their own (sounds(), scripts()) behind the short forwarders below.
#include <any>
#include <chrono>
#include <deque>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "assets.h"
#include "audio.h"
#include "backend.h"
#include "collision.h"
#include "draw.h"
#include "fonts.h"
#include "ini.h"
#include "input.h"
#include "instance.h"
#include "kind.h"
#include "room.h"
#include "scripts.h"
#include "sound.h"
#include "value.h"

namespace gd {

struct GameConfig {
    std::string dataDir;     // asset tables; empty: defaultDataDir()
    std::string configDir;   // where settings.ini lives; empty: a temporary-free default
    std::string userDataDir; // the embedded server's database
    std::string serverUrl;   // empty: the embedded server
    bool android = false;    // run the Android paths
    std::string os;          // the operating system's name; empty: the one this was built for
    uint64_t seed = 0;       // 0: seeded from the clock
    bool fixedSeed = false;
    int screenW = 640, screenH = 480;
};


// The drawing state the game's scripts set (colour, alpha, font, alignment) and the frame's
// draw list, owned by the game and reached through its drawing calls.
struct DrawState {
    std::vector<DrawCmd> list;
    int view = -1;  // the view being drawn, -1 the overlay
    Colour colour = kWhite;
    double alpha = 1;
    int font = -1;
    HAlign halign = HAlign::Left;
    VAlign valign = VAlign::Top;
    int overlayW = 640, overlayH = 480;
    bool inPass = false;  // drawing outside the draw passes shows nothing
};

class Game {
public:
    explicit Game(GameConfig cfg, Backend* backend = nullptr);
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    const GameConfig& config() const { return cfg_; }
    Backend* backend() const { return backend_; }
    const Assets& assets() const { return assets_; }

    // ---- kinds --------------------------------------------------------------
    // number < 0: the number from data/objects.json, else the next free one from 2000.
    template <class T>
    KindBuilder<T> addKind(const std::string& name, const std::string& parent = "", int number = -1);
    // addKind, then T::describe(builder): a kind declares its fields and settings beside its
    // own class as `static void describe(gd::KindBuilder<T>& b)`.
    template <class T>
    KindBuilder<T> addDescribed(const std::string& name, const std::string& parent = "", int number = -1);
    const Kind* kind(std::string_view name) const;
    const Kind* kindByNumber(int number) const;
    template <class T> const Kind* kindOf() const;
    const std::vector<std::unique_ptr<Kind>>& kinds() const { return kinds_; }

    // ---- instances ----------------------------------------------------------
    // Creates and runs onCreate at once. May return an instance already destroyed by its create.
    Instance* create(std::string_view kind, double x = 0, double y = 0);
    Instance* createByNumber(int number, double x = 0, double y = 0);
    template <class T> T* create(double x = 0, double y = 0);
    Instance* find(int id) const;  // alive and active, else nullptr
    Instance* findAny(int id) const;  // alive, suspended or not
    template <class T> T* findAs(int id) const { return dynamic_cast<T*>(find(id)); }

    // Queries by kind include derived kinds and skip gone and suspended instances.
    bool exists(std::string_view kind) const { return first(kind) != nullptr; }
    int count(std::string_view kind) const;
    Instance* first(std::string_view kind) const;
    std::vector<Instance*> all(std::string_view kind) const;  // creation order
    template <class T> T* first() const;
    template <class T> int count() const;
    template <class T> std::vector<T*> all() const;
    template <class T, class F> void each(F&& fn) const { for (T* i : all<T>()) if (i->alive()) fn(*i); }
    void destroyAll(std::string_view kind);
    int activeCount() const;
    int instanceCount() const;  // alive, suspended included
    const std::vector<std::unique_ptr<Instance>>& instances() const { return instances_; }

    // Fields by name, as a placed instance's settings are applied ("text[1]" reaches an array).
    void applySettings(Instance& inst, const std::vector<std::pair<std::string, Value>>& settings);

    // Custom events, synchronously; nothing happens on a gone or suspended instance.
    void perform(Instance* inst, int userEvent);
    void performAll(std::string_view kind, int userEvent);

    // ---- suspension ---------------------------------------------------------
    void deactivateRegion(double l, double t, double w, double h, bool inside, const Instance* spare = nullptr);
    void activateRegion(double l, double t, double w, double h, bool inside);
    void deactivateKind(std::string_view kind);
    void activateKind(std::string_view kind);
    void deactivateInstance(Instance* i);
    void activateInstance(int id);
    void deactivateAllExcept(const std::vector<std::string>& keep, const Instance* spare = nullptr);
    void activateAll();

    // ---- collisions ---------------------------------------------------------
    Instance* collisionPoint(double x, double y, std::string_view kind, const Instance* notMe = nullptr) const;
    Instance* collisionRect(double l, double t, double r, double b, std::string_view kind,
                            const Instance* notMe = nullptr) const;
    Instance* meetingAt(const Instance& self, double x, double y, std::string_view kind) const;

    // ---- rooms --------------------------------------------------------------
    RoomDef& defineRoom(int number);                 // name from the RoomNumberTable
    RoomDef& defineRoom(const std::string& name);
    bool roomExists(int number) const;               // in the RoomNumberTable
    bool roomDefined(int number) const { return roomDefs_.count(number) != 0; }  // some subsystem built it
    int roomNumber(std::string_view name) const;     // -1 when unknown
    std::string roomName(int number) const;          // "" when unknown
    const RoomDef& room() const { return current_; }
    int roomIndex() const { return current_.number; }
    int roomWidth() const { return current_.width; }
    int roomHeight() const { return current_.height; }
    void gotoRoom(int number);                       // at the next safe point; unknown rooms ignored
    bool roomChangePending() const { return pendingRoom_ >= 0; }
    void restart();                                  // game restart: everything goes, first room again
    void end();                                      // game end at the next safe point
    bool ended() const { return ended_; }
    void setFirstRoom(int number) { firstRoom_ = number; }

    View& view(int n) { return views_[n & 1]; }
    int currentView() const { return draw_.view; }  // which view is being drawn, -1 overlay
    std::vector<BackgroundLayer>& backgrounds() { return backgrounds_; }

    // ---- the frame ----------------------------------------------------------
    void start();             // enters the first room
    void step();              // one frame: input already fed
    bool runFrame();          // poll, step, present, wait; false when done
    long long frame() const { return frame_; }
    static constexpr int kFps = 30;
    // Frames per second as measured over the last second of steps (0 before two frames).
    double realFrameRate() const { return realFps_; }

    // ---- drawing (state as in the game's scripts) ----------------------------
    void setColour(Colour c) { draw_.colour = c; }
    Colour colour() const { return draw_.colour; }
    void setAlpha(double a) { draw_.alpha = a; }
    double alpha() const { return draw_.alpha; }
    void setFont(int font) { draw_.font = font; }
    void setFont(std::string_view name);
    int font() const { return draw_.font; }
    void setHAlign(HAlign h) { draw_.halign = h; }
    void setVAlign(VAlign v) { draw_.valign = v; }
    HAlign hAlign() const { return draw_.halign; }
    VAlign vAlign() const { return draw_.valign; }

    void drawSprite(int sprite, double frame, double x, double y);
    void drawSpriteExt(int sprite, double frame, double x, double y, double xs, double ys, double angle,
                       Colour c, double alpha);
    void drawSpritePart(int sprite, double frame, int left, int top, int w, int h, double x, double y,
                        double xs = 1, double ys = 1, Colour c = kWhite, double alpha = 1);
    void drawSpriteStretched(int sprite, double frame, double x, double y, double w, double h,
                             Colour c = kWhite, double alpha = 1);
    void drawRect(double x1, double y1, double x2, double y2, bool outline);
    void drawRoundRect(double x1, double y1, double x2, double y2, bool outline);
    void drawLine(double x1, double y1, double x2, double y2);
    void drawCircle(double x, double y, double r, bool outline);
    // '#' and '\n' break lines.
    void drawText(double x, double y, std::string_view text);
    void drawTextExt(double x, double y, std::string_view text, double xs, double ys, double angle);
    void drawTextColour(double x, double y, std::string_view text, Colour c, double alpha);
    double textWidth(std::string_view text) const;   // with the current font
    double textHeight(std::string_view text) const;
    double textWidth(std::string_view text, int font) const;
    double textHeight(std::string_view text, int font) const;
    const Fonts& fonts() const { return fonts_; }
    const std::vector<DrawCmd>& drawList() const { return draw_.list; }
    void setOverlaySize(int w, int h) { draw_.overlayW = w; draw_.overlayH = h; }
    int overlayWidth() const { return draw_.overlayW; }
    int overlayHeight() const { return draw_.overlayH; }
    int spriteNumber(std::string_view name) const { return assets_.sprites.number(name); }
    const SpriteInfo* sprite(int number) const { return assets_.sprites.byNumber(number); }

    // ---- sound --------------------------------------------------------------
    // Forwarders to sounds(), which owns them.
    int playSound(int sound, int priority = 0, bool loop = false) { return sound_.play(sound, priority, loop); }
    int playSound(std::string_view name, int priority = 0, bool loop = false) { return sound_.play(name, priority, loop); }
    int soundNumber(std::string_view name) const { return assets_.sounds.number(name); }
    bool soundIsPlaying(int soundOrHandle) const { return sound_.isPlaying(soundOrHandle); }
    void stopSound(int soundOrHandle) { sound_.stop(soundOrHandle); }
    void stopAllSounds() { sound_.stopAll(); }
    void stopGroup(int group) { sound_.stopGroup(group); }
    void setPitch(int soundOrHandle, double pitch) { sound_.setPitch(soundOrHandle, pitch); }
    void setGain(int soundOrHandle, double gain) { sound_.setGain(soundOrHandle, gain); }
    void pauseSound(int soundOrHandle) { sound_.pause(soundOrHandle); }
    void resumeSound(int soundOrHandle) { sound_.resume(soundOrHandle); }
    void setGroupGain(int group, double gain) { sound_.setGroupGain(group, gain); }
    double groupGain(int group) const { return sound_.groupGain(group); }
    bool groupLoaded(int /*group*/) const { return true; }
    const std::vector<PlayingSound>& playing() const { return sound_.playing(); }
    std::vector<SoundEvent>& soundLog() { return sound_.log(); }
    Sounds& sounds() { return sound_; }

    // ---- input, system ------------------------------------------------------
    Input& input() { return input_; }
    const Input& input() const { return input_; }
    double mouseRoomX() const;
    double mouseRoomY() const;
    bool isAndroid() const { return cfg_.android; }
    // "android", "windows", "macos" or "linux": --android, then the configured name, then the build's.
    std::string osName() const;
    void setOsName(std::string os) { cfg_.os = std::move(os); }  // tests of another system's paths
    void setFullscreen(bool on);
    bool fullscreen() const;
    void setClipboard(const std::string& s);
    std::string clipboard() const;
    void openUrl(const std::string& url);
    void debug(const std::string& message);
    const std::vector<std::string>& debugLog() const { return debugLog_; }

    // ---- settings.ini and other local files -----------------------------------
    Ini& settings() { return settings_; }

    // ---- random numbers (one seeded generator per game) -----------------------
    double random(double a, double b);  // real in [a, b)
    int irandom(int a, int b);          // whole number in a..b
    template <class T> const T& choose(const std::vector<T>& v) { return v[irandom(0, (int)v.size() - 1)]; }
    void randomize(uint64_t seed);

    // ---- scripts by number, global values, paths -------------------------------
    // Forwarders to scripts(), which owns them.
    void addScript(const std::string& name, Script fn, int number = -1) { scripts_.add(name, std::move(fn), number); }
    bool hasScript(int number) const { return scripts_.has(number); }
    int scriptNumber(std::string_view name) const { return scripts_.number(name); }
    Value callScript(int number, const std::vector<Value>& args = {}, Instance* self = nullptr) {
        return scripts_.call(number, args, self);
    }
    Value callScript(std::string_view name, const std::vector<Value>& args = {}, Instance* self = nullptr) {
        return scripts_.call(name, args, self);
    }
    Value& global(std::string_view name) { return scripts_.global(name); }
    Value globalOr(std::string_view name, const Value& dflt) const { return scripts_.globalOr(name, dflt); }
    bool hasGlobal(std::string_view name) const { return scripts_.hasGlobal(name); }
    const std::map<std::string, Value, std::less<>>& globals() const { return scripts_.globals(); }
    void addPath(const std::string& name, PathDef p) { scripts_.addPath(name, std::move(p)); }
    const PathDef* path(const std::string& name) const { return scripts_.path(name); }
    Scripts& scripts() { return scripts_; }

    // ---- subsystem state the game's layers attach (service client, presence...) ----
    template <class T> T& ext();  // created on first use
    template <class T> void setExt(std::unique_ptr<T> v);
    template <class T> T* extIf() const;

private:
    friend class Instance;
    void registerKind(std::unique_ptr<Kind> k, int number);
    // The first alive, active instance of a kind or its derived kinds (not notMe, with a mask)
    // that passes test, searching only still instances whose grid cells meet area.
    template <class F> Instance* queryKind(std::string_view kind, const Rect& area, const Instance* notMe, F&& test) const;
    void markGridsUnchecked();
    void linkKinds() const;
    Instance* spawn(const Kind& k, double x, double y, int id, bool runCreate, bool still = false);
    void collectGarbage();
    void enterRoom(int number);
    void finishGame();  // game-end handlers, once
    void runPhase(void (Instance::*fn)());
    std::vector<Instance*> phaseOrder(bool includeNew) const;
    void runTimers();
    void runMotion();
    void runContacts();
    void runAnimation();
    void updateViews();
    void drawViews();
    void drawOverlay();
    void deliverSystemEvents();
    void deliverMouse();
    void deliverKeyPresses();
    void measureFrameRate();
    void pushDraw(DrawCmd c);
    void drawTiles(const TileRect& t);
    void createWalls();
    void drawSpriteInfo(const SpriteInfo* s, double frame, double x, double y, double xs, double ys, double angle,
                        Colour c, double alpha);

    GameConfig cfg_;
    Backend* backend_;
    Assets assets_;
    Fonts fonts_;
    Ini settings_;
    Input input_;

    std::vector<std::unique_ptr<Kind>> kinds_;
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, Kind*, NameHash, std::equal_to<>> kindByName_;
    // Queries name their kind by a literal, so the same text comes again and again:
    // a few recent answers keyed by where the name lies spare the hash (checked by content).
    struct KindMemo {
        const char* at = nullptr;
        const Kind* kind = nullptr;
    };
    mutable std::array<KindMemo, 16> kindMemo_{};
    std::unordered_map<int, Kind*> kindByNumber_;
    std::unordered_map<std::type_index, Kind*> kindByType_;
    mutable bool kindsLinked_ = false;
    int nextKindNumber_ = 2000;

    std::vector<std::unique_ptr<Instance>> instances_;
    std::unordered_map<int, Instance*> byId_;
    struct KindInstances {
        std::vector<Instance*> all;     // creation order
        std::vector<Instance*> moving;  // those not in the grid
        StillGrid grid;
    };
    mutable std::vector<KindInstances> byKind_;  // by Kind::slot
    std::vector<int> gridSlots_;                 // kinds with still instances
    int nextId_ = 10000000;
    long long nextSeq_ = 0;
    bool garbage_ = false;
    // phaseOrder(false) of this frame, until an instance is created, freed, suspended or woken.
    long long orderVersion_ = 0;
    mutable long long orderStamp_ = -1, orderFrame_ = -1;
    mutable std::vector<Instance*> orderCache_;

    std::map<int, RoomDef> roomDefs_;
    RoomDef current_;
    View views_[2];
    std::vector<BackgroundLayer> backgrounds_;
    std::vector<TileRect> tiles_;  // the room's, deepest first
    int pendingRoom_ = -1;
    int firstRoom_ = 0;
    bool restartPending_ = false;
    bool endPending_ = false;
    bool ended_ = false;
    bool started_ = false;
    long long frame_ = 0;
    std::deque<std::chrono::steady_clock::time_point> frameTimes_;
    double realFps_ = 0;

    DrawState draw_;
    bool fullscreen_ = false;
    std::string clipboard_;

    Sounds sound_{*this};

    std::mt19937_64 rng_;
    Scripts scripts_{*this};
    std::vector<std::string> debugLog_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> ext_;
};

// ---- templates -------------------------------------------------------------
template <class T>
KindBuilder<T> Game::addKind(const std::string& name, const std::string& parent, int number) {
    auto k = std::make_unique<Kind>();
    k->name = name;
    k->parentName = parent;
    k->factory = [] { return std::unique_ptr<Instance>(new T()); };
    k->type = typeid(T);
    Kind& ref = *k;
    registerKind(std::move(k), number);
    return KindBuilder<T>(ref);
}
template <class T>
KindBuilder<T> Game::addDescribed(const std::string& name, const std::string& parent, int number) {
    KindBuilder<T> b = addKind<T>(name, parent, number);
    T::describe(b);
    return b;
}
template <class T> const Kind* Game::kindOf() const {
    auto it = kindByType_.find(typeid(T));
    return it == kindByType_.end() ? nullptr : it->second;
}
template <class T> T* Game::create(double x, double y) {
    const Kind* k = kindOf<T>();
    return k ? dynamic_cast<T*>(create(k->name, x, y)) : nullptr;
}
template <class T> T* Game::first() const {
    const Kind* k = kindOf<T>();
    return k ? dynamic_cast<T*>(first(k->name)) : nullptr;
}
template <class T> int Game::count() const {
    const Kind* k = kindOf<T>();
    return k ? count(k->name) : 0;
}
template <class T> std::vector<T*> Game::all() const {
    std::vector<T*> out;
    const Kind* k = kindOf<T>();
    if (!k) return out;
    for (Instance* i : all(k->name))
        if (T* t = dynamic_cast<T*>(i)) out.push_back(t);
    return out;
}
template <class F>
Instance* Game::queryKind(std::string_view kindName, const Rect& area, const Instance* notMe, F&& test) const {
    const Kind* k = kind(kindName);
    if (!k) return nullptr;
    for (const Kind* d : k->descendants) {
        KindInstances& ix = byKind_[d->slot];
        Instance* best = nullptr;
        for (Instance* i : ix.moving)
            if (i->alive_ && i->active_ && i != notMe && i->hasMask() && test(*i)) {
                best = i;
                break;
            }
        if (!ix.grid.empty())
            ix.grid.visit(area, [&](Instance* i) {
                if (best && i->seq_ >= best->seq_) return;
                if (i->alive_ && i->active_ && i != notMe && i->hasMask() && test(*i)) best = i;
            });
        if (best) return best;
    }
    return nullptr;
}
template <class T> T& Game::ext() {
    auto& slot = ext_[typeid(T)];
    if (!slot) slot = std::make_shared<T>();
    return *static_cast<T*>(slot.get());
}
template <class T> void Game::setExt(std::unique_ptr<T> v) { ext_[typeid(T)] = std::shared_ptr<T>(std::move(v)); }
template <class T> T* Game::extIf() const {
    auto it = ext_.find(typeid(T));
    return it == ext_.end() ? nullptr : static_cast<T*>(it->second.get());
}

}  // namespace gd
