// The on-screen keyboard and the keyboard rooms, driven through the real game headless.
#include "tests/touch/touch_fixture.h"

#include "core/core_util.h"

namespace {

// Shown keyboard in the test room, ready to type.
struct Keyboard : TouchGame {
    Keyboard() : TouchGame() {
        toTestRoom();
        keyboard_show(game());
        run(1);
    }
    template <class T>
    void tapAndWait(const T& k) {
        tap(k);
        run(8);  // past the key's debounce
    }
};

// ---- the keyboard rooms -----------------------------------------------------------------------

TEST(keyboardRooms, LayoutFollowsTheScreenShape) {
    struct Case {
        int w, h, wide;
    } cases[] = {{2160, 1080, 1}, {1920, 1080, 0}, {1080, 1920, 0}, {640, 480, 0}};
    for (const Case& c : cases) {
        TouchGame tg(true, "", c.w, c.h);
        ASSERT_TRUE(tg.t->runUntilRoom(tg.game().roomNumber("room_mainmenu"), 10));
        gd::Game& g = tg.game();
        const auto keys = g.all<KeyControl>();
        EXPECT_EQ(keys.size(), 34u) << c.w << "x" << c.h;
        EXPECT_EQ(g.count<KeySmall>(), 28);
        for (const char* k : {"KeySpace", "KeyBack", "KeyEnter", "KeyShift", "KeySwitch", "KeyMask"})
            EXPECT_EQ(g.count(k), 1) << k;
        for (KeyControl* k : keys) {
            EXPECT_EQ(k->wide, c.wide);
            EXPECT_FALSE(k->visible);
            EXPECT_TRUE(k->persistent);
        }
        // The touch controls made the same choice in the start room.
        EXPECT_EQ(g.count("AndroidControl"), 14);  // control type 0: the stick removed itself
        for (gd::Instance* a : g.all("AndroidControl")) EXPECT_EQ(a->get("wide").i(), c.wide) << c.w;
    }
}

TEST(keyboardRooms, DesktopPassesStraightThroughWithNoKey) {
    TouchGame tg(false);
    gd::Game& g = tg.game();
    std::vector<std::string> seen;
    for (int f = 0; f < 4; ++f) {
        seen.push_back(g.roomName(g.roomIndex()));
        tg.run(1);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"room_begin", "room_keys", "room_keys_wide", "room_mainmenu"}));
    EXPECT_EQ(g.count("KeyControl"), 0);
}

TEST(keyboardRooms, SecondAndThirdPairsLeadToThePlayerLoad) {
    for (const char* first : {"room_keys2", "room_keys3"}) {
        TouchGame tg;
        tg.toTestRoom();
        gd::Game& g = tg.game();
        destroy_all_of(g, "KeyControl");  // as the post-login menu does
        tg.run(1);
        g.gotoRoom(g.roomNumber(first));
        ASSERT_TRUE(tg.t->runUntilRoomSeen(g.roomNumber("room_init"), 5)) << first;
        EXPECT_EQ(g.count<KeyControl>(), 34) << first;  // built again, one layout
        // Reset goes on to the reset room; New Game and Continue do not.
        tg.run(2);
        EXPECT_EQ(g.roomIndex() == g.roomNumber("room_reset"), std::string(first) == "room_keys2") << first;
    }
}

TEST(keyboardRooms, KeysHideOnEnteringTheBattleRoomsAndStayHiddenThere) {
    Keyboard kb;
    EXPECT_TRUE(kb.key<KeyEnter>()->visible);
    kb.gotoRoom("room_combat");
    EXPECT_FALSE(kb.key<KeyEnter>()->visible);
    keyboard_show(kb.game());  // an entry showing it there
    kb.run(1);
    EXPECT_FALSE(kb.key<KeyEnter>()->visible);
    kb.gotoRoom("room_shop");
    EXPECT_FALSE(kb.key<KeyEnter>()->visible);
}

// ---- typing -----------------------------------------------------------------------------------

