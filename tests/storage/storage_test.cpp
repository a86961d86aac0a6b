// The storage suite: every case runs against SQLite and against a real PostgreSQL started
// for this program, so the two backends cannot drift apart.
#include <gtest/gtest.h>
#include <pqxx/pqxx>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <thread>
#include <memory>
#include <sstream>

#include "operator.h"
#include "storage.h"
#include "storage_url.h"
#include "tests/support/pg_server.h"

namespace {

using namespace gd::server;
using gd::service::Val;
namespace fs = std::filesystem;

gd::test::PgServer* gPg = nullptr;
std::string gPgSkip;

class PgEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        pg_ = std::make_unique<gd::test::PgServer>();
        gPgSkip = pg_->start();
        if (gPgSkip.empty()) gPg = pg_.get();
        else std::cerr << "PostgreSQL cases skipped: " << gPgSkip << "\n";
    }
    void TearDown() override {
        gPg = nullptr;
        pg_.reset();
    }

private:
    std::unique_ptr<gd::test::PgServer> pg_;
};
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new PgEnvironment);

std::string freshPgDatabase() {
    static int n = 0;
    std::string name = "gd_" + std::to_string(::getpid()) + "_" + std::to_string(++n);
    pqxx::connection c(gPg->conninfo("postgres"));
    pqxx::nontransaction t(c);
    t.exec("CREATE DATABASE " + name);
    return name;
}

class StorageTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (GetParam() == "postgresql") {
            if (!gPg) GTEST_SKIP() << gPgSkip;
            setting = gPg->url(freshPgDatabase());
        } else {
            static int n = 0;
            dir = fs::temp_directory_path() / ("gd_storage_" + std::to_string(::getpid()) + "_" + std::to_string(++n));
            fs::remove_all(dir);
            fs::create_directories(dir);
            setting = (dir / "s.db").string();
        }
        db = openStorage(setting);
    }
    void TearDown() override {
        db.reset();
        if (!dir.empty()) fs::remove_all(dir);
    }
    std::optional<Val> get(std::int64_t account, const std::string& section, const std::string& key) {
        for (auto& e : account ? db->playerStore(account) : db->gameStore())
            if (e.section == section && e.key == key) return e.value;
        return std::nullopt;
    }

    std::string setting;
    fs::path dir;
    std::unique_ptr<Storage> db;
};

INSTANTIATE_TEST_SUITE_P(Backends, StorageTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

TEST_P(StorageTest, AccountsAreUniqueByNameAndEmailWhateverTheCase) {
    auto alice = db->createAccount("Alice", "Alice@Example.org", "h1", "10.0.0.1");
    ASSERT_GT(alice, 0);
    EXPECT_EQ(db->createAccount("aLICE", "other@example.org", "h2", "10.0.0.1"), 0);
    EXPECT_EQ(db->createAccount("Bob", "alice@EXAMPLE.org", "h2", "10.0.0.2"), 0);
    auto bob = db->createAccount("Bob", "", "h3", "10.0.0.1");
    auto carol = db->createAccount("carol", "", "h4", "10.0.0.3");   // two accounts without e-mail
    ASSERT_GT(bob, alice);
    ASSERT_GT(carol, bob);
    EXPECT_TRUE(db->emailTaken("ALICE@example.org"));
    EXPECT_FALSE(db->emailTaken("nobody@example.org"));
    EXPECT_EQ(db->accountsFromAddress("10.0.0.1"), 2);

    auto a = db->accountByName("ALICE");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->id, alice);
    EXPECT_EQ(a->name, "Alice");
    EXPECT_EQ(a->email, "Alice@Example.org");
    EXPECT_EQ(a->hash, "h1");
    EXPECT_GT(a->createdUnix, 1.6e9);
    EXPECT_EQ(a->lastLoginUnix, 0);

    db->setAdmin(alice, 3);
    db->countLogin(alice);
    db->countLogin(alice);
    db->setPasswordHash(alice, "h9");
    a = db->accountById(alice);
    EXPECT_EQ(a->admin, 3);
    EXPECT_EQ(a->logins, 2);
    EXPECT_GT(a->lastLoginUnix, 1.6e9);
    EXPECT_EQ(a->hash, "h9");

    auto all = db->accounts();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].name, "Alice");
    EXPECT_EQ(all[1].name, "Bob");
    EXPECT_EQ(all[2].name, "carol");
}

