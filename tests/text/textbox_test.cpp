// The dialogue box: keys, pages, the close, placement and battle labels.
#include "tests/text/text_fixture.h"

namespace {

// Null stands both for no box and for several, so a caller's null check also proves that exactly
// one box exists.
TextBox* only_box(TextWorld& w) {
    auto boxes = w.g().all<TextBox>();
    return boxes.size() == 1 ? boxes[0] : nullptr;
}

// Follows one box through its whole life, with frame counts that depend on each other. Adding or
// dropping a run shifts what the later checks see.
TEST(textBoxKeys, TwoPageBoxFromTheOpeningPressToTheRemoval) {
    TextWorld w;
    gd::Game& g = w.g();
    auto* opener = dynamic_cast<TextTestOpener*>(g.create("TextTestOpener", 100, 80));
    // Two entries, so that the close can be seen to use up exactly one: stepCalls goes to 1 and
    // one entry stays queued.
    w.queueSteps(2);
    w.run(2);

    w.press("Z");  // opens the box; that press must not confirm it
    w.run(1);
    ASSERT_EQ(opener->opened, 1);
    TextBox* box = only_box(w);
    ASSERT_NE(box, nullptr);
    // The box is deleted by the end of the test, so the later checks look it up by this id instead
    // of using the pointer.
    int id = box->id();
    EXPECT_EQ(box->text, (std::vector<std::string>{"* hello there friend", "* yo"}));
    EXPECT_EQ(box->typeSnd, 53);
    w.run(3);
    EXPECT_EQ(box->page, 0);
    EXPECT_EQ(w.typed(), "* h");

    w.press("Z");  // while typing: nothing
    w.run(1);
    EXPECT_EQ(box->page, 0);
    EXPECT_EQ(box->complete, 0);

    // Taken before the press, so the loop below sees only the sound events the skip caused and not
    // earlier ones of the same voice.
    size_t mark = w.soundMark();
    w.press("X");  // skip: the rest at once, the voice stopped
    w.run(1);
    EXPECT_EQ(box->complete, 1);
    EXPECT_EQ(w.typed(), "* hello there friend");
    bool stopped = false;
    for (size_t k = mark; k < g.soundLog().size(); ++k)
        stopped |= g.soundLog()[k].op == gd::SoundEvent::Stop && g.soundLog()[k].sound == 53;
    EXPECT_TRUE(stopped || !g.soundIsPlaying(53));
    EXPECT_FALSE(g.soundIsPlaying(53));

    w.run(2);
    w.press("Z");  // turns the page and types its first letter at once
    w.run(1);
    EXPECT_EQ(box->page, 1);
    EXPECT_EQ(w.typed().substr(0, 1), "*");
    EXPECT_EQ(w.typed().find("hello"), std::string::npos);

    // "* yo" has four characters, so six frames finish the page. The queue must still be untouched
    // here: turning a page is not a close.
    w.run(6);
    ASSERT_EQ(box->complete, 1);
    EXPECT_EQ(w.typed(), "* yo");
    EXPECT_EQ(w.stepCalls, 0);
    w.press("Z");  // closes: letters go, the queue runs its next entry once
    w.run(1);
    // The removal is counted from this frame. The box is still found at closed + 4 and is gone one
    // frame later.
    long long closed = w.frame();
    EXPECT_TRUE(w.letters().empty());
    EXPECT_EQ(w.stepCalls, 1);
    EXPECT_EQ(event_queue_size(g), 1);
    // More presses while the empty frame is still up must not close the box a second time, which
    // would run the remaining queue entry.
    w.tap("Z");
    w.press("Z");
    w.run(1);
    EXPECT_EQ(w.stepCalls, 1);
    while (w.frame() < closed + 4) w.run(1);
    EXPECT_NE(g.findAs<TextBox>(id), nullptr);  // the frame stays for 5 frames, without letters
    int frameSprite = g.spriteNumber("sprTextBox");
    bool frameDrawn = false, textDrawn = false;
    // View -1 selects what is drawn on the overlay. The frame must be there at its lower position
    // while no text command remains.
    for (const gd::DrawCmd& c : g.drawList()) {
        frameDrawn |= c.view == -1 && c.asset == frameSprite && c.x == 16 && c.y == 160;
        textDrawn |= c.view == -1 && c.op == gd::DrawOp::Text;
    }
    EXPECT_TRUE(frameDrawn);
    EXPECT_FALSE(textDrawn);
    w.run(1);
    EXPECT_EQ(g.findAs<TextBox>(id), nullptr);
}

TEST(textBoxKeys, ClosingFreesTheAvatar) {
    TextWorld w;
    gd::Game& g = w.g();
    g.global("playable") = 0;
    // The one page is typed as "* ok", four characters, so it is complete after eight frames and
    // the Z closes the box. An earlier Z would do nothing.
    scrCreateTextBox(g, nullptr, {"ok"});
    w.run(8);
    w.press("Z");
    w.run(1);
    EXPECT_EQ(g.global("playable").i(), 1);
}

TEST(textBoxOpen, TwoBoxesInOneFrameLeaveTheSecond) {
    TextWorld w;
    gd::Game& g = w.g();
    // The second call replaces the first box. Ten frames are enough for the eight characters of "*
    // second", and its further page must wait for a key.
    scrCreateTextBox(g, nullptr, {"first"});
    scrCreateTextBox(g, nullptr, {"second", "more"});
    w.run(10);
    TextBox* box = only_box(w);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->page, 0);
    EXPECT_EQ(w.typed(), "* second");
}

