/*
 * Shows a chat line over the avatar of the player who sent it. scrBubbleChat finds the speaker and
 * fills the bubble, timer 1 then reveals one character per alarm, and timer 0 removes the bubble
 * after a last wait. Drawing looks the speaker up by id each time, so the bubble follows it and
 * goes away once the speaker is gone or out of view, or the room is the combat or shop room.
 */
#include "core/text/SpeechChat.h"

#include <cmath>

#include "core/core_util.h"
#include "core/text/speaker_info.h"
#include "core/text/text_defaults.h"

namespace gloam {

namespace {
constexpr int kVoiceRange = 90;     // farther speakers type silently
constexpr int kShownFrames = 120;   // after the last character
constexpr double kMaxHeight = 50;   // taller texts are not shown
}  // namespace

int checked_voice(gd::Game& game, int voice) {
    // Accepts only numbers of existing sounds in group 1, so a chat line cannot play other sounds
    // as a voice.
    const gd::SoundInfo* s = game.assets().sounds.byNumber(voice);
    return s && s->group == 1 ? voice : kVoiceDefault;
}

int checked_font(gd::Game& game, int font, int fallback) {
    return game.assets().fonts.byNumber(font) ? font : fallback;
}

void SpeechChat::onCreate() {
    persistent = true;
    alarm[1] = 1;
}

// margin widens the view on all sides: with a view 320 wide at x 0 and a margin of 20, speakers
// from -20 to 340 stay.
bool SpeechChat::speakerGoneOrFar(double margin) const {
    gd::Game& g = game();
    gd::Instance* s = g.find(object);
    if (!s) return true;
    if (in_room(g, "room_combat") || in_room(g, "room_shop")) return true;
    const gd::View& v = g.view(0);
    return s->x < v.x - margin || s->x > v.x + v.w + margin || s->y < v.y - margin || s->y > v.y + v.h + margin;
}

void SpeechChat::onAlarm(int n) {
    gd::Game& g = game();
    if (n == 0) {
        destroy();
        return;
    }
    if (n != 1) return;
    if (speakerGoneOrFar(100)) {
        destroy();
        return;
    }
    ++char_;
    const int len = gd::length(text);
    // The last character falls to the else branch: with length 3, counts 1 and 2 are handled here
    // and 3 starts the hold without a voice.
    if (char_ < len) {
        std::string c = gd::substr1(text, char_, 1);
        // These pause 4 frames whatever char_time is, and make no sound.
        if (c == "." || c == ",") {
            alarm[1] = 4;
        } else if (c == "#" || c == " ") {
            alarm[1] = char_time;
        } else {
            alarm[1] = char_time;
            bool nearby = own == 1;
            if (!nearby) {
                gd::Instance* me = find_player(g);
                gd::Instance* s = g.find(object);
                // The range is a square, not a circle: 90 off on both axes is still heard.
                nearby = me && s && std::fabs(s->x - me->x) <= kVoiceRange && std::fabs(s->y - me->y) <= kVoiceRange;
            }
            if (nearby) {
                const int voices[4] = {typeSnd, typeSnd1, typeSnd2, typeSnd3};
                g.playSound(voices[g.irandom(0, 3)]);
            }
        }
    } else {
        alarm[0] = kShownFrames;
    }
}

void SpeechChat::onDrawEnd() {
    gd::Game& g = game();
    if (g.textHeight(text, font) > kMaxHeight) {
        destroy();
        return;
    }
    if (speakerGoneOrFar(20)) {
        destroy();
        return;
    }
    // Not null here: speakerGoneOrFar would have returned true for a missing speaker.
    gd::Instance* s = g.find(object);
    SpeakerInfo info = speaker_info(s);
    double yOffset = info.yOffset;
    const std::string& name = info.playerName;
    double Y = s->y - yOffset - 3;
    // Measured on the full text, so the box keeps its size while characters appear; the name only
    // adds room and is not drawn.
    double W = g.textWidth("   " + name + "   #" + text, font);
    double H = g.textHeight(name + "#" + text, font);

    gd::Colour oldC = g.colour();
    double oldA = g.alpha();
    g.setColour(gd::kBlack);
    g.setAlpha(0.75);
    // Text is drawn at half scale, so a quarter of W is half its drawn width: W = 200 reaches 50
    // to each side, plus padding.
    g.drawRoundRect(s->x - W / 4 - 13, Y - H / 4 - 12, s->x + W / 4 + 10, Y + H / 4 - 13, false);
    g.setColour(gd::kWhite);
    g.setAlpha(1);
    g.setFont(font);
    g.setHAlign(gd::HAlign::Center);
    g.setVAlign(gd::VAlign::Middle);
    g.drawTextExt(s->x, s->y - yOffset - 15, gd::substr1(text, 1, char_), 0.5, 0.5, 0);
    g.setHAlign(gd::HAlign::Left);
    g.setVAlign(gd::VAlign::Top);
    g.setColour(oldC);
    g.setAlpha(oldA);
}

SpeechChat* scrBubbleChat(gd::Game& game, const std::string& text, double playerId, int font, int voice0,
                          int voice1, int voice2, int voice3) {
    int speaker = 0;
    int own = 0;
    if (playerId == own_player_id(game)) {
        if (gd::Instance* me = find_player(game)) speaker = me->id();
        own = 1;
    } else {
        if (gd::Instance* po = player_other_of(game, playerId)) speaker = po->id();
    }
    auto* b = dynamic_cast<SpeechChat*>(game.create("SpeechChat", 0, 0));
    if (!b) return nullptr;
    b->text = text;
    b->font = checked_font(game, font, kFontDialogue);
    b->typeSnd = checked_voice(game, voice0);
    b->typeSnd1 = checked_voice(game, voice1);
    b->typeSnd2 = checked_voice(game, voice2);
    b->typeSnd3 = checked_voice(game, voice3);
    b->object = speaker;  // 0 when nobody shows that player: removed at its first reveal
    b->own = own;
    b->playerid = playerId;
    // One bubble per player: a new line replaces the sender's earlier one.
    for (SpeechChat* o : game.all<SpeechChat>())
        if (o != b && o->playerid == playerId) o->destroy();
    return b;
}

void scrChatFont(gd::Game& game) {
    gd::Instance* me = find_player(game);
    // Without an avatar the dialogue font is used.
    game.setFont(me ? speaker_info(me).skin_font : kFontDialogue);
}

void SpeechChat::describe(gd::KindBuilder<SpeechChat>& b) {
    b.field("text", &SpeechChat::text)
        .field("font", &SpeechChat::font)
        .field("typeSnd", &SpeechChat::typeSnd)
        .field("typeSnd1", &SpeechChat::typeSnd1)
        .field("typeSnd2", &SpeechChat::typeSnd2)
        .field("typeSnd3", &SpeechChat::typeSnd3)
        .field("object", &SpeechChat::object)
        .field("playerid", &SpeechChat::playerid)
        .field("char", &SpeechChat::char_)
        .field("char_time", &SpeechChat::char_time);
}

}  // namespace gloam