TEST_P(StorageTest, StoreKeepsEveryValueExactly) {
    auto p = db->createAccount("p", "", "h", "a");
    struct Case {
        std::string section, key;
        Val value;
    };
    const std::vector<Case> cases = {
        {"s", "int", Val{42.0}},
        {"s", "fraction", Val{0.1 + 0.2}},
        {"s", "tiny", Val{5e-324}},
        {"s", "negative", Val{-1e300}},
        {"s", "empty", Val{std::string()}},
        {"s", "quotes", Val{std::string("a\"b\\c{d},e'f NULL")}},
        {"s", "nul", Val{std::string("a\0b", 3)}},
        {"s", "utf8", Val{std::string("\xc3\xb1o\xe2\x9c\x93")}},
        {"", "", Val{std::string("empty section and key")}},
        {std::string("se\0c", 4), "{\"k\"}", Val{7.0}},
    };
    std::vector<StoreWrite> w;
    for (const auto& c : cases) w.push_back({p, c.section, c.key, c.value});
    for (const auto& c : cases) w.push_back({0, c.section, c.key, c.value});   // the game store
    db->apply(w, {});
    for (const auto& c : cases) {
        EXPECT_EQ(get(p, c.section, c.key), c.value) << c.key;
        EXPECT_EQ(get(0, c.section, c.key), c.value) << c.key;
    }
    EXPECT_EQ(db->playerStore(p).size(), cases.size());
    EXPECT_TRUE(db->playerStore(p + 1).empty());
}

TEST_P(StorageTest, ABatchAppliesItsWritesInOrder) {
    auto p = db->createAccount("p", "", "h", "a");
    auto q = db->createAccount("q", "", "h", "a");
    db->apply({{p, "s", "gone", Val{1.0}}, {p, "s", "kept", Val{1.0}}, {0, "g", "gone", Val{1.0}}}, {});
    db->createHighscoreList(1900);
    // One key written twice, put then deleted, deleted then put, in one batch.
    db->apply({{p, "s", "twice", Val{1.0}},
               {p, "s", "twice", Val{std::string("second")}},
               {p, "s", "gone", std::nullopt},
               {p, "s", "back", std::nullopt},
               {p, "s", "back", Val{3.0}},
               {q, "s", "twice", Val{9.0}},
               {0, "g", "gone", std::nullopt},
               {p, "s", "never", Val{1.0}},
               {p, "s", "never", std::nullopt}},
              {{1900, p, 10}, {1900, p, 12}, {1900, q, 5}});
    EXPECT_EQ(get(p, "s", "twice"), Val{std::string("second")});
    EXPECT_EQ(get(q, "s", "twice"), Val{9.0});
    EXPECT_EQ(get(p, "s", "gone"), std::nullopt);
    EXPECT_EQ(get(p, "s", "back"), Val{3.0});
    EXPECT_EQ(get(p, "s", "kept"), Val{1.0});
    EXPECT_EQ(get(p, "s", "never"), std::nullopt);
    EXPECT_EQ(get(0, "g", "gone"), std::nullopt);
    EXPECT_EQ(db->score(1900, p), 12.0);
    EXPECT_EQ(db->score(1900, q), 5.0);
    EXPECT_EQ(db->score(1901, p), std::nullopt);
    db->createHighscoreList(1860);
    db->createHighscoreList(1900);
    EXPECT_EQ(db->highscoreLists(), (std::vector<int>{1860, 1900}));
}

TEST_P(StorageTest, TokensKeepTheNewestAndExpire) {
    auto p = db->createAccount("p", "", "h", "a");
    auto q = db->createAccount("q", "", "h", "a");
    db->addToken(q, "q1", 2000, 100, 4);
    db->addToken(p, "old", 150, 100, 4);   // expires at 150
    for (std::string t : {"t1", "t2", "t3", "t4"}) db->addToken(p, t, 1000 + (t[1] - '0'), 100, 3);
    EXPECT_EQ(db->tokenAccount("t4", 100), p);
    EXPECT_EQ(db->tokenAccount("t2", 100), p);
    EXPECT_EQ(db->tokenAccount("t1", 100), std::nullopt);    // past the newest three
    EXPECT_EQ(db->tokenAccount("old", 100), std::nullopt);   // pushed out too
    EXPECT_EQ(db->tokenAccount("t4", 1004), std::nullopt);   // expired
    EXPECT_EQ(db->tokenAccount("q1", 100), q);
    db->addToken(q, "q2", 3000, 2500, 4);                     // adding drops the expired q1
    EXPECT_EQ(db->tokenCount(), 1);
    db->revokeTokens(q);
    EXPECT_EQ(db->tokenAccount("q2", 2500), std::nullopt);
}

