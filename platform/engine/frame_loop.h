#pragma once
// The frame loop and its phases: devices, early update, timers, key presses, update,
// motion, contacts, late update, animation, views, drawing, and the safe point where
// restarts, the game's end and room changes happen. Game forwards its own calls here.
#include <chrono>
#include <deque>
#include <vector>

namespace gd {

class Game;
class Instance;

class FrameLoop {
public:
    static constexpr int kFps = 30;

    explicit FrameLoop(Game& game) : game_(game) {}

    void start();     // enters the first room
    void step();      // one frame: input already fed
    bool runFrame();  // poll, step, present, wait; false when done
    long long frame() const { return frame_; }
    // Frames per second as measured over the last second of steps (0 before two frames).
    double realFrameRate() const { return realFps_; }

    void restart() { restartPending_ = true; }  // at the next safe point
    void end() { endPending_ = true; }          // likewise
    bool ended() const { return ended_; }

    // Active instances in update order: creation order, kinds with a lower priority first.
    // Without includeNew, those created this frame are left out (their phases start next frame).
    std::vector<Instance*> updateOrder(bool includeNew) const;

private:
    void finishGame();  // game-end handlers, once
    // updateOrder(false), kept from one phase to the next while no instance is created,
    // freed, suspended or woken. Only the phases call it, between handlers, so the list
    // a phase walks stays put under it.
    const std::vector<Instance*>& phaseOrder();
    std::vector<Instance*> collectOrder(bool includeNew) const;
    template <void (Instance::*Handler)()> void runPhase();
    void runTimers();
    void runMotion();
    void runContacts();
    void runAnimation();
    void drawViews();
    void drawOverlay();
    void deliverSystemEvents();
    void deliverMouse();
    void deliverKeyPresses();
    void measureFrameRate();
    void safePoint();

    Game& game_;
    bool started_ = false;
    bool restartPending_ = false;
    bool endPending_ = false;
    bool ended_ = false;
    long long frame_ = 0;
    std::deque<std::chrono::steady_clock::time_point> frameTimes_;
    double realFps_ = 0;
    long long orderStamp_ = -1, orderFrame_ = -1;
    std::vector<Instance*> orderCache_;
    // The draw passes' order: every live instance, deepest first and by creation among
    // equals. Kept between frames and gathered again only when instances come or go, since
    // depths rarely change.
    std::vector<Instance*> drawOrder_;
    long long drawStamp_ = -1;
    const std::vector<Instance*>& drawOrder();
};

}  // namespace gd
