// Duels between two real clients on a loopback server, by key presses frame by frame: the
// challenge on the challenge screen, the turns with both sides' DuelState after each, and
// every ending (loss and win, spare, the death timer), the duel record and its highscores,
// and a third client's forged duel messages.
#include "battle/PlayerEnemy.h"
#include "battle/PlayerHeart.h"
#include "battle/PlayerMenuCont.h"
#include "battle/TurnCont.h"
#include "battle/pvp.h"
#include "core/GlobalCont.h"
#include "core/text/TextBox.h"
#include "online/zov_save.h"
#include "online/zov_session.h"
#include "player/skin_tables.h"
#include "server/storage.h"
#include "tests/online/online_fixture.h"

using namespace gloam;

namespace online_test {
namespace {

double score(const std::string& db, const std::string& name, int list) {
    auto store = gd::server::openSqlite(db);
    auto acct = store->accountByName(name);
    auto s = acct ? store->score(list, acct->id) : std::nullopt;
    return s ? *s : -1;
}

class onlineDuel : public OnlineTest {
protected:
    // Bobby challenges, Alice accepts.
    Peer* host = nullptr;
    Peer* guest = nullptr;

    Peer& player(const std::string& name, double x) {
        Peer& p = open(name, kRoomA, x, 100);
        for (const char* k : {"GlobalCont", "KeyCont", "Event"})
            if (!p.g().exists(k)) p.g().create(k);
        p.g().global("playable") = 1;
        p.g().global("Level") = 1;
        // Enough HP to stand still through every attack of a long duel.
        p.g().first<GlobalCont>()->hp = 99;
        return p;
    }
    void SetUp() override {
        guest = &player("alice", 100);
        host = &player("bobby", 140);
        join_overworld_session(guest->g());
        ASSERT_TRUE(until([&] { return svc_session_current(guest->g()) >= 0; }));
        join_overworld_session(host->g());
        ASSERT_TRUE(until([&] {
            return sameSession() && svc_other_find_by_name(host->g(), "alice") >= 0 &&
                   svc_other_find_by_name(guest->g(), "bobby") >= 0 &&
                   svc_other_get_real(host->g(), guest->id(), "room") == kRoomA &&
                   svc_other_get_real(guest->g(), host->id(), "room") == kRoomA;
        }));
    }

