#pragma once
// The one object that owns a running game: kinds, instances, rooms, views,
// drawing, sound, input, settings, random numbers, scripts and global values.
// Nothing lives outside it, so two games run side by side in one process.
// Each mechanism is a member of its own behind the short forwarders below: the instances
// with their queries, suspension and collisions (instanceStore()), rooms and room changes
// (rooms()), the frame loop and its phases (frameLoop()), sounds (sounds()) and scripts
// with globals (scripts()). Drawing calls and the system calls are in game_draw.cpp and
// game_system.cpp.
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
#include "frame_loop.h"
#include "ini.h"
#include "input.h"
#include "instance.h"
#include "instance_store.h"
#include "kind.h"
#include "room.h"
#include "rooms.h"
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
    // A kind made by `factory` from a data row it keeps (Kind::rowAs): many rows of one table
    // may share a class this way (kindOf<T>() stays the first kind registered with T).
    template <class T, class R>
    KindBuilder<T> addKindFrom(const std::string& name, const std::string& parent, int number,
                               std::shared_ptr<const R> row,
                               std::function<std::unique_ptr<Instance>()> factory = nullptr);
    const Kind* kind(std::string_view name) const {
        const KindMemo& m = kindMemo_[memoSlot(name)];
        if (m.at == name.data() && m.kind && m.size == name.size() && kindsLinked_ && sameText(m.kind->name.data(), name))
            return m.kind;
        return lookUpKind(name);
    }
    const Kind* kindByNumber(int number) const;
    template <class T> const Kind* kindOf() const;
    // A field written by name that the instance's kind does not declare (a misspelt or
    // another kind's name) is kept as a free value; with the check on (debug builds and
    // the tests) it is also reported on standard error, once per kind and name.
    void setFieldCheck(bool on) { fieldCheck_ = on; }
    bool fieldCheck() const { return fieldCheck_; }
    void undeclaredField(const Kind& k, std::string_view name);
    const std::vector<std::string>& undeclaredFields() const { return undeclared_; }  // "kind.name"

    const std::vector<std::unique_ptr<Kind>>& kinds() const { return kinds_; }

    // ---- instances ----------------------------------------------------------
    // Forwarders to instanceStore(), which owns them.
    // Creates and runs onCreate at once. May return an instance already destroyed by its create.
    Instance* create(std::string_view kind, double x = 0, double y = 0) { return store_.create(kind, x, y); }
    Instance* createByNumber(int number, double x = 0, double y = 0) { return store_.createByNumber(number, x, y); }
    template <class T> T* create(double x = 0, double y = 0);
    Instance* find(int id) const { return store_.find(id); }        // alive and active, else nullptr
    Instance* findAny(int id) const { return store_.findAny(id); }  // alive, suspended or not
    template <class T> T* findAs(int id) const { return dynamic_cast<T*>(find(id)); }

    // Queries by kind include derived kinds and skip gone and suspended instances.
    bool exists(std::string_view kind) const { return first(kind) != nullptr; }
    int count(std::string_view kind) const { return store_.count(kind); }
    Instance* first(std::string_view kind) const { return store_.first(kind); }
    std::vector<Instance*> all(std::string_view kind) const { return store_.all(kind); }  // creation order
    template <class T> T* first() const;
    template <class T> int count() const;
    template <class T> std::vector<T*> all() const;
    template <class T, class F> void each(F&& fn) const { for (T* i : all<T>()) if (i->alive()) fn(*i); }
    void destroyAll(std::string_view kind) { store_.destroyAll(kind); }
    int activeCount() const { return store_.activeCount(); }
    int instanceCount() const { return store_.instanceCount(); }  // alive, suspended included
    const std::vector<std::unique_ptr<Instance>>& instances() const { return store_.list(); }

    // Fields by name, as a placed instance's settings are applied ("text[1]" reaches an array).
    void applySettings(Instance& inst, const std::vector<std::pair<std::string, Value>>& settings) {
        store_.applySettings(inst, settings);
    }

    // Custom events, synchronously; nothing happens on a gone or suspended instance.
    void perform(Instance* inst, int userEvent) { store_.perform(inst, userEvent); }
    void performAll(std::string_view kind, int userEvent) { store_.performAll(kind, userEvent); }

    // ---- suspension ---------------------------------------------------------
    void deactivateRegion(double l, double t, double w, double h, bool inside, const Instance* spare = nullptr) {
        store_.deactivateRegion(l, t, w, h, inside, spare);
    }
    void activateRegion(double l, double t, double w, double h, bool inside) {
        store_.activateRegion(l, t, w, h, inside);
    }
    void deactivateKind(std::string_view kind) { store_.deactivateKind(kind); }
    void activateKind(std::string_view kind) { store_.activateKind(kind); }
    void deactivateInstance(Instance* i) { store_.deactivateInstance(i); }
    void activateInstance(int id) { store_.activateInstance(id); }
    void deactivateAllExcept(const std::vector<std::string>& keep, const Instance* spare = nullptr) {
        store_.deactivateAllExcept(keep, spare);
    }
    void activateAll() { store_.activateAll(); }
    std::vector<Instance*> suspended(const Kind& kind) const { return store_.suspended(kind); }  // alive, creation order

    // ---- collisions ---------------------------------------------------------
    Instance* collisionPoint(double x, double y, std::string_view kind, const Instance* notMe = nullptr) const {
        return store_.collisionPoint(x, y, kind, notMe);
    }
    Instance* collisionRect(double l, double t, double r, double b, std::string_view kind,
                            const Instance* notMe = nullptr) const {
        return store_.collisionRect(l, t, r, b, kind, notMe);
    }
    Instance* meetingAt(const Instance& self, double x, double y, std::string_view kind) const {
        return store_.meetingAt(self, x, y, kind);
    }
    InstanceStore& instanceStore() { return store_; }
    const InstanceStore& instanceStore() const { return store_; }

    // ---- rooms --------------------------------------------------------------
    // Forwarders to rooms(), which owns them.
    RoomDef& defineRoom(int number) { return rooms_.define(number); }  // name from the RoomNumberTable
    RoomDef& defineRoom(const std::string& name) { return rooms_.define(name); }
    bool roomExists(int number) const { return rooms_.exists(number); }    // in the RoomNumberTable
    bool roomDefined(int number) const { return rooms_.defined(number); }  // some subsystem built it
    int roomNumber(std::string_view name) const { return rooms_.number(name); }  // -1 when unknown
    std::string roomName(int number) const { return rooms_.name(number); }       // "" when unknown
    const RoomDef& room() const { return rooms_.current(); }
    int roomIndex() const { return rooms_.current().number; }
    int roomWidth() const { return rooms_.current().width; }
    int roomHeight() const { return rooms_.current().height; }
    void gotoRoom(int number) { rooms_.go(number); }  // at the next safe point; unknown rooms ignored
    bool roomChangePending() const { return rooms_.changePending(); }
    void setFirstRoom(int number) { rooms_.setFirst(number); }
    View& view(int n) { return rooms_.view(n); }
    int currentView() const { return draw_.view; }  // which view is being drawn, -1 overlay
    std::vector<BackgroundLayer>& backgrounds() { return rooms_.backgrounds(); }
    Rooms& rooms() { return rooms_; }
    const Rooms& rooms() const { return rooms_; }

    // ---- the frame ----------------------------------------------------------
    // Forwarders to frameLoop(), which owns it.
    void start() { loop_.start(); }             // enters the first room
    void step() { loop_.step(); }               // one frame: input already fed
    bool runFrame() { return loop_.runFrame(); }  // poll, step, present, wait; false when done
    long long frame() const { return loop_.frame(); }
    static constexpr int kFps = FrameLoop::kFps;
    // Frames per second as measured over the last second of steps (0 before two frames).
    double realFrameRate() const { return loop_.realFrameRate(); }
    void restart() { loop_.restart(); }  // game restart: everything goes, first room again
    void end() { loop_.end(); }          // game end at the next safe point
    bool ended() const { return loop_.ended(); }
    FrameLoop& frameLoop() { return loop_; }
    const FrameLoop& frameLoop() const { return loop_; }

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
    // The part of a frame from (left, top), w x h image pixels, its top-left corner at (x, y).
    void drawSpritePart(int sprite, double frame, int left, int top, int w, int h, double x, double y, double xs = 1,
                        double ys = 1, Colour c = kWhite, double alpha = 1);
    void drawSpriteStretched(int sprite, double frame, double x, double y, double w, double h,
                             Colour c = kWhite, double alpha = 1);
    void drawRect(double x1, double y1, double x2, double y2, bool outline);
    void drawRoundRect(double x1, double y1, double x2, double y2, bool outline);
    void drawLine(double x1, double y1, double x2, double y2);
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
    friend class FrameLoop;  // the draw passes and the first link of the kinds
    void registerKind(std::unique_ptr<Kind> k, int number);
    void linkKinds() const;
    const Kind* lookUpKind(std::string_view name) const;  // and remembers the answer
    static size_t memoSlot(std::string_view name) {
        return (reinterpret_cast<std::uintptr_t>(name.data()) >> 3 ^ name.size()) & 15;
    }
    // Kind names are short: a plain loop beats a call to memcmp.
    static bool sameText(const char* a, std::string_view b) {
        for (size_t n = 0; n < b.size(); ++n)
            if (a[n] != b[n]) return false;
        return true;
    }
    void pushDraw(DrawCmd c);
    DrawCmd* newDraw();  // a command at the end of the frame's list; nullptr outside the draw passes
    void drawTiles(const TileRect& t);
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
        size_t size = 0;
        const Kind* kind = nullptr;
    };
    mutable std::array<KindMemo, 16> kindMemo_{};
    std::unordered_map<int, Kind*> kindByNumber_;
    std::unordered_map<std::type_index, Kind*> kindByType_;
    mutable bool kindsLinked_ = false;
    int nextKindNumber_ = 2000;

    InstanceStore store_{*this};
    Rooms rooms_{*this};
    FrameLoop loop_{*this};

    DrawState draw_;
    bool fullscreen_ = false;
    std::string clipboard_;

    Sounds sound_{*this};

    std::mt19937_64 rng_;
    Scripts scripts_{*this};
    std::vector<std::string> debugLog_;
#ifdef NDEBUG
    bool fieldCheck_ = false;
#else
    bool fieldCheck_ = true;
#endif
    std::vector<std::string> undeclared_;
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
template <class T, class R>
KindBuilder<T> Game::addKindFrom(const std::string& name, const std::string& parent, int number,
                                 std::shared_ptr<const R> row, std::function<std::unique_ptr<Instance>()> factory) {
    auto k = std::make_unique<Kind>();
    k->name = name;
    k->parentName = parent;
    k->factory = factory ? std::move(factory) : [] { return std::unique_ptr<Instance>(new T()); };
    k->row = std::move(row);
    k->rowType = typeid(R);
    Kind& ref = *k;
    k->type = typeid(T);
    registerKind(std::move(k), number);
    return KindBuilder<T>(ref);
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
