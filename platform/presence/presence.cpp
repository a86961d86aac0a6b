#include "platform/presence/presence.h"

void presence_init(gd::Game& g, const std::string& id) {
    PresenceFields& f = g.ext<PresenceFields>();
    f.appId = id;
    ++f.inits;
}
void presence_set_large_image(gd::Game& g, const std::string& k) { g.ext<PresenceFields>().largeImage = k; }
void presence_set_large_text(gd::Game& g, const std::string& t) { g.ext<PresenceFields>().largeText = t; }
void presence_set_details(gd::Game& g, const std::string& t) { g.ext<PresenceFields>().details = t; }
void presence_set_state(gd::Game& g, const std::string& t) { g.ext<PresenceFields>().state = t; }
void presence_set_small_image(gd::Game& g, const std::string& k) { g.ext<PresenceFields>().smallImage = k; }
void presence_set_small_text(gd::Game& g, const std::string& t) { g.ext<PresenceFields>().smallText = t; }
void presence_set_start_time(gd::Game& g, std::int64_t t) { g.ext<PresenceFields>().startTime = t; }
void presence_update(gd::Game& g) { ++g.ext<PresenceFields>().updates; }
void presence_clear(gd::Game& g) {
    PresenceFields& f = g.ext<PresenceFields>();
    const int u = f.updates, n = f.inits;
    const std::string id = f.appId;
    f = PresenceFields{};
    f.updates = u;
    f.inits = n;
    f.appId = id;
}
void presence_renew(gd::Game&) {}
void presence_shutdown(gd::Game&) {}
const PresenceFields& presence_fields(gd::Game& g) { return g.ext<PresenceFields>(); }
