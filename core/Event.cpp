/*
 * Runs scripted steps one after another from a queue held by a single persistent Event instance.
 * Producers append entries; nextEvent performs user event 0, where Event::onUser takes the head
 * entry off and calls its script. The queue then waits until something calls nextEvent again: a
 * finished Fade does so, and after a room change Event::onRoomStart does, provided gameState is 0.
 */
#include "core/Event.h"

#include "core/core_util.h"
#include "core/player_helpers.h"

namespace gloam {

namespace {
Event* event_cont(gd::Game& game) { return game.first<Event>(); }
}  // namespace

void Event::onCreate() {
    // The newcomer leaves before touching any state, so entries queued on the existing Event
    // survive.
    for (Event* e : game().all<Event>())
        if (e != this) {
            destroy();
            return;
        }
    persistent = true;
    event_list.clear();
    args.clear();
}

// A successful switch_to makes no request itself; the queue continues from here once the new room
// starts. A nonzero gameState keeps the entries waiting.
void Event::onRoomStart() {
    if (global_int(game(), "gameState") == 0) nextEvent(game());
}

void Event::onUser(int n) {
    if (n != 0) return;
    gd::Game& g = game();
    if (in_room(g, "room_combat")) return;
    if (event_list.empty()) return;
    // In these two rooms the head entry stays queued, so a later request elsewhere can still run
    // it.
    if (in_room(g, "room_begin") || in_room(g, "room_zov")) {
        if (global_int(g, "gameState") == 0) g.global("playable") = 1;
        return;
    }
    player_stop(g);
    // The entry leaves the queue before its script runs. With [A, B] queued, if A calls nextEvent
    // at once, the nested call must find B at the head, not A again.
    EventQueueEntry entry = std::move(event_list.front());
    event_list.pop_front();
    run = entry;
    // A step ends within this call or asks for the next entry later itself; a
    // nested request replaces `run`, so the step gets its own copy of the argument.
    if (g.hasScript(entry.step)) g.callScript(entry.step, entry.args, this);
}

// Without an Event the entry is dropped silently.
void event_append(gd::Game& game, int stepNumber, std::vector<gd::Value> args) {
    if (Event* e = event_cont(game)) e->event_list.push_back({stepNumber, std::move(args)});
}

int event_queue_size(gd::Game& game) {
    Event* e = event_cont(game);
    return e ? static_cast<int>(e->event_list.size()) : 0;
}

void nextEvent(gd::Game& game) {
    if (Event* e = event_cont(game)) e->perform(0);
}

// The entries go behind those already waiting, and the request runs whichever is at the head. From
// an empty queue with gameState 0, the fade out reaches black and asks for switchRoom, the new
// room's start asks for the fade in, and that fade asks again when it ends.
void FadeSwitchSequence(gd::Game& game, int room, double x, double y, double speed) {
    event_append(game, step::fadeController, {FadeOut, speed});
    event_append(game, step::switchRoom, {room, x, y});
    event_append(game, step::fadeController, {FadeIn, speed});
    nextEvent(game);
}

// The id is queued instead of the pointer, as the caller may be destroyed before the step runs;
// triggerEntityEvent looks it up then and skips one that is gone.
void scr_talk_after_combat(gd::Game& game, gd::Instance* caller) {
    event_append(game, step::triggerEntityEvent, {caller ? caller->id() : 0, 1});
}

void scr_add_battle_event(gd::Game& game, gd::Instance* caller) {
    event_append(game, step::battle_start, {});
    scr_talk_after_combat(game, caller);
}

void scrBackFromShop(gd::Game& game) {
    if (gd::Instance* p = find_player(game)) p->visible = true;
    game.global("playable") = 1;
    event_append(game, step::switchRoom,
                 {game.global("shopRoom"), game.global("shopX"), game.global("shopY")});
    event_append(game, step::fadeController, {FadeIn, 0.1});
    nextEvent(game);
}

void Fade::onStep() {
    if (fadeDirection == 0) {
        opacity -= fadeSpeed;
        // Ten subtractions of 0.1 from 1 leave about 1.4e-16, so a plain comparison with 0 would
        // need an eleventh step.
        if (gd::approxLE(opacity, 0)) {
            destroy();
            nextEvent(game());
        }
    } else if (ended) {
        destroy();  // the next entry was not a room change: the picture comes back
    } else {
        opacity += fadeSpeed;
        if (gd::approxLE(1, opacity)) {
            opacity = 1;
            // Set before the request, since onRoomEnd tests it when the request leads to a room
            // change.
            ended = true;
            nextEvent(game());
        }
    }
}

void Fade::onRoomEnd() {
    if (ended) destroy();  // its work is done; the new room brings its own fade in
}

void Fade::onDrawGuiEnd() {
    gd::Game& g = game();
    gd::Colour c = g.colour();
    double a = g.alpha();
    g.setColour(gd::kBlack);
    g.setAlpha(opacity < 0 ? 0 : (opacity > 1 ? 1 : opacity));
    g.drawRect(0, 0, g.view(0).w, g.view(0).h, false);
    g.setColour(c);
    g.setAlpha(a);
}

namespace {

double arg_num(const std::vector<gd::Value>& a, size_t i) { return i < a.size() ? a[i].num() : 0; }

gd::Value fadeController(gd::Game& game, gd::Instance*, const std::vector<gd::Value>& a) {
    int mode = static_cast<int>(arg_num(a, 0));
    double speed = a.size() > 1 ? a[1].num() : 0.1;
    if (speed <= 0) speed = 0.1;  // a fade that never ends would stall the queue
    Fade* f = game.create<Fade>();
    if (!f) return 0;
    f->persistent = true;  // the player load fades in across its room change
    if (mode == FadeIn) {
        game.global("playable") = 1;
        // The field's default of 0 would end a fade in on its first step.
        f->opacity = 1;
        f->fadeDirection = 0;
    } else {
        player_stop(game);
        f->opacity = 0;
        f->fadeDirection = 1;
    }
    f->fadeSpeed = speed;
    return 0;
}

// Returns false (and the queue goes on) for a room outside the RoomNumberTable.
bool switch_to(gd::Game& game, const std::vector<gd::Value>& a, bool hide) {
    int room = static_cast<int>(arg_num(a, 0));
    // An empty list also reads as room 0 through arg_num, so it is tested separately.
    if (a.empty() || !game.roomExists(room)) {
        game.debug("switchRoom: no room " + (a.empty() ? std::string("(none)") : a[0].str()) + ", skipped");
        nextEvent(game);
        return false;
    }
    if (gd::Instance* p = find_player(game)) {
        p->x = arg_num(a, 1);
        p->y = arg_num(a, 2);
    }
    game.gotoRoom(room);
    if (hide)
        if (gd::Instance* p = find_player(game)) p->visible = false;
    return true;
}

gd::Value switchRoom(gd::Game& game, gd::Instance*, const std::vector<gd::Value>& a) {
    switch_to(game, a, false);
    return 0;
}

gd::Value switchShop(gd::Game& game, gd::Instance*, const std::vector<gd::Value>& a) {
    switch_to(game, a, true);
    return 0;
}

gd::Value triggerEntityEvent(gd::Game& game, gd::Instance*, const std::vector<gd::Value>& a) {
    if (a.empty()) return 0;
    if (gd::Instance* i = game.find(a[0].i())) game.perform(i, static_cast<int>(arg_num(a, 1)));
    return 0;
}

}  // namespace

void register_event_steps(gd::Game& game) {
    game.addScript("fadeController", fadeController);
    game.addScript("switchRoom", switchRoom);
    game.addScript("switchShop", switchShop);
    game.addScript("triggerEntityEvent", triggerEntityEvent);
    game.addScript("nextEvent", [](gd::Game& g, gd::Instance*, const std::vector<gd::Value>&) {
        nextEvent(g);
        return gd::Value(0);
    });
    // The script's self becomes the caller whose id is queued.
    game.addScript("scr_add_battle_event", [](gd::Game& g, gd::Instance* self, const std::vector<gd::Value>&) {
        scr_add_battle_event(g, self);
        return gd::Value(0);
    });
    game.addScript("scr_talk_after_combat", [](gd::Game& g, gd::Instance* self, const std::vector<gd::Value>&) {
        scr_talk_after_combat(g, self);
        return gd::Value(0);
    });
    game.addScript("scrBackFromShop", [](gd::Game& g, gd::Instance*, const std::vector<gd::Value>&) {
        scrBackFromShop(g);
        return gd::Value(0);
    });
}

void Fade::describe(gd::KindBuilder<Fade>& b) {
    b.field("opacity", &Fade::opacity)
        .field("fadeSpeed", &Fade::fadeSpeed)
        .field("fadeDirection", &Fade::fadeDirection);
}

}  // namespace gloam
