// import-sqlite: an installation that outgrows one machine takes its SQLite data along.
#include <pqxx/pqxx>
#include <sqlite3.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <stdexcept>

#include "storage_url.h"

namespace gd::server {
namespace {

// Each table with its columns; a column of `bytea` holds store texts (see store_pg.cpp).
struct Column {
    const char* name;
    // Decides how a value is read from SQLite and turned into text; Bytes also adds a ::bytea cast
    // to its parameter.
    enum Kind { Int, Real, Text, Bytes } kind;
};
struct Table {
    const char* name;
    std::vector<Column> columns;
    // The ORDER BY of the read, which fixes the order of the inserts as well.
    const char* order;
};

// The names are pasted into SQL for both databases, so each table and column must exist in both.
// accounts stands first, so the account ids are there before the rows that name them.
// importSqliteInto matches its row counts to this list by position.
const std::vector<Table>& tables() {
    using C = Column;
    static const std::vector<Table> t = {
        {"accounts",
         {{"id", C::Int}, {"name", C::Text}, {"lname", C::Text}, {"email", C::Text}, {"lemail", C::Text},
          {"hash", C::Text}, {"admin", C::Int}, {"address", C::Text}, {"created", C::Int}, {"logins", C::Int},
          {"last_login", C::Int}},
         "id"},
        {"player_store",
         {{"account", C::Int}, {"section", C::Bytes}, {"key", C::Bytes}, {"num", C::Real}, {"text", C::Bytes}},
         "rowid"},
        {"game_store", {{"section", C::Bytes}, {"key", C::Bytes}, {"num", C::Real}, {"text", C::Bytes}}, "rowid"},
        {"hs_lists", {{"list", C::Int}}, "list"},
        {"hs_scores", {{"list", C::Int}, {"account", C::Int}, {"score", C::Real}}, "rowid"},
        {"bans", {{"account", C::Int}, {"reason", C::Text}, {"until", C::Real}}, "account"},
        {"tokens", {{"hash", C::Text}, {"account", C::Int}, {"expires", C::Real}}, "rowid"},
        {"ban_events", {{"seq", C::Int}, {"account", C::Int}, {"reason", C::Text}, {"until", C::Real}}, "seq"},
    };
    return t;
}

// Gives PostgreSQL's hex form of a bytea: the bytes 0x41 0x0a become \x410a. With n = 0 the
// pointer is not read, which matters because SQLite returns null for an empty blob.
std::string hexBytes(const unsigned char* p, int n) {
    static const char* hex = "0123456789abcdef";
    std::string h = "\\x";
    for (int i = 0; i < n; ++i) {
        h += hex[p[i] >> 4];
        h += hex[p[i] & 15];
    }
    return h;
}

// Closes the handle on each way out of the import. SQLite wants that after a failed open too, and
// closing null does nothing.
struct Sqlite {
    sqlite3* db = nullptr;
    ~Sqlite() { sqlite3_close(db); }
};

}  // namespace

// Returns an empty text on success and the reason otherwise; errors from pqxx pass through as
// exceptions. The rows go in one transaction that is committed last, so leaving earlier, by a
// return or an exception, rolls the copied rows back.
std::string importSqliteInto(const std::string& sqlitePath, const PgTarget& target, const std::string& password,
                             std::ostream& report) {
    if (!std::filesystem::exists(sqlitePath)) return "there is no SQLite database " + sqlitePath;
    openSqlite(sqlitePath);                 // brings an older file to the current schema
    openPostgres(target, password);         // and the PostgreSQL one
    Sqlite src;
    if (sqlite3_open_v2(sqlitePath.c_str(), &src.db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return "cannot open " + sqlitePath;
    pqxx::connection pg(connectionString(target, password));
    pqxx::work w(pg);
    // Ids are copied as they are, so rows already present could clash or mix with them. One row in
    // one of the tables is enough to refuse the import.
    for (const auto& t : tables())
        if (w.exec(std::string("SELECT COUNT(*) FROM ") + t.name)[0][0].as<long long>() != 0)
            return std::string("the PostgreSQL database is not empty (table ") + t.name + " has rows)";

    std::vector<std::pair<long long, long long>> counts;
    for (const auto& t : tables()) {
        // For game_store these become section,key,num,text and $1::bytea,$2::bytea,$3,$4::bytea;
        // SQL parameters count from 1.
        std::string cols, params;
        for (std::size_t i = 0; i < t.columns.size(); ++i) {
            if (i) cols += ',', params += ',';
            cols += t.columns[i].name;
            params += '$';
            params += std::to_string(i + 1);
            if (t.columns[i].kind == Column::Bytes) params += "::bytea";
        }
        std::string insert = std::string("INSERT INTO ") + t.name + "(" + cols + ") VALUES(" + params + ")";
        pg.prepare(t.name, insert);
        sqlite3_stmt* s = nullptr;
        std::string select = "SELECT " + cols + " FROM " + t.name + " ORDER BY " + t.order;
        if (sqlite3_prepare_v2(src.db, select.c_str(), -1, &s, nullptr) != SQLITE_OK)
            return std::string("cannot read the table ") + t.name + ": " + sqlite3_errmsg(src.db);
        long long rows = 0;
        int rc;
        // The loop ends on a read error as well as after the last row, so rc is kept and compared
        // with SQLITE_DONE below. Otherwise a table read halfway would pass for complete.
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            // Text form for every value; NULL stays NULL.
            std::vector<std::optional<std::string>> values;
            for (std::size_t i = 0; i < t.columns.size(); ++i) {
                int c = static_cast<int>(i);
                // Asked before the conversions, since SQLite reads a NULL integer as 0.
                if (sqlite3_column_type(s, c) == SQLITE_NULL) {
                    values.emplace_back();
                    continue;
                }
                switch (t.columns[i].kind) {
                case Column::Int: values.emplace_back(std::to_string(sqlite3_column_int64(s, c))); break;
                case Column::Real: values.emplace_back(pqxx::to_string(sqlite3_column_double(s, c))); break;
                case Column::Text:
                    values.emplace_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, c)),
                                                    sqlite3_column_bytes(s, c)));
                    break;
                case Column::Bytes: {
                    auto p = static_cast<const unsigned char*>(sqlite3_column_blob(s, c));
                    values.emplace_back(hexBytes(p, sqlite3_column_bytes(s, c)));
                    break;
                }
                }
            }
            std::vector<const char*> args;   // a null pointer is SQL NULL
            // The pointers lead into the strings of `values`, which must stay unchanged until the
            // statement has run.
            for (auto& v : values) args.push_back(v ? v->c_str() : nullptr);
            w.exec_prepared(t.name, pqxx::prepare::make_dynamic_params(args));
            ++rows;
        }
        sqlite3_finalize(s);
        if (rc != SQLITE_DONE) return std::string("reading the table ") + t.name + " failed: " + sqlite3_errmsg(src.db);
        // Counted inside the transaction, which sees its own inserts before the commit.
        counts.push_back({rows, w.exec(std::string("SELECT COUNT(*) FROM ") + t.name)[0][0].as<long long>()});
    }
    // New rows continue after the copied ones.
    w.exec("SELECT setval(pg_get_serial_sequence('accounts','id'), COALESCE(MAX(id),0)+1, false) FROM accounts");
    // With false as the third argument the number itself is handed out next: a highest seq of 41
    // gives 42, and an empty table gives 1.
    w.exec("SELECT setval(pg_get_serial_sequence('ban_events','seq'), COALESCE(MAX(seq),0)+1, false) FROM ban_events");
    bool same = true;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        report << tables()[i].name << ": sqlite " << counts[i].first << ", postgresql " << counts[i].second << "\n";
        same = same && counts[i].first == counts[i].second;
    }
    if (!same) return "the row counts differ; nothing was imported";
    w.commit();
    return "";
}

}  // namespace gd::server