TEST_P(StorageTest, BansHoldUntilTheirEndAndAreNumbered) {
    auto p = db->createAccount("p", "", "h", "a");
    auto q = db->createAccount("q", "", "h", "a");
    EXPECT_EQ(db->lastBanEvent(), 0);
    db->ban(p, "spam", 2000);
    db->ban(q, "", 500);
    db->ban(p, "spam again", 3000);
    auto b = db->activeBan(p, 1000);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->reason, "spam again");
    EXPECT_EQ(b->untilUnix, 3000);
    EXPECT_FALSE(db->activeBan(q, 600));
    auto events = db->banEventsAfter(0);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].account, p);
    EXPECT_EQ(events[1].account, q);
    EXPECT_EQ(db->lastBanEvent(), events[2].seq);
    EXPECT_EQ(db->banEventsAfter(events[0].seq).size(), 2u);
    db->unban(p);
    EXPECT_FALSE(db->activeBan(p, 1000));
}

TEST_P(StorageTest, DeletingAnAccountTakesEverythingOfIt) {
    auto p = db->createAccount("p", "p@example.org", "h", "a");
    auto q = db->createAccount("q", "", "h", "a");
    db->createHighscoreList(1900);
    db->apply({{p, "s", "k", Val{1.0}}, {q, "s", "k", Val{2.0}}}, {{1900, p, 1}, {1900, q, 2}});
    db->addToken(p, "tp", 1000, 100, 4);
    db->ban(p, "x", 1e12);
    db->deleteAccount(p);
    EXPECT_FALSE(db->accountById(p));
    EXPECT_TRUE(db->playerStore(p).empty());
    EXPECT_EQ(db->score(1900, p), std::nullopt);
    EXPECT_EQ(db->tokenAccount("tp", 100), std::nullopt);
    EXPECT_FALSE(db->activeBan(p, 0));
    EXPECT_EQ(get(q, "s", "k"), Val{2.0});
    EXPECT_GT(db->createAccount("P", "P@example.org", "h", "a"), 0);   // the name and e-mail are free again
}

TEST_P(StorageTest, ReopeningKeepsDataAndANewerSchemaIsRefused) {
    auto p = db->createAccount("p", "", "h", "a");
    db->apply({{p, "s", "k", Val{1.0}}}, {});
    db = openStorage(setting);
    EXPECT_EQ(get(p, "s", "k"), Val{1.0});
    db.reset();
    if (GetParam() == "postgresql") {
        pqxx::connection c(gPg->conninfo(parsePostgresUrl(setting).database));
        pqxx::work t(c);
        t.exec("UPDATE schema_version SET version=version+1");
        t.commit();
    } else {
        sqlite3* s = nullptr;
        ASSERT_EQ(sqlite3_open(setting.c_str(), &s), SQLITE_OK);
        sqlite3_exec(s, "PRAGMA user_version=99", nullptr, nullptr, nullptr);
        sqlite3_close(s);
    }
    try {
        openStorage(setting);
        ADD_FAILURE() << "a newer schema was opened";
    } catch (const std::exception& ex) {
        EXPECT_NE(std::string(ex.what()).find("newer"), std::string::npos) << ex.what();
    }
}