TEST(keyboardKeys, SameKeyTwiceWithinEightFramesTypesOnce) {
    Keyboard kb;
    KeySmall* q = kb.letter("q");
    KeySmall* w = kb.letter("w");
    kb.touchOn(0, *q);
    kb.run(1);  // typed
    kb.untouch(0);
    kb.run(6);
    kb.touchOn(0, *q);  // 7 frames after the first press: still stuck
    kb.run(1);
    kb.untouch(0);
    kb.run(1);
    EXPECT_EQ(kb.typed(), "q");
    kb.run(7);
    kb.tap(*q);  // 8 frames after its last press counter reached 0 again
    EXPECT_EQ(kb.typed(), "qq");
    kb.tap(*w);  // another key has its own counter
    EXPECT_EQ(kb.typed(), "qqw");

    // Holding a key types it once.
    kb.run(8);
    kb.touchOn(0, *w);
    kb.run(20);
    kb.untouch(0);
    kb.run(1);
    EXPECT_EQ(kb.typed(), "qqww");
}

TEST(keyboardKeys, SpaceTappedTwiceQuicklyTypesTwoSpaces) {
    Keyboard kb;
    kb.tap(*kb.key<KeySpace>());
    kb.tap(*kb.key<KeySpace>());
    EXPECT_EQ(kb.typed(), "  ");
}

TEST(keyboardKeys, BackspaceDeletesOnceAndRaisesTriggerForOneFrame) {
    Keyboard kb;
    kb.game().global("_keyboard_string") = "ab\xc3\xa9";  // "abé": a whole character goes
    KeyBack* back = kb.key<KeyBack>();
    kb.touchOn(0, *back);
    kb.run(1);
    EXPECT_EQ(back->trigger, 1);
    EXPECT_EQ(kb.typed(), "ab");
    kb.run(12);  // held: no repeat
    EXPECT_EQ(back->trigger, 0);
    EXPECT_EQ(kb.typed(), "ab");
    kb.untouch(0);
    kb.run(1);

    kb.game().global("_keyboard_string") = "";
    kb.run(8);
    kb.touchOn(0, *back);
    kb.run(1);
    EXPECT_EQ(back->trigger, 1);  // also on an empty text
    EXPECT_EQ(kb.typed(), "");
    kb.untouch(0);
}

TEST(keyboardKeys, ShiftLockAndSymbolPages) {
    Keyboard kb;
    gd::Game& g = kb.game();
    KeySwitch* sw = kb.key<KeySwitch>();
    KeyShift* shift = kb.key<KeyShift>();
    EXPECT_EQ(sw->label(), "?123");

    kb.tapAndWait(*shift);  // capitals, and it stays on
    EXPECT_EQ(shift->image_index, 1);
    EXPECT_EQ(kb.letter("d")->label(), "D");
    kb.tapAndWait(*kb.letter("d"));
    kb.tapAndWait(*kb.letter("e"));
    EXPECT_EQ(kb.typed(), "DE");

    kb.tapAndWait(*sw);  // symbols with shift
    EXPECT_EQ(sw->label(), "ABC");
    struct {
        const char* key;
        const char* shifted;
        const char* plain;
    } symbols[] = {{"d", "%", "$"}, {"f", "#", "_"}, {"h", "|", "-"}, {"z", "\\", "/"}, {",", ",", ","},
                   {".", ".", "."}, {"m", "~", "~"}};
    for (const auto& s : symbols) {
        g.global("_keyboard_string") = "";
        EXPECT_EQ(kb.letter(s.key)->label(), s.shifted);
        kb.tapAndWait(*kb.letter(s.key));
        EXPECT_EQ(kb.typed(), s.shifted) << s.key;
    }
    kb.tapAndWait(*shift);  // shift off: the plain symbols
    EXPECT_EQ(shift->image_index, 0);
    for (const auto& s : symbols) {
        g.global("_keyboard_string") = "";
        kb.tapAndWait(*kb.letter(s.key));
        EXPECT_EQ(kb.typed(), s.plain) << s.key;
    }
    kb.tapAndWait(*sw);  // back to letters
    g.global("_keyboard_string") = "";
    kb.tapAndWait(*kb.letter(","));
    kb.tapAndWait(*kb.letter("a"));
    EXPECT_EQ(kb.typed(), ",a");
}

TEST(keyboardKeys, HiddenKeysNeitherRespondNorDraw) {
    Keyboard kb;
    keyboard_hide(kb.game());
    kb.tap(*kb.letter("a"));
    EXPECT_EQ(kb.typed(), "");
    for (const gd::DrawCmd& c : kb.game().drawList())
        EXPECT_NE(c.asset, kb.letter("a")->sprite_index);
}