TEST(textBoxOpen, FaceBoxKeepsOtherBoxesAndTakesThePortrait) {
    TextWorld w;
    gd::Game& g = w.g();
    scrCreateTextBox(g, nullptr, {"a"});
    // Unlike a plain box, a face box leaves the box already open in place, hence the count of two.
    TextBox* face = scrCreateFaceBox(g, "hi", 7, 0, 54, 4);
    EXPECT_EQ(g.count("TextBox"), 2);
    EXPECT_EQ(face->face, 7);
    EXPECT_EQ(face->font, 4);
    EXPECT_EQ(face->typeSnd, 54);
    EXPECT_DOUBLE_EQ(face->letterX, 86);
    EXPECT_EQ(g.global("_face_dialog").i(), 0);  // the pending portrait went to this box only
    w.run(2);
    EXPECT_NEAR(face->face_index, 0.4, 1e-9);  // the portrait talks while typing
    // The other box has letters too, so they are told apart by parent. Only the first match is
    // compared, as later letters stand further right.
    for (Letter* l : g.all<Letter>())
        if (l->parent == face->id()) {
            EXPECT_DOUBLE_EQ(l->anchorX, 86);  // the first letter stands right of the portrait
            break;
        }
    w.run(8);
    EXPECT_EQ(face->complete, 1);
    EXPECT_DOUBLE_EQ(face->face_index, 0);
    // A plain box opened afterwards must not inherit the portrait.
    TextBox* plain = scrCreateTextBox(g, nullptr, {"b"});
    EXPECT_EQ(plain->face, 0);
}

// One placement case. With up at 1 the frame starts at y 5 and the text at 15, otherwise at 160
// and 170, so the text lies 10 below the frame's top either way.
struct PlacementRow {
    const char* room;
    double avatarY;
    int chatmenu;
    int up;
    double textY;
};

TEST(textBoxOpen, PlacementByAvatarChatMenuAndRoom) {
    // In the intro room an avatar at 60 gives the lower box and one at 121 the upper. An open chat
    // menu forces the upper one even at 60. The combat and pvp rows stay low with the avatar at
    // 200.
    for (const PlacementRow& r : {PlacementRow{"room_intro", 60, 0, 0, 170}, PlacementRow{"room_intro", 121, 0, 1, 15},
                                  PlacementRow{"room_intro", 60, 1, 1, 15},
                                  PlacementRow{"room_combat", 200, 1, 0, 170},
                                  PlacementRow{"room_pvp", 200, 0, 0, 170}}) {
        // A new world for each row, so no box or chat menu setting carries over.
        TextWorld w(r.room, r.avatarY);
        gd::Game& g = w.g();
        if (gd::Instance* p = w.player()) p->y = r.avatarY;  // wherever the room put it
        g.global("chatmenu") = r.chatmenu;
        TextBox* box = scrCreateTextBox(g, nullptr, {"x"});
        EXPECT_EQ(box->up, r.up) << r.room << " " << r.avatarY;
        EXPECT_DOUBLE_EQ(box->y, r.textY) << r.room << " " << r.avatarY;
        EXPECT_DOUBLE_EQ(box->box_y, r.up ? 5 : 160);
    }
}

TEST(textBoxLabels, BattleLabelTypesAtOnceAndLeavesLettersToTheBattle) {
    TextWorld w("room_combat");
    gd::Game& g = w.g();
    // Created directly, so the text is filled in after creation. The box lays it out in its first
    // step, which is why an append before that frame still counts and a later one does not.
    auto* box = dynamic_cast<TextBox*>(g.create("TextBox", 50, 270));
    box->text = {"* Healed."};
    box->instant = 1;
    box->text[0] += "#(HP maxed out).";  // appended in the same frame: still typed
    size_t mark = w.soundMark();
    w.run(1);
    EXPECT_EQ(box->complete, 1);
    // The "#" is a line break and leaves no letter, so the two parts meet without a gap.
    EXPECT_EQ(w.typed(), "* Healed.(HP maxed out).");
    EXPECT_TRUE(w.playsSince(mark).empty());
    EXPECT_EQ(box->wobble, 1);
    EXPECT_EQ(box->relative, 1);
    EXPECT_EQ(box->font, 0);
    box->text[0] += " late";  // after the first step: not typed
    w.run(2);
    EXPECT_EQ(w.typed(), "* Healed.(HP maxed out).");
    const int id = box->id();
    w.press("Z");  // not controllable
    w.run(2);
    EXPECT_NE(g.findAs<TextBox>(id), nullptr);
    box->destroy();
    w.run(1);
    EXPECT_FALSE(w.letters().empty());  // the battle clears its letters itself
}

TEST(textBoxLabels, RemovedBoxTakesItsLettersInTheOverworld) {
    TextWorld w;
    gd::Game& g = w.g();
    auto* box = dynamic_cast<TextBox*>(g.create("TextBox", 50, 100));
    box->text = {"abc"};
    box->instant = 1;
    // Runs the layout without a frame. The text stays "abc" because the "* " prefix seen in the
    // other tests is not added to a box made this way.
    g.perform(box, 0);  // laid out at once by its creator
    EXPECT_EQ(w.typed(), "abc");
    // Checked with no frame in between: the letters must go during the destruction itself.
    box->destroy();
    EXPECT_TRUE(w.letters().empty());
}

}  // namespace
