/*
 * Runs monsters that talk before they fight, a training dummy and a battle starter driven by
 * number keys. User event 0 is a talk and user event 1 handles the outcome of a battle, while
 * `speechi` carries the step of the conversation from one talk to the next. Monster numbers go
 * into `enemyList` before a battle is started or queued. Afterwards the `killCount` global decides
 * whether the talker is removed or stays and speaks.
 */
#include "world/talk_fight.h"

#include "battle/battle.h"
#include "core/Event.h"
#include "core/game_lists.h"
#include "core/player_helpers.h"
#include "core/text/QuestionBox.h"
#include "core/text/TextBox.h"
#include "world/builtin_texts.h"

namespace gloam {

namespace {

// Each row is used twice: registration makes a kind from it, and creation looks it up again by
// that name. With the last flag set, talk() returns before it reads the decline flags or the
// line-before-battle flag, so those have no effect in the OverworldTemplate row.
constexpr TalkFightRule kRules[] = {
    // kind, look, monster, line before battle, fights on decline, silent decline, silent after flight, no question
    {"SmeetOverworld", "sprSmeetOverworld", 133, true, false, false, true, false},
    {"SagarcellaOverworld", "sprSagarcellaOverworld", 149, true, true, false, false, false},
    {"PlimpOverworld", "sprPlimpOverworld", 144, false, false, false, false, false},
    {"MebOverworld", "sprMebOverworld", 127, false, false, false, false, false},
    {"LacrimoeOverworld", "sprLacrimoeOverworld", 137, false, false, true, false, false},
    {"WobbrelOverworld", "sprWobbrelOverworld", 153, false, false, false, false, false},
    {"OverworldTemplate", "sprTemplateOverworld", 170, true, false, false, false, true},
};
constexpr int kDummy = 172;
constexpr int kTestMonsters[] = {127, 133, 137, 141, 144};  // Meb, Smeet, Lacrimoe, Dopple, Plimp

void append_monster(gd::Game& g, int number) {
    const gd::Value monster{static_cast<double>(number)};
    if (auto* list = list_of(g, "enemyList")) list->push_back(monster);
}

}  // namespace

// The row is matched by exact kind name. Without a match `rule` stays null, the sprite is left
// alone and onUser ignores every event, so talk() and afterBattle() can use `rule` unchecked.
void TalkFightMonster::onCreate() {
    Interactible::onCreate();
    sound = 53;
    spared = 0;
    for (const TalkFightRule& r : kRules)
        if (kind().name == r.kind) rule = &r;
    if (rule) sprite_index = game().spriteNumber(rule->sprite);
    image_speed = 0.1;
}

// The lookup itself is the test: a std::logic_error, which includes std::out_of_range, means the
// field is absent. Other exceptions pass through to the caller.
bool TalkFightMonster::has(const char* field) const {
    try {
        builtin_pages(game(), kind().name, field);
        return true;
    } catch (const std::logic_error&) {
        return false;
    }
}

const std::string& TalkFightMonster::line(const char* field) const { return builtin_text(game(), kind().name, field); }

void TalkFightMonster::onUser(int n) {
    if (!rule) return;
    if (n == 0) talk();
    if (n == 1) afterBattle();
}

void TalkFightMonster::talk() {
    gd::Game& g = game();
    player_stop(g);
    const std::string& k = kind().name;
    if (rule->noQuestion) {
        if (speechi == 0) {
            scrCreateTextBox(g, this, builtin_pages(g, k, "opening"));
            speechi = 1;
        } else {  // every later talk fights, behind its line
            talk_line("agree");
        }
        return;
    }
    if (speechi == 0) {
        // The second opening needs both a survived battle and an `opening2` text; the prompt must
        // switch with it so that question and greeting match.
        const bool second = spared == 1 && has("opening2");
        scrCreateTextBox(g, this, builtin_pages(g, k, second ? "opening2" : "opening"));
        scrAddQuestionEvent(g, this, line(second ? "prompt2" : "prompt"), line("yes"), line("no"));
        speechi = 1;
        return;
    }
    // The first answer is stored as 0. A missing value reads as 1 and so counts as declining.
    const bool agreed = g.globalOr("question", 1).num() == 0;
    // Sagarcella with answer 1 still enters here and fights behind its "decline" line. Plimp with
    // answer 0 enters too, but appends 144 and starts at once. Lacrimoe with answer 1 falls to the
    // silent branch, and Plimp with answer 1 to the "decline" box.
    if (agreed || rule->fightsOnDecline) {
        if (rule->lineBeforeBattle) {
            talk_line(agreed ? "agree" : "decline");
        } else {
            append_monster(g, rule->monster);
            battle_start(g);
            scr_talk_after_combat(g, this);
        }
    } else if (rule->silentDecline) {
        g.global("playable") = 1;
    } else {
        scrCreateTextBox(g, this, {line("decline")});
    }
    // Back to the start, so the talk after this one asks again instead of reusing the old answer.
    speechi = 0;
}

void TalkFightMonster::talk_line(const char* field) {
    gd::Game& g = game();
    scrCreateTextBox(g, this, {line(field)});
    append_monster(g, rule->monster);
    scr_add_battle_event(g, this);
}

// A kill removes the monster without a box, so the avatar is freed here. Otherwise the monster
// stays and picks its closing line from the way the battle ended.
void TalkFightMonster::afterBattle() {
    gd::Game& g = game();
    if (g.globalOr("killCount", 0).num() > 0) {
        g.global("playable") = 1;
        destroy();
        return;
    }
    // Set before the flight check, so running away counts as survival too.
    if (kind().name == "LacrimoeOverworld") spared = 1;
    const bool fled = g.globalOr("lastAction", "").str() == "flee";
    if (fled && rule->silentAfterFlight) return;  // the return to the room frees the avatar
    // A monster without its own "fled" text uses "spared" after a flight as well.
    const char* field = fled && has("fled") ? "fled" : "spared";
    scrCreateTextBox(g, this, builtin_pages(g, kind().name, field));
}

void obj_dummy::onCreate() {
    Interactible::onCreate();
    sound = 53;
    text.clear();
    sprite_index = game().spriteNumber("sprDummyOverworld");
    // State 0 leaves `text` empty, which onUser takes as the sign to fight; 1 means killed, 2
    // means it survived and now only talks.
    const int state = game().globalOr("dummyExists", 0).i();
    if (state == 1) destroy();
    else if (state == 2) text = builtin_text(game(), "obj_dummy", "alive");
}

void obj_dummy::onUser(int n) {
    gd::Game& g = game();
    if (n == 0) {
        player_stop(g);
        if (speechi == 0) {
            if (!text.empty()) {
                scrCreateTextBox(g, this, {text});
            } else {
                append_monster(g, kDummy);
                battle_start(g);
                scr_talk_after_combat(g, this);
            }
            // The next talk takes the other branch, which only frees the avatar and returns to
            // step 0.
            speechi += 1;
        } else {
            g.global("playable") = 1;
            speechi = 0;
        }
    } else if (n == 1) {
        if (g.globalOr("killCount", 0).num() == 0) {
            player_stop(g);
            scrCreateTextBox(g, this, {builtin_text(g, "obj_dummy", "dots")});
            // The global makes a dummy created later start with its "alive" text, while this
            // instance goes on with "after". Filling `text` also stops it from fighting again.
            g.global("dummyExists") = 2;
            text = builtin_text(g, "obj_dummy", "after");
            speechi = 0;
        } else {
            if (g.kind("Letter"))
                for (gd::Instance* l : g.all("Letter")) l->destroy();
            g.global("playable") = 1;
            g.global("dummyExists") = 1;
            destroy();
        }
    }
}

void IntroGuy::onCreate() {
    count = 0;
    sprite_index = game().spriteNumber("sprIntroGuy");
}

void IntroGuy::onStep() {
    gd::Game& g = game();
    for (int k = 1; k <= 3; ++k) {
        // `count` is tested inside the loop, so if keys 1 and 3 go down in the same step only the
        // battle for key 1 starts.
        if (count != 0 || !g.input().pressed('0' + k)) continue;
        count = 1;
        // The draws are independent, so key 3 may add the same monster more than once. The bounds
        // 0 and 4 must follow the size of kTestMonsters.
        for (int m = 0; m < k; ++m) append_monster(g, kTestMonsters[g.irandom(0, 4)]);
        battle_start(g);
    }
}

void register_talk_fight(gd::Game& game) {
    for (const TalkFightRule& r : kRules) {
        auto b = game.addKind<TalkFightMonster>(r.kind, "Interactible");
        b.field("sound", &TalkFightMonster::sound).field("spared", &TalkFightMonster::spared);
    }
    {
        auto b = game.addKind<obj_dummy>("obj_dummy", "Interactible");
        b.field("sound", &obj_dummy::sound).field("text", &obj_dummy::text);
    }
    {
        auto b = game.addKind<IntroGuy>("IntroGuy");
        b.field("count", &IntroGuy::count);
    }
}

}  // namespace gloam
