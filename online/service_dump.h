#pragma once
// The `service` section of a headless state dump: what this client published and heard.
#include <nlohmann/json.hpp>

namespace gd {
class Game;
}

namespace gloam {

// Connection state, the logged-in name and id, the own synced values, the session, and the
// peer messages sent and received since the previous call.
nlohmann::json service_dump(gd::Game& game);

}  // namespace gloam
