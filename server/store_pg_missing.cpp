// A build without libpqxx: the server still builds and refuses postgresql:// with a message.
#include <stdexcept>

#include "storage_url.h"

namespace gd::server {

bool havePostgres() { return false; }

std::unique_ptr<Storage> openPostgres(const PgTarget&, const std::string&) {
    throw std::runtime_error("this server was built without PostgreSQL (libpqxx-dev)");
}

}  // namespace gd::server

namespace gd::server {

std::string importSqliteInto(const std::string&, const PgTarget&, const std::string&, std::ostream&) {
    return "this server was built without PostgreSQL (libpqxx-dev)";
}

}  // namespace gd::server

namespace gd::server {

std::unique_ptr<Directory> openPgDirectory(const PgTarget&, const std::string&, const std::string&) {
    throw std::runtime_error("this server was built without PostgreSQL (libpqxx-dev)");
}

}  // namespace gd::server
