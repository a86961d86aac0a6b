/*
 * Keeps two records per game: the fields last set, and the link that owns the connection. The
 * setters only write fields; presence_update() copies them into an Activity and hands it to the
 * client, if there is one. The link goes one way, from not started to started to shut, so at most
 * one client is made for each game.
 */
#include "platform/presence/presence.h"

#include <memory>

#include "platform/presence/ipc_client.h"

namespace {

struct PresenceLink {
    std::unique_ptr<gd::presence::IpcClient> client;
    bool started = false, shut = false;
};

gd::presence::Activity activity_of(const PresenceFields& f) {
    gd::presence::Activity a;
    a.details = f.details;
    a.state = f.state;
    a.smallImage = f.smallImage;
    a.smallText = f.smallText;
    a.largeImage = f.largeImage;
    a.largeText = f.largeText;
    a.startTime = f.startTime;
    return a;
}

}  // namespace

void presence_init(gd::Game& g, const std::string& id) {
    PresenceFields& f = g.ext<PresenceFields>();
    f.appId = id;
    ++f.inits;
    PresenceLink& link = g.ext<PresenceLink>();
    // Calls are counted and the id is stored even when nothing is started. An empty id leaves
    // started false, so a later call with a real id can still connect.
    if (link.started || link.shut || id.empty()) return;
    link.started = true;
    gd::presence::Options o;
    o.applicationId = id;
    o.sockets = gd::presence::default_sockets();
    link.client = std::make_unique<gd::presence::IpcClient>(std::move(o));
}
void presence_set_large_image(gd::Game& g, const std::string& k) { g.ext<PresenceFields>().largeImage = k; }
void presence_set_large_text(gd::Game& g, const std::string& t) { g.ext<PresenceFields>().largeText = t; }
void presence_set_details(gd::Game& g, const std::string& t) { g.ext<PresenceFields>().details = t; }
void presence_set_state(gd::Game& g, const std::string& t) { g.ext<PresenceFields>().state = t; }
void presence_set_small_image(gd::Game& g, const std::string& k) { g.ext<PresenceFields>().smallImage = k; }
void presence_set_small_text(gd::Game& g, const std::string& t) { g.ext<PresenceFields>().smallText = t; }
void presence_set_start_time(gd::Game& g, std::int64_t t) { g.ext<PresenceFields>().startTime = t; }
void presence_update(gd::Game& g) {
    PresenceFields& f = g.ext<PresenceFields>();
    ++f.updates;
    // Without a client the update is only counted.
    if (PresenceLink* link = g.extIf<PresenceLink>(); link && link->client) link->client->update(activity_of(f));
}
void presence_clear(gd::Game& g) {
    PresenceFields& f = g.ext<PresenceFields>();
    // The counters and the id are carried over the reset. Nothing is sent here; the emptied fields
    // go out with the next presence_update().
    const int u = f.updates, n = f.inits;
    const std::string id = f.appId;
    f = PresenceFields{};
    f.updates = u;
    f.inits = n;
    f.appId = id;
}
void presence_renew(gd::Game&) {}
void presence_shutdown(gd::Game& g) {
    PresenceLink& link = g.ext<PresenceLink>();
    // Set even when no client was ever made, so a presence_init() after shutdown cannot start one.
    link.shut = true;
    if (link.client) link.client->close();
    link.client.reset();
}
const PresenceFields& presence_fields(gd::Game& g) { return g.ext<PresenceFields>(); }