TEST(keyboardKeys, KeysDrawWithTheirLabelsInTheOverlay) {
    Keyboard kb;
    bool label = false, hash = false;
    kb.tapAndWait(*kb.key<KeySwitch>());
    kb.tapAndWait(*kb.key<KeyShift>());
    int lines = 0;
    for (const gd::DrawCmd& c : kb.game().drawList()) {
        if (c.op == gd::DrawOp::Text && c.text == "%" && c.view == -1) label = true;
        if (c.op == gd::DrawOp::Text && c.text == "#") hash = true;
        if (c.op == gd::DrawOp::Line && c.view == -1) ++lines;
    }
    EXPECT_TRUE(label);
    EXPECT_FALSE(hash);     // the engine would take it for a line break
    EXPECT_EQ(lines, 4);    // drawn as strokes instead
}

// ---- Enter and the login pages ------------------------------------------------------------------

// Stand-ins for the Android login pages, with their Enter behaviour: the user-name page
// moves on to the password page, the password page logs in. Each ignores Enter unless shown.
struct PageEntry : gd::Instance {
    int focus = 0;
    std::string text;
    std::vector<std::string>* log = nullptr;
    void onEndStep() override {
        if (focus) text = game().globalOr("_keyboard_string", "").str().substr(0, 30);
    }
};
struct UserPage : PageEntry {
    void onKeyPress(int key) override;
};
struct PasswordPage : PageEntry {
    void onKeyPress(int key) override {
        if (key != gd::vk::Enter || !focus) return;
        log->push_back("login " + game().first<UserPage>()->text + " " + text);
    }
};
void UserPage::onKeyPress(int key) {
    if (key != gd::vk::Enter || !focus) return;
    focus = 0;
    game().first<PasswordPage>()->focus = 1;
    game().global("_keyboard_string") = "";
    log->push_back("password page");
}

TEST(keyboardEnter, NameAndPasswordTypedOnTheKeyboardReachTheLoginPages) {
    gd::test::Options o;
    o.android = true;
    o.start = false;
    gd::test::TestGame t(o);
    gd::Game& g = t.game();
    if (g.kind("AndroidUsername")) GTEST_SKIP() << "the real login pages are built; their tests type on the keyboard";
    g.addKind<UserPage>("AndroidUsername");
    g.addKind<PasswordPage>("AndroidPassword");
    g.start();
    ASSERT_TRUE(t.runUntilRoom(g.roomNumber("room_mainmenu"), 10));
    std::vector<std::string> log;
    auto* user = g.create<UserPage>();
    auto* pass = g.create<PasswordPage>();
    user->persistent = pass->persistent = true;
    user->log = pass->log = &log;
    user->focus = 1;
    keyboard_show(g);
    t.run(1);

    auto tap = [&](gd::Instance& k) {
        auto& key = dynamic_cast<KeyControl&>(k);
        double gx, gy;
        TouchGame::centre(g, key, key.xl, key.yl, gx, gy);
        g.input().touch(0, gx, gy);
        t.run(1);
        g.input().untouch(0);
        t.run(9);
    };
    auto letter = [&](const char* w) -> gd::Instance& {
        for (KeySmall* k : g.all<KeySmall>())
            if (k->word == w) return *k;
        throw std::runtime_error(w);
    };
    KeyShift& shift = *g.first<KeyShift>();
    KeySwitch& sw = *g.first<KeySwitch>();
    KeyEnter& enter = *g.first<KeyEnter>();

    // "Mo7": shift M, shift off, o, symbols 7, letters.
    tap(shift), tap(letter("m")), tap(shift), tap(letter("o")), tap(sw), tap(letter("u")), tap(sw);
    EXPECT_EQ(user->text, "Mo7");
    tap(enter);
    EXPECT_EQ(log, (std::vector<std::string>{"password page"}));  // one Enter only moves on
    // "k{": k, then the shifted symbol page; a slip mended with backspace.
    tap(letter("k")), tap(sw), tap(shift), tap(letter("k")), tap(letter("l"));
    EXPECT_EQ(pass->text, "k{}");
    tap(*g.first<KeyBack>());
    EXPECT_EQ(pass->text, "k{");
    tap(enter);
    EXPECT_EQ(log.back(), "login Mo7 k{");
}

}  // namespace
