#include "battle/PlayerEnemy.h"

#include <algorithm>
#include <cmath>

#include "battle/BattleWindowCont.h"
#include "battle/TurnCont.h"
#include "battle/battle_texts.h"
#include "battle/battle_util.h"
#include "battle/pvp.h"
#include "core/core_util.h"
#include "core/draw_helpers.h"
#include "platform/service/svc.h"
#include "player/skin_tables.h"

namespace gloam {

namespace {

constexpr int kActSkipTurn = 73, kActPvpTalk = 75;
constexpr int kPlayerHeart = 256, kPlayerOtherHeart = 257;
constexpr int kClientVersion = 160;
constexpr int kTimerTick = 30;  // frames per death-timer second
// How long the opponent may take to appear in the duel session before this side gives up
// on it: it joins on its own begin message, which may come well after this side's.
constexpr int kArrivalFrames = 300;
constexpr double kLineWidth = 400;
const char* const kTalkText = "Please don't type any kind of#bad words here.[w:15]#Thank you.";

std::int64_t as_id(double v) { return static_cast<std::int64_t>(v); }

// A peer's published number as a whole number in lo..hi (0 when it is not a number).
int peer_int(gd::Game& g, double id, const char* key, int lo, int hi) {
    const double v = svc_other_get_real(g, as_id(id), key);
    return std::isfinite(v) ? static_cast<int>(std::clamp(v, static_cast<double>(lo), static_cast<double>(hi))) : 0;
}

// The duel pattern of a skin; a skin with no row (or an unknown one) plays the default
// skin's, so an attack phase always runs a duel pattern that ends the turn.
int duel_pattern(gd::Game& g, double skin) {
    const int p = pvp_of(g, skin);
    return p != 0 ? p : pvp_of(g, 0);
}

}  // namespace

void PlayerEnemy::onCreate() {
    Enemy::onCreate();
    gd::Game& g = game();
    PlayerID = g.globalOr("lastID", 0).num();
    PlayerSkinSelf = g.globalOr("skin", 0).num();
    PlayerSkinOutfitSelf = g.globalOr("Outfit", 0).num();
    name = svc_other_get_string(g, as_id(PlayerID), "name");
    if (name.empty()) name = g.globalOr("lastOpponent", "").str();
    maxHP = svc_other_get_real(g, as_id(PlayerID), "maxHP");
    hp = svc_other_get_real(g, as_id(PlayerID), "HP");
    sparable = 0;
    fleeable = 0;
    drop = 0;
    dropItem = 0;
    hpDisplayOffset = 140;
    speechX = 80;
    speechY = -80;
    acts.clear();
    if (!g.isAndroid()) acts.push_back(ActEntry{"Talk", kTalkText, kActPvpTalk});
    acts.push_back(ActEntry{"Skip Turn", "", kActSkipTurn});
    pvpState = g.globalOr("user", 0).i() == DuelGuest ? DuelTheirMove : DuelMyMove;
    pvpState2 = 0;
    fleeTimer = 60;
    turnRequested = 0;
    seen = waited = lookRead = 0;
    read_look();
    response = {""};
    opener = {state_line()};
    flavor = {state_line()};
    alarm[1] = kTimerTick;
}

// Skin, outfit and the tables they choose: read once, when the opponent's values are there.
void PlayerEnemy::read_look() {
    gd::Game& g = game();
    const std::int64_t id = as_id(PlayerID);
    if (!lookRead && svc_other_find_by_name(g, name) >= 0 && svc_other_get_real(g, id, "room") == g.roomNumber("room_pvp"))
        lookRead = 1;
    PlayerSkin = svc_other_get_real(g, id, "skin");
    PlayerSkinOutfit = svc_other_get_real(g, id, "outfit");
    const int sprite = pvp_sprite_of(g, PlayerSkin, PlayerSkinOutfit);
    sprite_index = deadSprite = spareSprite = sprite;
    image_speed = 0.5;
    image_xscale = image_yscale = 2;
    moves = {AttackEntry{duel_pattern(g, PlayerSkin), 200, 130, 320, 320},
             AttackEntry{duel_pattern(g, PlayerSkinSelf), 200, 130, 320, 320}};
}

std::string PlayerEnemy::state_line() const {
    gd::Game& g = game();
    const std::string line = pvpState == DuelMyMove ? name + " is ready!"
                                                    : name + " is preparing their attacks!#* Waiting attack signal...";
    return string_wordwrap_width(g, line, kLineWidth, gd::Value("#"), true);
}

void PlayerEnemy::onStep() {
    gd::Game& g = game();
    // Turns that came while this side was still on its way in.
    for (int n = pvp_take_early_turns(g); n > 0 && alive(); --n) pvp_turn_received(g);
    // Its own shake pass, then the base's: the shake runs twice a frame.
    enemy_update();
    if (!alive()) return;
    enemy_update();
    const std::int64_t id = as_id(PlayerID);
    maxHP = svc_other_get_real(g, id, "maxHP");
    hp = svc_other_get_real(g, id, "HP");
    // Presence: gone from the duel session once it had been there (or never came). It counts
    // as there only once it stands in the duel room: right after the session change the list
    // of other players can still hold it from the shared world.
    const bool present = !name.empty() && svc_other_find_by_name(g, name) >= 0;
    if (present && svc_other_get_real(g, id, "room") == g.roomNumber("room_pvp")) {
        if (!lookRead) read_look();
        seen = 1;
    } else if (!seen) {
        ++waited;
    }
    const bool gone = !present && (seen || waited >= kArrivalFrames);
    // A duel already ending (a spare, the death timer) gives no victory.
    if (gone && !any_of(g, "VictoryObject") && !any_of(g, "CombatEnder")) {
        win();
        return;
    }
    flavor = {state_line()};
    perform(MonFlavour);
    svc_configure(g, 1, kClientVersion, kPlayerHeart, kPlayerOtherHeart);
}

void PlayerEnemy::win() {
    gd::Game& g = game();
    clear_battle_texts(g);
    destroy();
    TurnCont* t = turn_cont(g);
    if (t && t->turn == EnemyTurn) {
        advanceTurnPVP(g);
        clear_battle_texts(g);
    }
    if (g.kind("VictoryObject")) g.create("VictoryObject");
    if (g.kind("CombatEnder")) g.create("CombatEnder");
}

void PlayerEnemy::onAlarm(int n) {
    if (n != 1) return;
    gd::Game& g = game();
    alarm[1] = kTimerTick;
    TurnCont* t = turn_cont(g);
    const bool attacking = t && t->turn == EnemyTurn;
    if (pvpState != DuelTheirMove || attacking) return;
    fleeTimer -= 1;
    // The waiting side leaves; the slow one then sees it gone and wins.
    if (fleeTimer <= 0 && !any_of(g, "CombatEnder") && g.kind("CombatEnder")) g.create("CombatEnder");
}

void PlayerEnemy::onUser(int n) {
    gd::Game& g = game();
    switch (n) {
    case MonFlavour:
        if (gd::Instance* menu = battle_menu(g))
            menu->set("mainText", sparable == 1 ? name + " is sparing you!" : flavor.empty() ? "" : flavor[0]);
        break;
    case MonChooseAttack: attack_i = pvpState == DuelMyMove ? 0 : 1; break;
    default: Enemy::onUser(n); break;
    }
}

void PlayerEnemy::onDrawGuiEnd() {
    gd::Game& g = game();
    const gd::Colour c = g.colour();
    g.setColour(gd::kWhite);
    g.drawRect(32, 20, 220, 110, false);
    g.setColour(gd::kBlack);
    g.drawRect(37, 25, 215, 105, false);
    g.setColour(c);
    g.setFont("bit_thin");
    const std::int64_t id = as_id(PlayerID);
    const int nameColour = peer_int(g, PlayerID, "name_color", 0, 0xFFFFFF);
    const gd::Colour tint = nameColour != 0 ? static_cast<gd::Colour>(nameColour) : gd::kWhite;
    const double line = g.textHeight("A");
    const std::string level = gd::Value(svc_other_get_real(g, id, "Level")).str();
    g.drawTextColour(47, 37, "[LV " + level + "] - " + string_limit(name, 12, ""), tint, 1);
    g.drawTextColour(47, 37 + line, "HP " + gd::Value(hp).str() + " / " + gd::Value(maxHP).str(),
                     gd::makeColour(0, 255, 0), 1);
    TurnCont* t = turn_cont(g);
    if (pvpState == DuelTheirMove && !(t && t->turn == EnemyTurn))
        g.drawTextColour(47, 37 + 2 * line, "Death Timer: " + gd::Value(fleeTimer).str() + "s",
                         fleeTimer <= 10 ? gd::kRed : gd::kWhite, 1);
}

void PlayerOtherHeart::onCreate() {
    sprite_index = game().spriteNumber("sprHeart");
    image_speed = 0;
}

void PlayerOtherHeart::onStep() {
    gd::Game& g = game();
    PlayerID = player_id;
    active = peer_int(g, PlayerID, "soul_active", -1000000, 1000000);
    PVPactive = peer_int(g, PlayerID, "pvp_active", -1000000, 1000000);
}

// Only the actor sees the defender's heart, at half opacity inside the box.
void PlayerOtherHeart::onDraw() {
    gd::Game& g = game();
    PlayerID = player_id;
    if (!in_room(g, "room_pvp") || active != 1 || PVPactive != 0 || g.currentView() != 1) return;
    const double angle = svc_other_get_real(g, as_id(PlayerID), "soul_type") == 0 ? 180 : 0;
    g.drawSpriteExt(g.spriteNumber("sprHeart"), 0, x, y, 1, 1, angle, gd::kWhite, 0.5);
}

void PlayerEnemy::describe(gd::KindBuilder<PlayerEnemy>& b) {
    b.field("PlayerID", &PlayerEnemy::PlayerID)
        .field("PlayerSkin", &PlayerEnemy::PlayerSkin)
        .field("PlayerSkinOutfit", &PlayerEnemy::PlayerSkinOutfit)
        .field("PlayerSkinSelf", &PlayerEnemy::PlayerSkinSelf)
        .field("PlayerSkinOutfitSelf", &PlayerEnemy::PlayerSkinOutfitSelf)
        .field("pvpState", &PlayerEnemy::pvpState)
        .field("pvpState2", &PlayerEnemy::pvpState2)
        .field("fleeTimer", &PlayerEnemy::fleeTimer)
        .field("turnRequested", &PlayerEnemy::turnRequested)
        .field("seen", &PlayerEnemy::seen)
        .field("waited", &PlayerEnemy::waited)
        .field("lookRead", &PlayerEnemy::lookRead);
}

void PlayerOtherHeart::describe(gd::KindBuilder<PlayerOtherHeart>& b) {
    b.field("player_id", &PlayerOtherHeart::player_id)
        .field("name", &PlayerOtherHeart::name)
        .field("PlayerID", &PlayerOtherHeart::PlayerID)
        .field("active", &PlayerOtherHeart::active)
        .field("PVPactive", &PlayerOtherHeart::PVPactive);
}

void register_player_enemy(gd::Game& game) {
    game.addDescribed<PlayerEnemy>("PlayerEnemy", "Enemy");
    game.addDescribed<PlayerOtherHeart>("PlayerOtherHeart");
}

}  // namespace gloam
