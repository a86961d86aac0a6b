#pragma once
// The base of every object kind's instances. The handler lifecycle, once for every kind:
//   onCreate          at once, inside Game::create or room entry (the creator, or the placed
//                     settings and per-instance code, set fields right after it returns)
//   each frame, for active instances created before this frame, in update order
//   (creation order, kinds with a lower priority first):
//     onSystemEvent, onMousePressed   devices that changed (the mouse on the instance's mask)
//     onBeginStep     early update
//     onAlarm(n)      a countdown timer reached 0 (it may be re-armed inside); all of an
//                     instance's timers count down first, then the due ones fire 0..11
//     onKeyPress(key) for each key that went down this frame, lowest key code first
//     onStep          update
//     (motion and paths: onPathEnd; contacts: onCollision every overlapping frame)
//     onEndStep       late update (then animation: onAnimationEnd)
//     onDrawBegin/onDraw/onDrawEnd   once per enabled view, by depth (larger depth first)
//     onDrawGui/onDrawGuiEnd         screen overlay, in overlay coordinates
//   onRoomEnd         a room change, for everyone; then the non-persistent ones go without
//                     onDestroy
//   onRoomStart       after the new room's walls, placed instances and set-up code
//   onGameEnd         once, when the game ends or the window closes
//   onUser(n)         custom event 0..15, synchronously, when someone performs it
//   onDestroy         at once, inside destroy(); the instance is freed at the next safe
//                     point (the end of the phase)
// Instances created during a phase first run in the next frame. A gone or suspended
// instance runs nothing and is invisible to every query.
#include <array>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "collision.h"
#include "types.h"
#include "value.h"

namespace gd {

class Game;
class Kind;
struct SpriteInfo;

constexpr int kAlarms = 12;
constexpr int kNoMask = -2;  // mask_index: no collision at all
constexpr int kNoSprite = -1;

struct SystemEvent {
    std::string type;  // "gamepad discovered", "gamepad lost"
    int pad = -1;
};

class Instance {
public:
    virtual ~Instance() = default;

    // Handlers; the defaults do nothing except onDraw, which draws the sprite.
    virtual void onCreate() {}
    virtual void onDestroy() {}
    virtual void onBeginStep() {}
    virtual void onAlarm(int /*n*/) {}
    virtual void onStep() {}
    virtual void onEndStep() {}
    virtual void onDrawBegin() {}
    virtual void onDraw() { drawSelf(); }
    virtual void onDrawEnd() {}
    virtual void onDrawGui() {}
    virtual void onDrawGuiEnd() {}
    virtual void onRoomStart() {}
    virtual void onRoomEnd() {}
    virtual void onGameEnd() {}
    virtual void onUser(int /*n*/) {}          // custom events 0..15
    virtual void onMousePressed(int /*button*/) {}
    // A key went down this frame (engine key code); runs after the timers, before update.
    // Game code may call it directly to perform another instance's key-press.
    virtual void onKeyPress(int /*key*/) {}
    virtual void onSystemEvent(const SystemEvent&) {}
    virtual void onAnimationEnd() {}
    virtual void onPathEnd() {}
    virtual void onCollision(Instance& /*other*/) {}  // every overlapping frame, kinds from Kind::contacts

    Game& game() const { return *game_; }
    int id() const { return id_; }
    const Kind& kind() const { return *kind_; }
    bool isA(std::string_view kindName) const;
    bool alive() const { return alive_; }
    bool active() const { return alive_ && active_; }

    void destroy();                 // instance_destroy
    void perform(int userEvent);    // this instance's custom event, synchronously
    void drawSelf();

    // Fields by name: built-in ones, the kind's declared fields, then free-form vars.
    Value get(std::string_view name, int index = -1) const;
    void set(std::string_view name, const Value& v, int index = -1);
    // Free-form values set by name that no field declares.
    std::unordered_map<std::string, Value> vars;

