/*
 * Prepares a data directory and its SQLite database, then starts a quiet server on loopback that
 * lives as long as this object. The constructor does all the work in order, and url() gives the
 * address to dial afterwards.
 */
#include "app/embedded_host.h"

#include <cstdlib>
#include <filesystem>

#include "core/service_keys.h"
#include "operator.h"
#include "server.h"

namespace gd {
namespace {

std::filesystem::path defaultDataDir() {
    // A variable that is set but empty counts as unset.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "gloamdeep";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "gloamdeep";
    return std::filesystem::temp_directory_path() / "gloamdeep";
}

}  // namespace

EmbeddedHost::EmbeddedHost(const std::string& dataDir) {
    std::filesystem::path dir = dataDir.empty() ? defaultDataDir() : std::filesystem::path(dataDir);
    // SQLite creates a missing file but not a missing folder.
    std::filesystem::create_directories(dir);
    database_ = (dir / "gloamdeep.db").string();
    server::ops::init(*server::openSqlite(database_));
    server::ServerConfig cfg;
    cfg.quiet = true;
    cfg.operatorKeys = {{gloam::service_keys::kStaffSection, gloam::service_keys::kStaffKey}};
    server_ = std::make_unique<server::Server>();
    // Port 0 lets the system pick a free port, so url() has to ask the server which one it got.
    server_->start("127.0.0.1", 0, database_, cfg);
}

EmbeddedHost::~EmbeddedHost() = default;

std::string EmbeddedHost::url() const { return "ws://127.0.0.1:" + std::to_string(server_->port()); }

}  // namespace gd
