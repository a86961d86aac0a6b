#pragma once
// Which store a --database setting names: an SQLite file, or postgresql://USER@HOST:PORT/DB.
// A password never comes in the setting itself: it is read from a file, or libpq finds it
// in its own environment (PGPASSWORD, ~/.pgpass).
#include <iosfwd>
#include <memory>
#include <string>

#include "storage.h"

namespace gd::server {

struct PgTarget {
    std::string user, host, database;
    int port = 5432;
};

bool isPostgresUrl(const std::string& setting);
// Throws with a message that names the setting and shows no secret.
PgTarget parsePostgresUrl(const std::string& url);
std::string connectionString(const PgTarget& target, const std::string& password);
std::string describe(const PgTarget& target);   // for messages: no password
// The first line of the file, without its line end.
std::string readPasswordFile(const std::string& path);

// Whether this build has the PostgreSQL store.
bool havePostgres();
std::unique_ptr<Storage> openPostgres(const PgTarget& target, const std::string& password);
// SQLite unless the setting is a postgresql:// URL.
std::unique_ptr<Storage> openStorage(const std::string& setting, const std::string& passwordFile = {});

}  // namespace gd::server

namespace gd::server {

// Copies an SQLite database into an empty PostgreSQL one in one transaction and prints the
// rows of both sides per table. Empty string on success, else what went wrong (nothing is
// kept then).
std::string importSqliteInto(const std::string& sqlitePath, const PgTarget& target, const std::string& password,
                             std::ostream& report);

}  // namespace gd::server

#include "directory.h"

namespace gd::server {

// The directory in the installation's PostgreSQL, for the node `node`. Refuses to start
// while another live node has that name.
std::unique_ptr<Directory> openPgDirectory(const PgTarget& target, const std::string& password,
                                           const std::string& node);

}  // namespace gd::server
