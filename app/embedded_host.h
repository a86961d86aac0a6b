#pragma once
// The embedded host: with no service address configured, the game runs the same
// server in-process on loopback with its database in the user's data directory.
#include <memory>
#include <string>

namespace gd::server {
class Server;
}

namespace gd {

class EmbeddedHost {
public:
    // dataDir empty: $XDG_DATA_HOME/gloamdeep or ~/.local/share/gloamdeep. Throws when it cannot start.
    explicit EmbeddedHost(const std::string& dataDir);
    ~EmbeddedHost();
    EmbeddedHost(const EmbeddedHost&) = delete;
    EmbeddedHost& operator=(const EmbeddedHost&) = delete;

    std::string url() const;        // ws://127.0.0.1:PORT, for GameConfig::serverUrl
    std::string database() const { return database_; }

private:
    std::unique_ptr<server::Server> server_;
    std::string database_;
};

}  // namespace gd
