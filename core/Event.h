#pragma once
// The event queue: scripted steps run one at a time on the single Event
// controller. A step script is called with the entry's argument array as its
// args (empty for a step that takes none) and `self` = the Event instance; when
// the step is done, it (or whatever it started) calls nextEvent().
#include <deque>
#include <string_view>
#include <vector>

#include "platform/engine/game.h"

namespace gloam {

// Step script numbers of the ScriptNumberTable.
namespace step {
constexpr int scrCreateQuestionBox = 10;
constexpr int battle_start = 53;
constexpr int fadeController = 114;
constexpr int switchRoom = 116;
constexpr int switchShop = 117;
constexpr int triggerEntityEvent = 118;
}  // namespace step

// FadeMode: the first value of fadeController's argument.
enum FadeMode : int { FadeIn = 0, FadeOut = 1 };

struct EventQueueEntry {
    int step = 0;
    std::vector<gd::Value> args;  // empty: the argument 0
};

class Event : public gd::Instance {
public:
    std::deque<EventQueueEntry> event_list;
    std::vector<gd::Value> args;  // scratch array a producer builds
    EventQueueEntry run;          // the entry taken off the head last

    void onCreate() override;
    void onRoomStart() override;
    void onUser(int n) override;  // 0: next entry
};

// Appends an entry (no request for the next one).
void event_append(gd::Game& game, int stepNumber, std::vector<gd::Value> args = {});
// The number of entries waiting (0 without an Event).
int event_queue_size(gd::Game& game);
// Asks the queue for its next entry (custom event 0 of Event).
void nextEvent(gd::Game& game);

// fade out, switch room (avatar to x, y; either may be the text "player"
// already resolved by the caller), fade in; then asks for the next entry.
void FadeSwitchSequence(gd::Game& game, int room, double x, double y, double speed);
// battle_start 0, then triggerEntityEvent [caller, 1]; no request.
void scr_add_battle_event(gd::Game& game, gd::Instance* caller);
// triggerEntityEvent [caller, 1]; no request.
void scr_talk_after_combat(gd::Game& game, gd::Instance* caller);
// The way back from the shop to shopRoom/shopX/shopY.
void scrBackFromShop(gd::Game& game);

// The screen fade a fadeController step creates; asks for the next entry when done.
class Fade : public gd::Instance {
public:
    // Its dumped fields and settings.
    static void describe(gd::KindBuilder<Fade>& b);
    double opacity = 0, fadeSpeed = 0.1;
    int fadeDirection = 0;  // 0 toward transparent, 1 toward black
    // A fade to black that has ended stays drawn, fully black, for the rest of its frame:
    // the room change its next entry asks for happens after that frame's drawing.
    bool ended = false;
    void onStep() override;
    void onRoomEnd() override;
    void onDrawGuiEnd() override;
};

}  // namespace gloam