    // Collision box in room coordinates at the current position (or at (px, py)). The box
    // and the mask's presence are cached and worked out again when the sprite, mask, scale,
    // angle or shape changes. A box turned by image_angle (about the origin) becomes a
    // polygon whose bounds are the box; at a right angle it stays a box.
    bool hasMask() const {
        if (mask_index == kNoMask) return false;
        const MaskCache& m = maskCache_;  // neither scale nor angle decides whether there is one
        if (m.sprite != sprite_index || m.mask != mask_index || m.shape != maskShape_.get()) computeMask();
        return m.has;
    }
    // A box at (px, py) that holds the mask at any angle: the exact box when it is known for
    // the current angle (true), else the square around the circle the turning mask sweeps
    // (false), so a query can skip turning a spinning mask that meets nothing. Needs a mask.
    bool reachBox(double px, double py, Rect& out) const {
        const MaskCache& m = maskCache_;
        if (m.sprite != sprite_index || m.mask != mask_index || m.xs != image_xscale || m.ys != image_yscale ||
            m.shape != maskShape_.get())
            computeMask();
        if (m.angle == image_angle) {
            out = Rect{px + m.box.left, py + m.box.top, px + m.box.right, py + m.box.bottom};
            return true;
        }
        out = Rect{px - m.reach, py - m.reach, px + m.reach, py + m.reach};
        return false;
    }
    Rect bbox() const { return bboxAt(x, y); }
    Rect bboxAt(double px, double py) const {
        if (mask_index == kNoMask) return Rect{px, py, px, py};
        refreshMask();
        const Rect& m = maskCache_.box;
        return Rect{px + m.left, py + m.top, px + m.right, py + m.bottom};
    }
    // A mask of its own (a room's wall rectangle or polygon), in place of the sprite's box;
    // nullptr gives the sprite's box back. mask_index = kNoMask still turns it off.
    void setMaskShape(std::shared_ptr<const MaskShape> shape) { maskShape_ = std::move(shape); }
    const MaskShape* maskShape() const { return maskShape_.get(); }
    // The polygon mask relative to the position, scaled and turned; nullptr for a plain box.
    const std::vector<std::pair<double, double>>* maskPoly() const {
        if (mask_index == kNoMask) return nullptr;
        refreshMask();
        return maskCache_.poly.empty() ? nullptr : &maskCache_.poly;
    }
    // Instances that never move sit in a grid for collision queries (walls).
    bool still() const { return still_; }
    const SpriteInfo* spriteInfo() const;  // sprite_index's row, cached; nullptr when none
    bool placeMeeting(double px, double py, std::string_view kindName) const;
    Instance* instancePlace(double px, double py, std::string_view kindName) const;
    bool outsideRoom() const;

    // Motion: hspeed/vspeed are the truth; speed and direction are derived.
    double speed() const;
    double direction() const;  // degrees, counter-clockwise, y down
    void setSpeed(double s);
    void setDirection(double d);
    void motionSet(double dir, double spd);
    // Paths: registered by name in Game::paths(); endAction 0 stop, 1 restart, 2 reverse.
    void pathStart(const std::string& path, double spd, int endAction, bool relative);
    void pathEnd();

    // Built-in fields.
    double x = 0, y = 0, xprevious = 0, yprevious = 0, xstart = 0, ystart = 0;
    double depth = 0;
    bool visible = true;
    bool persistent = false;
    int sprite_index = kNoSprite;
    double image_index = 0, image_speed = 1;
    double image_xscale = 1, image_yscale = 1, image_angle = 0;
    Colour image_blend = kWhite;
    double image_alpha = 1;
    int mask_index = kNoSprite;  // kNoSprite: the sprite's own box
    double hspeed = 0, vspeed = 0, gravity = 0, gravity_direction = 270, friction = 0;
    std::array<int, kAlarms> alarm{};  // -1 off, else frames left

    // Path state.
    std::string path_index;
    double path_position = 0, path_speed = 0;
    int path_endaction = 0;
    double path_xoff = 0, path_yoff = 0;

protected:
    Instance() { alarm.fill(-1); }

private:
    friend class Game;
    friend class InstanceStore;  // lists, ids, creation order, life and suspension
    friend class FrameLoop;      // update order and the phases
    Game* game_ = nullptr;
    const Kind* kind_ = nullptr;
    int id_ = 0;
    long long seq_ = 0;        // creation order
    long long bornFrame_ = 0;  // first frame its phases run: the next one
    bool alive_ = true;
    bool active_ = true;
    double dirMemo_ = -1;  // direction kept while the speed is 0
    bool still_ = false;

    struct MaskCache {
        int sprite = -3, mask = -3;  // never a real value: the first use fills it
        double xs = 0, ys = 0, angle = 0;
        const MaskShape* shape = nullptr;
        bool has = false;
        Rect box;  // relative to the position, inclusive edges
        std::vector<std::pair<double, double>> poly;  // empty: the box is the mask
        double reach = 0;  // the farthest point of the mask from the origin, at any angle
    };
    void refreshMask() const {
        const MaskCache& m = maskCache_;
        if (m.sprite != sprite_index || m.mask != mask_index || m.xs != image_xscale || m.ys != image_yscale ||
            m.angle != image_angle || m.shape != maskShape_.get())
            computeMask();
    }
    void computeMask() const;
    // hasMask() and bbox() in one: false without a mask.
    bool maskBox(Rect& out) const {
        if (mask_index == kNoMask) return false;
        refreshMask();
        if (!maskCache_.has) return false;
        const Rect& m = maskCache_.box;
        out = Rect{x + m.left, y + m.top, x + m.right, y + m.bottom};
        return true;
    }
    bool polygonMask() const { return maskPoly() != nullptr; }
    Rect scaledBox(double l, double t, double r, double b) const;
    void turnMask(double l, double t, double r, double b) const;
    mutable MaskCache maskCache_;
    mutable int infoFor_ = -3;
    mutable const SpriteInfo* info_ = nullptr;
    std::shared_ptr<const MaskShape> maskShape_;
};

}  // namespace gd
