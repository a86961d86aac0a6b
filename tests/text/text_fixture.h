#pragma once
// A bare room with the controllers, the avatar and a few stand-in kinds, run
// headless through the real frame loop.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Event.h"
#include "core/KeyCont.h"
#include "core/text/Letter.h"
#include "core/text/QuestionBox.h"
#include "core/text/SpeechBubble.h"
#include "core/text/SpeechBubblePVP.h"
#include "core/text/SpeechChat.h"
#include "core/text/TextBox.h"
#include "tests/support/harness.h"

using namespace gloam;

// Opens a two-page box on the confirm press, as a talker does.
class TextTestOpener : public gd::Instance {
public:
    int opened = 0;
    int sound = 53;
    std::vector<std::string> pages{"hello there friend", "yo"};
    void onStep() override {
        if (!opened && key_pressed(game(), InputAction::primary)) {
            opened = 1;
            scrCreateTextBox(game(), this, pages);
        }
    }
};

// Asks a question, then reads the answer on its second custom event 0.
class TextTestAsker : public gd::Instance {
public:
    int calls = 0;
    int sound = 53;
    double answer = -1, playableThen = -1;
    int boxesThen = -1;
    std::string answer1 = "Yes", answer2 = "No";
    void onUser(int n) override {
        if (n != 0) return;
        ++calls;
        if (calls == 1) {
            scrCreateTextBox(game(), this, {"Hm."});
            scrAddQuestionEvent(game(), this, "Fight?", answer1, answer2);
        } else {
            answer = game().global("question").num();
            playableThen = game().global("playable").num();
            boxesThen = game().count("TextBox");
        }
    }
};

// A battle monster's speech hand-shake.
class TextTestMonster : public gd::Instance {
public:
    int count = 0, ready = 0, calls = 0;
    double speechX = 80, speechY = -80;
    int lifetime = 60, wiggle = 1, wobble = 0, text_speed = 2;
    void onUser(int n) override {
        if (n != 1) return;
        ++calls;
        if (count == 0) {
            count = 1;
            scrSpeechBubble(game(), this, {"Grr."});
        } else {
            count = 0;
            ready = 1;
        }
    }
    void onDraw() override {}
};

struct TextWorld {
    std::unique_ptr<gd::test::TestGame> tg;
    int stepCalls = 0;

    gd::Game& g() { return tg->game(); }

    // room: a room name of the room table; the avatar stands at (100, avatarY);
    // view 0 shows 320 x 240.
    explicit TextWorld(const std::string& room = "room_intro", double avatarY = 60) {
        gd::test::Options o;
        o.start = false;
        tg = std::make_unique<gd::test::TestGame>(o);
        gd::Game& game = g();
        game.addKind<TextTestOpener>("TextTestOpener").priority(kKeyContPriority + 10);
        game.addKind<TextTestAsker>("TextTestAsker");
        game.addKind<TextTestMonster>("TextTestMonster")
            .field("speechX", &TextTestMonster::speechX)
            .field("speechY", &TextTestMonster::speechY)
            .field("lifetime", &TextTestMonster::lifetime)
            .field("wiggle", &TextTestMonster::wiggle)
            .field("wobble", &TextTestMonster::wobble)
            .field("text_speed", &TextTestMonster::text_speed);
        game.addScript("textTestStep", [this](gd::Game&, gd::Instance*, const std::vector<gd::Value>&) {
            ++stepCalls;
            return gd::Value(0);
        });
        int n = game.roomNumber(room);
        gd::RoomDef& r = game.defineRoom(n);
        r = gd::RoomDef{};
        r.number = n;
        r.name = room;
        r.width = 640;
        r.height = 480;
        r.views[0].enabled = true;
        r.views[0].w = 320;
        r.views[0].h = 240;
        r.place("GlobalCont", 0, 0);
        r.place("Event", 0, 0);
        r.place("Player", 100, avatarY);
        game.setFirstRoom(n);
        game.start();
    }

    void run(int n = 1) { tg->run(n); }
    void press(const std::string& key) { tg->press(key); }
    // A press in the next frame, then a frame with the key up (presses in
    // back-to-back frames would read as one held key).
    void tap(const std::string& key) {
        tg->press(key);
        run(2);
    }
    long long frame() { return g().frame(); }
    gd::Instance* player() { return g().first("Player"); }

    std::vector<Letter*> letters() { return g().all<Letter>(); }
    std::string typed() {
        std::string s;
        for (Letter* l : letters()) s += l->letter;
        return s;
    }
    // Sound numbers played since the log position `from`.
    std::vector<int> playsSince(size_t from) {
        std::vector<int> out;
        auto& log = g().soundLog();
        for (size_t k = from; k < log.size(); ++k)
            if (log[k].op == gd::SoundEvent::Play) out.push_back(log[k].sound);
        return out;
    }
    size_t soundMark() { return g().soundLog().size(); }
    void queueSteps(int n) {
        for (int k = 0; k < n; ++k) event_append(g(), g().scriptNumber("textTestStep"));
    }
};

