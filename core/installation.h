#pragma once
// Settings of the installation, not of the program or the player: read from
// installation.ini in the data directory, then from the same file in the config
// directory over it, so an operator changes them without a rebuild.
#include <map>
#include <string>
#include <string_view>

namespace gd {
class Game;
}

namespace gloam {

struct RoleUser {
    std::string role;  // "VIP", "Co-Owner", "Owner" or "" (none)
    bool skinCommand = false;
    bool noTeleport = false;
};

struct Installation {
    std::string gameSecret;     // handed to the service client; not a credential
    std::string registerPage;   // empty: the /register page of the service in use
    std::string downloadPage;   // where the update screen sends an outdated client
    std::string presenceAppId;  // the rich-presence application id
    std::map<std::string, RoleUser> roleUsers;  // RoleUserList, keyed by lower-case name

    // The RoleUserList entry of a user name (any case), or nullptr.
    const RoleUser* roleOf(std::string_view name) const;
};

// Loaded on first use, once per game.
const Installation& installation(gd::Game& game);

// Parses installation.ini text over `into`; throws std::runtime_error naming `file` and the
// line for a malformed line, an unknown section or key, or a bad role.
void parse_installation(std::string_view text, const std::string& file, Installation& into);

}  // namespace gloam
