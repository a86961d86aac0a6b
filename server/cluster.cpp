// A node among others: what crosses to the other nodes through the bus (bus.h) and what
// arrives from them. Chat, broadcast peer messages, peer messages to a player held by
// another node, and bans. Anything that must not be lost also lives in the database: a
// ban reaches every node through the ban sequence too.
#include <cctype>

#include "bus.h"
#include "messages.h"
#include "server_impl.h"

namespace gd::server {

namespace {

// Cluster and node names become parts of subjects: plain tokens only.
void checkToken(const std::string& setting, const std::string& value, bool dots = false) {
    if (value.empty() || value.size() > 64) throw std::runtime_error(setting + ": between 1 and 64 characters");
    for (unsigned char c : value)
        if (!std::isalnum(c) && c != '_' && c != '-' && !(dots && c == '.'))
            throw std::runtime_error(setting + ": letters, digits, _ and - only");
}

}  // namespace

void Server::Impl::startCluster() {
    if (cfg.cluster.empty()) {
        bus = std::make_unique<LocalBus>();
        return;
    }
    checkToken("--cluster-name", cfg.clusterName);
    if (!cfg.nodeName.empty()) checkToken("--node-name", cfg.nodeName, true);   // a host name will do
    NatsOptions o;
    o.servers = parseNatsUrls(cfg.cluster);
    if (!cfg.clusterCredentials.empty()) readNatsCredentials(cfg.clusterCredentials, o);
    o.name = "gloamdeep " + cfg.clusterName + "/" + (cfg.nodeName.empty() ? "node" : cfg.nodeName);
    auto nats = std::make_unique<NatsBus>(std::move(o), cfg.clusterName, [this](std::function<void()> f) {
        post(std::move(f));
    });
    nats->start();
    bus = std::move(nats);

    // Events of the others, checked as from any outside source and fanned out here.
    auto toEveryone = [this](std::string payload, bool chat) {
        auto j = json::parse(payload, nullptr, false);
        Frame f;
        if (chat) {
            if (auto e = service::decodeChat(j)) f = frame(encode(*e));
        } else if (auto e = service::decodeP2P(j)) {
            f = frame(encode(*e));
        }
        if (!f) return void(++sBusDropped);
        ++sBusReceived;
        deliver(Audience::everyone(), f);
    };
    bus->subscribe("chat", [toEveryone](std::string p) { toEveryone(std::move(p), true); });
    bus->subscribe("p2p.all", [toEveryone](std::string p) { toEveryone(std::move(p), false); });
    bus->subscribe("drop", [this](std::string payload) {
        auto j = json::parse(payload, nullptr, false);
        if (!j.is_object() || !j.contains("account") || !j["account"].is_number_integer()) return void(++sBusDropped);
        ++sBusReceived;
        dropTakenOver(j["account"].get<std::int64_t>());
    });
    bus->subscribe("kick", [this](std::string payload) {
        auto j = json::parse(payload, nullptr, false);
        if (!j.is_object() || !j.contains("account") || !j["account"].is_number_integer() || !j.contains("reason") ||
            !j["reason"].is_string() || !j.contains("days") || !j["days"].is_number())
            return void(++sBusDropped);
        ++sBusReceived;
        dropBanned(j["account"].get<std::int64_t>(), std::string(service::cutUtf8(j["reason"].get<std::string>(), 256)),
                   std::clamp(j["days"].get<double>(), 0.0, 36500.0));
    });
}

void Server::Impl::clusterSecond() {
    std::vector<std::int64_t> mine;
    mine.reserve(registry.onlineCount());
    for (const auto& [account, conn] : registry.online()) mine.push_back(account);
    std::vector<std::int64_t> lost;
    try {
        lost = directory->heartbeat(mine);
    } catch (const std::exception& ex) {
        return log(std::string("directory heartbeat failed: ") + ex.what());
    }
    for (auto account : lost) dropTakenOver(account);
}

// Another node holds the account now (this one was away for longer than 5 s).
void Server::Impl::dropTakenOver(std::int64_t account) {
    Client* held = registry.player(account);
    if (!held) return;
    Client& c = *held;
    log("account " + std::to_string(account) + " is held by another node now: dropping " + c.name);
    logout(c);
    closeAfterFlush(c);
}

void Server::Impl::publishDrop(std::int64_t account) { bus->publish("drop", json{{"account", account}}.dump()); }

void Server::Impl::stopCluster() {
    if (auto* nats = dynamic_cast<NatsBus*>(bus.get())) nats->stop();
}

void Server::Impl::publishToEveryone(const char* topic, const Frame& f) { bus->publish(topic, *f); }

void Server::Impl::publishToPlayer(std::int64_t account, const Frame& f) {
    bus->publish("player." + std::to_string(account), *f);
}

void Server::Impl::publishKick(std::int64_t account, const std::string& reason, double days) {
    bus->publish("kick", json{{"account", account}, {"reason", reason}, {"days", days}}.dump());
}

// A player held here hears the peer messages other nodes send it.
void Server::Impl::clusterLogin(const Client& c) {
    std::int64_t account = c.account;
    bus->subscribe("player." + std::to_string(account), [this, account](std::string payload) {
        auto e = service::decodeP2P(json::parse(payload, nullptr, false));
        if (!e) return void(++sBusDropped);
        ++sBusReceived;
        deliver(Audience::player(account), frame(encode(*e)));
    });
}

void Server::Impl::clusterLogout(const Client& c) { bus->unsubscribe("player." + std::to_string(c.account)); }

}  // namespace gd::server