// What the store does while PostgreSQL restarts: calls fail (a write is never reported as
// done) and the store comes back by itself once the database does.
TEST(PgStorage, ARestartFailsCallsUntilTheDatabaseIsBack) {
    if (!gPg) GTEST_SKIP() << gPgSkip;
    auto db = openStorage(gPg->url(freshPgDatabase()));
    auto p = db->createAccount("p", "", "h", "a");
    db->apply({{p, "s", "before", Val{1.0}}}, {});
    ASSERT_TRUE(gPg->restart());
    bool failed = false;
    try {
        db->apply({{p, "s", "during", Val{2.0}}}, {});
    } catch (const std::exception&) {
        failed = true;   // the old connection is gone
    }
    EXPECT_TRUE(failed);
    // Back within the back-off (0.1 s doubling) once the database answers again.
    bool back = false;
    for (int i = 0; i < 100 && !back; ++i) {
        try {
            db->apply({{p, "s", "after", Val{3.0}}}, {});
            back = true;
        } catch (const std::exception&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    ASSERT_TRUE(back);
    std::map<std::string, Val> got;
    for (auto& e : db->playerStore(p)) got[e.key] = e.value;
    EXPECT_EQ(got.count("before"), 1u);
    EXPECT_EQ(got.count("during"), 0u);
    EXPECT_EQ(got.count("after"), 1u);
}

TEST(PgStorage, ImportCopiesAnSqliteDatabaseOnlyIntoAnEmptyOne) {
    if (!gPg) GTEST_SKIP() << gPgSkip;
    fs::path dir = fs::temp_directory_path() / ("gd_import_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string file = (dir / "old.db").string();
    std::int64_t p, q;
    {
        auto s = openSqlite(file);
        ops::init(*s);
        p = s->createAccount("Alice", "a@example.org", "h1", "1.2.3.4");
        q = s->createAccount("bob", "", "h2", "1.2.3.4");
        s->deleteAccount(s->createAccount("gone", "", "h", "x"));   // a gap in the ids
        s->apply({{p, "s", "k", Val{std::string("te\0xt", 5)}}, {q, "s", "n", Val{0.1}}, {0, "g", "v", Val{161.0}}},
                 {{1900, p, 77}});
        s->addToken(p, "tok", 4e9, 100, 4);
        s->ban(q, "spam", 4e9);
    }
    std::string url = gPg->url(freshPgDatabase());
    std::ostringstream report;
    ASSERT_EQ(importSqliteInto(file, parsePostgresUrl(url), "", report), "");
    EXPECT_NE(report.str().find("accounts: sqlite 2, postgresql 2"), std::string::npos) << report.str();
    auto db = openStorage(url);
    EXPECT_EQ(db->accountByName("alice")->email, "a@example.org");
    EXPECT_EQ(db->playerStore(p).at(0).value, Val{std::string("te\0xt", 5)});
    EXPECT_EQ(db->playerStore(q).at(0).value, Val{0.1});
    EXPECT_EQ(db->gameStore().at(0).value, Val{161.0});
    EXPECT_EQ(db->score(1900, p), 77.0);
    EXPECT_EQ(db->tokenAccount("tok", 100), p);
    EXPECT_TRUE(db->activeBan(q, 100));
    EXPECT_EQ(db->lastBanEvent(), 1);
    EXPECT_GT(db->createAccount("carol", "", "h", "x"), q);   // ids go on after the copied ones
    std::ostringstream again;
    EXPECT_NE(importSqliteInto(file, parsePostgresUrl(url), "", again).find("not empty"), std::string::npos);
    fs::remove_all(dir);
}

TEST(StorageUrl, BadSettingsNameTheSettingAndNeverTheSecret) {
    for (std::string bad : {"postgresql://", "postgresql://gd@127.0.0.1:5432", "postgresql://gd@127.0.0.1:99999/db",
                            "postgresql://gd@127.0.0.1:x/db", "postgresql://gd:hunter2@127.0.0.1/db",
                            "postgresql://gd@127.0.0.1/db?sslmode=disable", "postgresql://g d@host/db",
                            "postgresql://gd@host/d'b", "postgresql://gd@/db"}) {
        try {
            parsePostgresUrl(bad);
            ADD_FAILURE() << bad << " was taken";
        } catch (const std::exception& ex) {
            std::string what = ex.what();
            EXPECT_NE(what.find("--database"), std::string::npos) << what;
            EXPECT_EQ(what.find("hunter2"), std::string::npos) << what;
        }
    }
    auto t = parsePostgresUrl("postgres://game@db.example.org:6543/gloam_deep");
    EXPECT_EQ(t.user, "game");
    EXPECT_EQ(t.host, "db.example.org");
    EXPECT_EQ(t.port, 6543);
    EXPECT_EQ(t.database, "gloam_deep");
    EXPECT_EQ(parsePostgresUrl("postgresql://localhost/gd").port, 5432);
    EXPECT_FALSE(isPostgresUrl("gloamdeep.db"));
}

TEST(PgStorage, AWrongPasswordOrNoServerEndsTheOpenWithAMessage) {
    if (!gPg) GTEST_SKIP() << gPgSkip;
    // Nothing listens on a fresh free port.
    std::string url = "postgresql://gd@127.0.0.1:" + std::to_string(gd::test::PgServer::freePort()) + "/none";
    try {
        openStorage(url);
        ADD_FAILURE() << "opened a database that is not there";
    } catch (const std::exception& ex) {
        EXPECT_NE(std::string(ex.what()).find("cannot connect to the database postgresql://gd@127.0.0.1"),
                  std::string::npos)
            << ex.what();
    }
    // A password given must not come back in the message.
    fs::path pw = fs::temp_directory_path() / ("gd_pw_" + std::to_string(::getpid()));
    { std::ofstream(pw) << "s3cret-word\n"; }
    try {
        openStorage(url, pw.string());
        ADD_FAILURE();
    } catch (const std::exception& ex) {
        EXPECT_EQ(std::string(ex.what()).find("s3cret-word"), std::string::npos) << ex.what();
    }
    fs::remove(pw);
}

}  // namespace