    static PlayerEnemy* opp(Peer& p) { return p.g().first<PlayerEnemy>(); }
    static PlayerMenuCont* menu(Peer& p) { return p.g().first<PlayerMenuCont>(); }
    static TurnCont* turn(Peer& p) { return p.g().first<TurnCont>(); }
    static int duelRoom(Peer& p) { return p.g().roomNumber("room_pvp"); }
    static int state(Peer& p) { return opp(p) ? opp(p)->pvpState : -1; }
    // The player's turn with its menu open, nothing of a choice left.
    static bool menuOpen(Peer& p) {
        gd::Game& g = p.g();
        return g.roomIndex() == duelRoom(p) && opp(p) && menu(p) && menu(p)->active == 1 &&
               menu(p)->page == PageMain && turn(p) && turn(p)->turn == PlayerTurn && !g.exists("PVPStarter") &&
               !g.exists("EnemyAttack") && !g.exists("PlayerAttackCont") && !g.exists("PlayerActCont");
    }
    static std::string describe(Peer& p) {
        gd::Game& g = p.g();
        std::string out = p.name + ": room " + std::to_string(g.roomIndex()) + " state " + std::to_string(state(p));
        if (opp(p)) out += " state2 " + std::to_string(opp(p)->pvpState2) + " requested " + std::to_string(opp(p)->turnRequested);
        if (turn(p)) out += " turn " + std::to_string(turn(p)->turn);
        if (menu(p)) out += " menu active " + std::to_string(menu(p)->active) + " page " + std::to_string(menu(p)->page);
        for (const char* k : {"PVPStarter", "EnemyAttack", "PlayerAttackCont", "PlayerActCont", "CombatInput", "TextBox", "SpeechBubble", "CombatEnder"})
            if (g.exists(k)) out += std::string(" +") + k;
        return out;
    }
    // The texts of the screen overlay in the last frame.
    static bool overlayShows(Peer& p, const std::string& text) {
        for (const auto& d : p.g().drawList())
            if (d.op == gd::DrawOp::Text && d.view == -1 && d.text == text) return true;
        return false;
    }
    bool bothAtMenu() { return menuOpen(*host) && menuOpen(*guest); }
    void key(Peer& p, const char* k) {
        p.t->press(k);
        for (int n = 0; n < 2; ++n)
            for (auto* t : games()) t->run(1);
    }
    void typeLine(Peer& p, const std::string& text) {
        p.t->backend().addCommand(p.g().frame() + 1, "type " + text);
        for (int n = 0; n < 2; ++n)
            for (auto* t : games()) t->run(1);
    }
    // The challenge screen on both sides, as the player's menu opens it; beforeAccept runs
    // on the accepter's side just before its Enter.
    void challengeAndAccept(const std::function<void()>& beforeAccept = {}) {
        host->g().create("PVPMenu");
        typeLine(*host, "alice");
        key(*host, "ENTER");
        ASSERT_TRUE(until([&] { return svc_other_get_string(guest->g(), host->id(), "pvpStatusFight") == "alice"; }));
        guest->g().create("PVPMenu");
        typeLine(*guest, "bobby");
        if (beforeAccept) beforeAccept();
        key(*guest, "ENTER");
    }
    void startDuel() {
        challengeAndAccept();
        ASSERT_TRUE(until([&] { return bothAtMenu(); }, 60)) << "both sides reach their first player turn";
        EXPECT_EQ(host->g().global("user").num(), DuelHost);
        EXPECT_EQ(guest->g().global("user").num(), DuelGuest);
        EXPECT_EQ(svc_session_current(host->g()), svc_session_current(guest->g()));
    }
    void chooseButton(Peer& p, int button) {
        for (int k = 0; k < 4 && menu(p)->x_index != button; ++k) key(p, "RIGHT");
        key(p, "Z");
    }
    // The same on one client only, the other standing still.
    static void chooseButtonOnly(Peer& p, int button) {
        for (int k = 0; k < 4 && menu(p)->x_index != button; ++k) {
            p.t->press("RIGHT");
            p.t->run(2);
        }
        p.t->press("Z");
        p.t->run(2);
    }
    // FIGHT with the cursor stopped near the bar's centre.
    void fight(Peer& p) {
        chooseButton(p, 0);
        key(p, "Z");  // the opponent
        ASSERT_TRUE(until([&] { return p.g().exists("PlayerAttack"); }, 15));
        ASSERT_TRUE(until([&] { gd::Instance* c = p.g().first("PlayerAttack"); return !c || c->x >= 300; }, 15));
        key(p, "Z");
    }
    // An act of the opponent's list: 0 Talk, 1 Skip Turn.
    void act(Peer& p, int row) {
        chooseButton(p, 1);
        key(p, "Z");  // the opponent
        for (int k = 0; k < row; ++k) key(p, "RIGHT");
        key(p, "Z");
    }
    void spare(Peer& p) {
        chooseButton(p, 3);
        key(p, "Z");
    }
    // One whole turn: after the choice both sides play the attack and return to the menu with
    // the roles swapped.
    void expectTurnPassed(Peer& actor, Peer& defender) {
        ASSERT_TRUE(until([&] { return state(actor) == DuelTheirMove && bothAtMenu(); }, 60))
            << describe(actor) << "\n" << describe(defender);
        EXPECT_EQ(state(actor), DuelTheirMove);
        EXPECT_EQ(state(defender), DuelMyMove);
        EXPECT_EQ(opp(actor)->pvpState2, 0);
        EXPECT_EQ(opp(defender)->pvpState2, 0);
    }
    bool inOverworld(Peer& p) {
        return p.g().roomIndex() == kRoomA && p.g().global("gameState").num() == 0 && !p.g().exists("CombatEnder") &&
               svc_session_type(p.g(), svc_session_current(p.g())) == session_overworld;
    }
};

TEST_F(onlineDuel, TurnsPassOnEveryChoiceAndTheSpareEndsItWithoutARecord) {
    startDuel();
    // The challenger moves first and is ready; the accepter waits with its death timer shown.
    EXPECT_EQ(state(*host), DuelMyMove);
    EXPECT_EQ(state(*guest), DuelTheirMove);
    EXPECT_EQ(opp(*host)->name, "alice");
    EXPECT_EQ(opp(*guest)->name, "bobby");
    EXPECT_EQ(menu(*host)->mainText.str(), "alice is ready!");
    EXPECT_EQ(menu(*guest)->mainText.str(), "bobby is preparing their attacks!#* Waiting attack signal...");
    EXPECT_EQ(host->g().roomIndex(), duelRoom(*host));
    // The information boxes: the waiting side's death timer only.
    EXPECT_TRUE(overlayShows(*guest, "[LV 1] - bobby"));
    EXPECT_TRUE(overlayShows(*guest, "HP 99 / 20"));
    EXPECT_TRUE(overlayShows(*guest, "Death Timer: 60s"));
    EXPECT_TRUE(overlayShows(*host, "[LV 1] - alice"));
    EXPECT_FALSE(overlayShows(*host, "Death Timer: 60s"));

    // The waiting side's confirm key is refused.
    key(*guest, "Z");
    EXPECT_EQ(menu(*guest)->page, PageMain);

    fight(*host);
    ASSERT_TRUE(until([&] { return turn(*guest)->turn == EnemyTurn && guest->g().exists("EnemyAttack"); }, 60));
    // The defender dodges the challenger's pattern, its bullets hurting by the published damage.
    const double dealt = svc_other_get_real(guest->g(), host->id(), "lastDamage");
    EXPECT_GE(dealt, 1);
    EXPECT_LE(dealt, 4);
    for (gd::Instance* b : guest->g().all("stickAttack")) EXPECT_EQ(b->get("dmg").num(), dealt);
    EXPECT_EQ(guest->g().first<PlayerHeart>()->PVPactive, 0);
    ASSERT_TRUE(until([&] { return host->g().exists("EnemyAttack"); }, 20));
    EXPECT_EQ(host->g().first<PlayerHeart>()->PVPactive, 1) << "the actor watches a replay";
    EXPECT_TRUE(host->g().exists("PlayerOtherHeart")) << "and sees the defender's heart";
    EXPECT_FALSE(host->g().exists("PlayerOther"));
    expectTurnPassed(*host, *guest);

    // Skip Turn reaches the advance request twice: it still passes the turn once.
    act(*guest, 1);
    expectTurnPassed(*guest, *host);

    // Talk: the line goes to the opponent's bubble, the turn passes once.
    act(*host, 0);
    ASSERT_TRUE(host->g().exists("CombatInput"));
    typeLine(*host, "good luck");
    key(*host, "ENTER");
    ASSERT_TRUE(until([&] { return guest->g().exists("SpeechBubblePVP"); }, 20));
    expectTurnPassed(*host, *guest);

    // A refused Spare offers it: the other side's opponent is sparable and says so.
    spare(*guest);
    ASSERT_TRUE(until([&] { return opp(*host)->sparable == 1; }, 20));
    expectTurnPassed(*guest, *host);
    EXPECT_EQ(menu(*host)->mainText.str(), "alice is sparing you!");

    // The spare of an opponent that offered it ends the duel on both sides with no record
    // and no victory, though the sparing side leaves the duel session first.
    const double hostGold = host->g().globalOr("G", 0).num(), guestGold = guest->g().globalOr("G", 0).num();
    spare(*host);
    ASSERT_TRUE(until([&] { return inOverworld(*host) && inOverworld(*guest); }, 60));
    for (Peer* p : {host, guest}) {
        EXPECT_EQ(p->g().global("pvpWins").num(), 0) << p->name;
        EXPECT_EQ(p->g().global("pvpLoses").num(), 0) << p->name;
        EXPECT_EQ(p->g().global("lastID").num(), 0) << p->name;
        EXPECT_FALSE(p->g().exists("VictoryObject")) << p->name;
        EXPECT_EQ(p->player()->get("onlineState").str(), "normal");
    }
    EXPECT_EQ(host->g().globalOr("G", 0).num(), hostGold);
    EXPECT_EQ(guest->g().globalOr("G", 0).num(), guestGold);
    EXPECT_EQ(host->player()->x, 140);
    EXPECT_EQ(guest->player()->x, 100);
}

TEST_F(onlineDuel, TheLoserCountsALossTheWinnerAWinAndBothReachTheHighscores) {
    startDuel();
    // Alice is down to her last point: the first bullet of Bobby's attack ends her.
    fight(*host);
    ASSERT_TRUE(until([&] { return turn(*guest)->turn == EnemyTurn; }, 60));
    menu(*guest)->hp = 1;
    ASSERT_TRUE(until([&] { return guest->g().exists("GameOver"); }, 60));
    EXPECT_EQ(guest->g().global("pvpLoses").num(), 1);
    // Bobby sees her leave the duel session and wins.
    ASSERT_TRUE(until([&] { return host->g().exists("VictoryObject") || inOverworld(*host); }, 60));
    ASSERT_TRUE(until([&] { return inOverworld(*host); }, 60));
    EXPECT_EQ(host->g().global("pvpWins").num(), 1);
    EXPECT_EQ(host->g().global("pvpLoses").num(), 0);
    // The loser reloads from its record in the shared world.
    ASSERT_TRUE(until([&] {
        return !guest->g().exists("GameOver") && svc_session_type(guest->g(), svc_session_current(guest->g())) == session_overworld;
    }, 60));
    EXPECT_EQ(guest->g().global("pvpWins").num(), 0);

    // Saving at a save point writes the duel record to the highscore lists.
    for (Peer* p : {host, guest}) {
        p->g().global("saveID") = 2;
        zov_autosave(p->g(), nullptr, 1);
        ASSERT_TRUE(gd::test::svc_test_settle(*p->t));
    }
    EXPECT_EQ(score(server.db, "bobby", hs::pvp_wins), 1);
    EXPECT_EQ(score(server.db, "bobby", hs::pvp_losses), 0);
    EXPECT_EQ(score(server.db, "alice", hs::pvp_wins), 0);
    EXPECT_EQ(score(server.db, "alice", hs::pvp_losses), 1);
}

TEST_F(onlineDuel, TheDeathTimerTakesTheWaitingSideOutAndTheSlowOneWinsNothing) {
    host->g().global("lastAction") = "fight";  // left from a monster battle before the duel
    startDuel();
    // Bobby never acts: Alice's timer runs out, she leaves, Bobby takes the victory path.
    EXPECT_EQ(opp(*guest)->fleeTimer, 60);
    ASSERT_TRUE(until([&] { return opp(*guest) && opp(*guest)->fleeTimer <= 58; }, 60));
    EXPECT_EQ(opp(*host)->fleeTimer, 60) << "the side that may act has no running timer";
    ASSERT_TRUE(until([&] { return guest->g().exists("CombatEnder"); }, 180));
    ASSERT_TRUE(until([&] { return inOverworld(*host) && inOverworld(*guest); }, 60));
    for (Peer* p : {host, guest}) {
        EXPECT_EQ(p->g().global("pvpWins").num(), 0) << p->name;
        EXPECT_EQ(p->g().global("pvpLoses").num(), 0) << p->name;
    }
}

TEST_F(onlineDuel, ATurnSentBeforeTheOtherSideArrivedIsKeptAndForgedMessagesAreIgnored) {
    Peer& d = player("dave", 180);
    join_overworld_session(d.g());
    ASSERT_TRUE(until([&] { return sameSession(); }));
    challengeAndAccept();
    // Only the challenger runs until it has chosen FIGHT: the accepter still stands in the
    // overworld when the turn is sent.
    auto runHost = [&](const std::function<bool()>& cond) { return gd::test::run_until({host->t.get()}, cond, 60); };
    ASSERT_TRUE(runHost([&] { return menuOpen(*host); }));
    EXPECT_FALSE(opp(*guest));
    host->t->press("Z");
    host->t->run(2);
    host->t->press("Z");
    host->t->run(2);
    ASSERT_TRUE(runHost([&] { return host->g().exists("PlayerAttack"); }));
    host->t->press("Z");
    ASSERT_TRUE(runHost([&] { return state(*host) == DuelTheirMove; }));  // the opponent may be missing for a frame
    EXPECT_FALSE(opp(*guest));
    expectTurnPassed(*host, *guest);

    // Dave, outside the duel, forges a turn, a hit, a spare offer and a spare end to Alice.
    const double hp = menu(*host)->hp;
    svc_p2p_send(d.g(), peer::pvp_turn, guest->id(), static_cast<double>(d.id()));
    svc_p2p_send(d.g(), peer::pvp_damage_taken, guest->id(), 5.0);
    svc_p2p_send(d.g(), peer::pvp_spare_offer, guest->id());
    svc_p2p_send(d.g(), peer::pvp_spare_end, guest->id());
    // A challenge after them (its sound is the mark): what one sender sends arrives in order.
    guest->g().soundLog().clear();
    svc_p2p_send(d.g(), peer::pvp_challenge, guest->id());
    ASSERT_TRUE(until([&] {
        for (const auto& e : guest->g().soundLog())
            if (e.op == gd::SoundEvent::Play && e.name == "sndInvincible") return true;
        return false;
    }));
    ASSERT_TRUE(opp(*guest));
    EXPECT_EQ(state(*guest), DuelMyMove);
    EXPECT_EQ(opp(*guest)->pvpState2, 0);
    EXPECT_EQ(opp(*guest)->sparable, 0);
    EXPECT_FALSE(guest->g().exists("CombatEnder"));
    EXPECT_FALSE(guest->g().exists("EnemyHealthBar"));
    EXPECT_TRUE(menuOpen(*guest));
    EXPECT_EQ(menu(*host)->hp, hp);
}

TEST_F(onlineDuel, AChoiceThatOvertakesTheOtherSidesAttackEndsItThereFirst) {
    startDuel();
    fight(*host);
    ASSERT_TRUE(until([&] { return host->g().exists("EnemyAttack") && guest->g().exists("EnemyAttack"); }, 60));
    // Bobby's client stalls in the middle of his replay while Alice finishes dodging and skips.
    auto only = [](Peer& p, const std::function<bool()>& cond) { return gd::test::run_until({p.t.get()}, cond, 60); };
    ASSERT_TRUE(only(*guest, [&] { return menuOpen(*guest); }));
    EXPECT_EQ(state(*guest), DuelMyMove);
    chooseButtonOnly(*guest, 1);
    for (const char* k : {"Z", "RIGHT", "Z"}) {
        guest->t->press(k);
        guest->t->run(2);
    }
    ASSERT_TRUE(only(*guest, [&] { return state(*guest) == DuelTheirMove; }));
    EXPECT_EQ(turn(*host)->turn, EnemyTurn) << "Bobby is still in his replay";
    // Alice's turn reaches Bobby there: his replay ends at once and he defends; he never
    // goes back to a menu turn of his own while the rest of his replay would have run.
    bool menuTurnSeen = false;
    ASSERT_TRUE(until([&] {
        menuTurnSeen = menuTurnSeen || turn(*host)->turn == PlayerTurn;
        return state(*host) == DuelMyMove;
    }, 60));
    EXPECT_FALSE(menuTurnSeen);
    EXPECT_EQ(turn(*host)->turn, EnemyTurn);
    EXPECT_EQ(opp(*host)->attack_i, 0) << "Alice's pattern";
    expectTurnPassed(*guest, *host);
}

TEST_F(onlineDuel, ABeginDuringABattleIsRefusedAndTheChallengerLeavesAloneWithoutARecord) {
    const std::int64_t world = svc_session_current(guest->g());
    // A monster battle starts before the begin can arrive.
    challengeAndAccept([&] { guest->g().global("gameState") = 1; });
    ASSERT_TRUE(until([&] { return opp(*host) != nullptr; }, 60));
    settle(1);
    EXPECT_EQ(guest->g().globalOr("user", 0).num(), 0);
    EXPECT_EQ(svc_session_current(guest->g()), world) << "it stays in the shared world";
    EXPECT_FALSE(guest->g().exists("PVPStarter"));
    // Bobby's opponent never arrives: after a while he leaves with no record.
    ASSERT_TRUE(until([&] { return inOverworld(*host); }, 60));
    EXPECT_EQ(host->g().global("pvpWins").num(), 0);
}

TEST_F(onlineDuel, APeersDamageIsBoundedAndASkinWithoutAPatternPlaysTheDefaultOne) {
    // Bobby wears the knives' skin, which Alice's tables have no duel row for.
    host->g().global("skin") = 1;
    ASSERT_EQ(pvp_of(host->g(), 1), 31);
    skin_tables(guest->g()).PvP[1] = 0;
    ASSERT_TRUE(until([&] { return svc_other_get_real(guest->g(), host->id(), "skin") == 1; }));
    startDuel();
    ASSERT_EQ(opp(*guest)->moves.size(), 2u);
    EXPECT_EQ(opp(*guest)->moves[0].pattern, pvp_of(guest->g(), 0)) << "the default skin's, not pattern 0";
    EXPECT_EQ(opp(*host)->moves[0].pattern, 25);
    EXPECT_EQ(opp(*host)->moves[1].pattern, 31);

    // What Bobby publishes as his damage, and what his bullets on Alice's side carry.
    const std::pair<gd::Value, double> cases[] = {
        {gd::Value(2.0), 2}, {gd::Value(2.6), 3}, {gd::Value(500.0), 99}, {gd::Value(-3.0), 0},
        {gd::Value(1e300), 99}, {gd::Value("lots"), 0}, {gd::Value(4.0), 4},
    };
    for (const auto& [published, taken] : cases) {
        svc_self_set(host->g(), "lastDamage", published);
        ASSERT_TRUE(until([&] { return svc_other_get(guest->g(), host->id(), "lastDamage") == published; }))
            << published.str();
        EXPECT_EQ(pvp_last_damage(guest->g()), taken) << published.str();
    }
}

}  // namespace
}  // namespace online_test
