/*
 * Fills a monster from its table row and lets the row's selectors replace some of Enemy's event
 * handling. Enemy's creation runs first, so a monster without a record keeps those defaults, and
 * events that no selector claims go on to Enemy.
 */
#include "battle/Monster.h"

#include <cctype>

#include "battle/battle_util.h"
#include "core/GlobalCont.h"
#include "core/core_util.h"
#include "core/text/SpeechBubble.h"

namespace gloam {

namespace {
// Gives pool something lasting to refer to when the record or the pool is missing.
const std::vector<std::string> kNoLines;
}

const std::vector<std::string>& Monster::pool(const std::string& name) const {
    const MonsterRecord* r = record();
    if (!r) return kNoLines;
    auto it = r->pools.find(name);
    return it == r->pools.end() ? kNoLines : it->second;
}

std::string Monster::pool_line(const std::string& name) {
    const auto& lines = pool(name);
    return lines.empty() ? std::string() : lines[game().irandom(0, static_cast<int>(lines.size()) - 1)];
}

void Monster::say(const std::vector<std::string>& pages) { scrSpeechBubble(game(), this, pages); }

void Monster::write_main_text(const std::string& line) {
    if (gd::Instance* menu = battle_menu(game())) menu->set("mainText", line);
}

int Monster::kin_count() const { return game().count(kind().name); }

void Monster::onCreate() {
    Enemy::onCreate();
    gd::Game& g = game();
    const MonsterRecord* r = record();
    if (!r) return;
    deadSprite = r->deadSprite;
    spareSprite = r->spareSprite;
    drop = r->drop;
    dropItem = r->dropItem;
    hpDisplayOffset = r->hpDisplayOffset;
    speechX = r->speechX;
    speechY = r->speechY;
    lifetime = r->lifetime;
    wiggle = r->wiggle;
    text_speed = r->text_speed;
    image_xscale = image_yscale = r->scale;
    name = r->name;
    def = r->def;
    atk = r->atk;
    maxHP = r->maxHP;
    hp = maxHP;
    // Both values are copied, so the monster can start below its maximum.
    if (r->hpFromPlayer)
        if (GlobalCont* gc = global_cont(g)) {
            maxHP = gc->maxHP;
            hp = gc->hp;
        }
    sparable = 0;
    fleeable = r->fleeable;
    moves = r->moves;
    acts = r->acts;
    // The check text is built from the name: capitals, then the row's figures and lines.
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The row must have at least one act. A monster named Blob with " - 1 ATK 1 DEF" gets "BLOB -
    // 1 ATK 1 DEF"; the change is made in this monster's own copy.
    acts[0].text = upper + acts[0].text;
    opener = r->opener;
    flavor = r->flavor;
    response = r->response;
    if (r->sprite >= 0) {
        sprite_index = r->sprite;
        image_speed = r->animation;
    }
    passes = r->passes;
    place_in_row(g.roomHeight() / 4.0 + r->rowY);
    // Applied late, so these values override the ones above, but the check text and position are
    // already built and don't follow them.
    for (const auto& [field, v] : r->fields) set(field, v);
    if (r->setsLastName) g.global("lastName") = name;
}

void Monster::onStep() {
    // Two passes make the hit shake run twice as fast. The alive test stops the loop if a pass
    // removed the monster.
    for (int k = 0; k < passes && alive(); ++k) enemy_update();
}

void Monster::onUser(int n) {
    gd::Game& g = game();
    const MonsterRecord* r = record();
    if (r && n == MonChooseAttack && r->choose == "after_act") {
        // Row 1 is used only when the last action matches and a second row exists, otherwise row
        // 0.
        attack_i = g.globalOr("lastAction", "").str() == r->afterAct && moves.size() > 1 ? 1 : 0;
        return;
    }
    // While sparable is not 1, the event falls through to Enemy's random flavor line.
    if (r && n == MonFlavour && r->flavour == "sparable" && sparable == 1) {
        write_main_text(pool_line("sparable"));
        return;
    }
    if (r && n == MonOpener && r->openerRule == "first") {
        if (!opener.empty()) write_main_text(opener[0]);
        return;
    }
    Enemy::onUser(n);
}

void Monster::describe(gd::KindBuilder<Monster>&) {}

}  // namespace gloam
