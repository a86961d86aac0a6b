/*
 * Runs a dialogue box from its first letter to its close. The step types characters of the current
 * page through text_mod_scan and add_letter, which work on the box's own position, pause and
 * letter coordinates; the end step reads the keys and counts the pause down. The confirm key turns
 * the page or starts the close only once complete is 1. The creators fill in the pages after the
 * box exists, so the first page is measured at the first typing step, while a portrait must
 * already be in the globals at creation.
 */
#include "core/text/TextBox.h"

#include <cmath>

#include "core/KeyCont.h"
#include "core/Event.h"
#include "core/core_util.h"
#include "core/text/Letter.h"
#include "core/text/text_defaults.h"
#include "core/player_helpers.h"

namespace gloam {

bool in_battle_room(gd::Game& game) { return in_room(game, "room_combat") || in_room(game, "room_pvp"); }

bool text_box_on_top(gd::Game& game) {
    // Tested first, so a battle room wins even over an open chat menu. Elsewhere, with a view 480
    // high, an avatar at y 241 sends the box to the top and one at 240 leaves it at the bottom.
    if (in_battle_room(game)) return false;
    if (global_int(game, "chatmenu") == 1) return true;
    gd::Instance* avatar = find_player(game);
    return avatar && avatar->y > game.view(0).h / 2;
}

void TextBox::onCreate() {
    gd::Game& g = game();
    typeSnd = kVoiceLabel;
    if (text_box_on_top(g)) {
        up = 1;
        box_x = 16;
        box_y = 5;
        face_x = 54;
        face_y = 43;
        // Only the typing origin moves with y, since the frame has its own coordinates: a box
        // created at y 170 types from 15.
        y -= kTopShift;
    } else {
        up = 0;
        box_x = 16;
        box_y = 160;
        face_x = 54;
        face_y = 198;
    }
    // The pending portrait goes to this box and no other.
    face = g.global("_face_dialog").i();
    face_index = g.global("_face_index").num();
    g.global("_face_dialog") = 0;
    g.global("_face_index") = 0;
    // Has to come after face and y are settled: x 30 starts the line at 30 without a portrait and
    // at 86 with one.
    letterX = lineStart();
    letterY = y;
}

double TextBox::lineStart() const { return x + (face != 0 ? kPortraitMargin : 0); }

void TextBox::onDestroy() {
    // In the battle rooms the battle code clears letters itself.
    if (!in_battle_room(game())) remove_letters_of(game(), id());
}

void TextBox::onUser(int n) {
    if (n == 0) typing_step();
}

void TextBox::typing_step() {
    gd::Game& g = game();
    // The page was still empty in onCreate, so its length is taken here, once; later pages are
    // measured by next_page.
    if (firstFrame) {
        max_i = gd::length(pageText());
        max_page = static_cast<int>(text.size()) - 1;
        del = 0;
        firstFrame = 0;
    }
    if (i < max_i) {
        // A skip types the rest in one call: holds set by tags do not stop this loop and no voice
        // plays.
        if (instant == 1) {
            while (i < max_i) {
                ++i;
                text_mod_scan(*this);
                add_letter(*this);
            }
            complete = 1;
            return;
        }
        ++i;
        text_mod_scan(*this);
        if (pause == 0) {
            std::string ch = text_char_at(pageText(), i);
            add_letter(*this);
            if (typeSnd != kVoiceSilent && ch != " " && ch != "*") g.playSound(typeSnd);
        } else {
            // With "[w:5]A" the scan moves i from 1 to 6 and sets the pause; stepping back to 5
            // lets the next call land on the A again, past the tag.
            --i;  // the hold runs out first; the tags just read stay read
        }
        return;
    }
    // Reached on the call after the last character. The old value of complete is kept so that the
    // question boxes are told once, not on every further call.
    bool report = complete == 0;
    complete = 1;
    if (questionSegment == 1 && report) g.performAll("QuestionBox", 0);
}

void TextBox::onStep() {
    gd::Game& g = game();
    if (battle == 1 && g.exists("VictoryObject")) {
        destroy();
        return;
    }
    if (del == 0) {
        // Read once, so an [s:] tag met during this loop changes the count from the next round on.
        int n = text_speed_2;
        for (int k = 0; k < n && alive(); ++k)
            if (pause == 0 && complete == 0) typing_step();
        if (complete == 0) del = text_speed;
    }
    // Also runs in the step that set del: text_speed 3 goes to 2 at once and the next character
    // comes 3 steps later, while 0 and 1 both type every step.
    if (del > 0) --del;
    if (complete == 0) face_index += 0.2;
    else face_index = 0;
}

// Colour, font, speed and voice set by tags carry over to the new page, because only the position
// and the letter coordinates are reset.
void TextBox::next_page() {
    complete = 0;
    i = 0;
    ++page;
    max_i = gd::length(pageText());
    letterX = lineStart();
    letterY = y;
    game().destroyAll("Letter");
}

void TextBox::scrTextBoxControls() {
    gd::Game& g = game();
    if (controllable != 1 || controlCooldown != 0 || closing) return;
    if (key_pressed(g, InputAction::primary)) {
        if (complete == 1 && page >= max_page) {
            // From here keys are ignored. The letters go at once, while the frame stays until
            // alarm 0 destroys the box.
            closing = 1;
            remove_letters_of(g, id());
            player_start(g, this);
            if (clean == 1) nextEvent(g);
            alarm[0] = 5;
        } else if (complete == 1) {
            next_page();
            typing_step();
        }
        controlCooldown = 1;
    }
    // Checked after the confirm key, whose calls may have ended the box. If both keys arrive
    // together on a finished page, the page turns and the new one is shown whole.
    if (alive() && !closing && key_pressed(g, InputAction::secondary) && complete == 0) {
        instant = 1;
        typing_step();
        instant = 0;
        g.stopSound(typeSnd);
        controlCooldown = 1;
    }
}

void TextBox::onEndStep() {
    scrTextBoxControls();
    if (pause > 0) --pause;
    // A cooldown of 3 blocks three end steps. The starting value 1 blocks the first, so a key
    // press handled there cannot act on a box that has just opened.
    if (controlCooldown > 1) --controlCooldown;
    else controlCooldown = 0;
}

void TextBox::onAlarm(int n) {
    if (n == 0) destroy();
}

void TextBox::drawFrame() {
    if (draw_box != 1) return;
    gd::Game& g = game();
    g.drawSprite(g.spriteNumber("sprTextBox"), 0, box_x, box_y);
    if (face != 0) {
        const gd::SpriteInfo* s = g.sprite(face);
        int frames = s && s->frames > 0 ? s->frames : 1;
        // The index grows without limit while typing, so it is wrapped here: 7.4 with 3 frames
        // draws frame 1. An unknown sprite counts as one frame, and a negative result draws frame
        // 0.
        double f = std::fmod(std::floor(face_index), frames);
        g.drawSprite(face, f >= 0 ? f : 0, face_x, face_y);
    }
}

void TextBox::onDrawEnd() {
    if (relative == 1) drawFrame();
}

void TextBox::onDrawGuiEnd() {
    if (relative == 0) drawFrame();
}

// The overworld dialogue box both creators open: fixed place, framed, waiting for the player.
static TextBox* createDialogueBox(gd::Game& game, int font) {
    // Creation runs onCreate, so the placement and portrait are already fixed when the fields
    // below are set.
    auto* box = dynamic_cast<TextBox*>(game.create("TextBox", 30, 170));
    if (!box) return nullptr;
    box->relative = 0;
    box->draw_box = 1;
    box->controllable = 1;
    box->wobble = 0;
    box->clean = 1;
    box->font = font;
    return box;
}

TextBox* scrCreateTextBox(gd::Game& game, gd::Instance* speaker, const std::vector<std::string>& pages) {
    game.destroyAll("TextBox");
    game.destroyAll("Letter");
    // Cleared before creation, or a portrait left pending would appear in this box.
    game.global("_face_dialog") = 0;
    game.global("_face_index") = 0;
    TextBox* box = createDialogueBox(game, kFontDialogue);
    if (!box) return nullptr;
    // A speaker without a voice of its own (sound 0 is a music track) talks like a talker.
    int voice = 0;
    if (speaker) voice = speaker->get("sound").i();
    box->typeSnd = voice > 0 ? voice : kVoiceDefault;
    box->text.clear();
    for (const std::string& s : pages) box->text.push_back("* " + s);
    return box;
}

TextBox* scrCreateFaceBox(gd::Game& game, const std::string& text, int faceSprite, double faceFrame, int voice,
                          int font) {
    game.global("_face_dialog") = faceSprite;
    game.global("_face_index") = faceFrame;
    TextBox* box = createDialogueBox(game, font);
    if (!box) return nullptr;
    box->typeSnd = voice;
    box->text = {"* " + text};
    return box;
}

void TextBox::describe(gd::KindBuilder<TextBox>& b) {
    text_typer_fields(b);
    // Needs the shared typing fields registered above as well; closing has no entry in this list.
    b.field("max_page", &TextBox::max_page)
        .field("max_i", &TextBox::max_i)
        .field("complete", &TextBox::complete)
        .field("firstFrame", &TextBox::firstFrame)
        .field("draw_box", &TextBox::draw_box)
        .field("box_x", &TextBox::box_x)
        .field("box_y", &TextBox::box_y)
        .field("face_index", &TextBox::face_index)
        .field("face_x", &TextBox::face_x)
        .field("face_y", &TextBox::face_y)
        .field("up", &TextBox::up)
        .field("controllable", &TextBox::controllable)
        .field("controlCooldown", &TextBox::controlCooldown)
        .field("clean", &TextBox::clean)
        .field("instant", &TextBox::instant)
        .field("del", &TextBox::del)
        .field("questionSegment", &TextBox::questionSegment)
        .field("parent", &TextBox::parent)
        .field("battle", &TextBox::battle)
        .field("p", &TextBox::p);
}

}  // namespace gloam
