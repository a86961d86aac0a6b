#pragma once
// What the nodes of one installation tell each other. Every fan-out is "deliver to the
// local players, then publish"; whatever arrives calls the same local delivery. A node
// alone has the local bus, which sends nothing and hears nothing, so it runs the same code.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "nats_client.h"

namespace gd::server {

class Bus {
public:
    using Handler = std::function<void(std::string payload)>;
    virtual ~Bus() = default;
    // `topic` is the part after the cluster's prefix ("chat", "player.12"), built only from
    // numbers and tokens the node made.
    virtual void publish(const std::string& topic, std::string payload) = 0;
    virtual void subscribe(const std::string& topic, Handler handler) = 0;
    virtual void unsubscribe(const std::string& topic) = 0;
    virtual void onReconnect(std::function<void()>) {}
};

class LocalBus final : public Bus {
public:
    void publish(const std::string&, std::string) override {}
    void subscribe(const std::string&, Handler) override {}
    void unsubscribe(const std::string&) override {}
};

// Over nats-server, under the subjects gd.<cluster>.*. Handlers run through `deliver`,
// which the server points at its logic strand.
class NatsBus final : public Bus {
public:
    NatsBus(NatsOptions options, const std::string& cluster, std::function<void(std::function<void()>)> deliver)
        : client_(std::move(options)), prefix_("gd." + cluster + "."), deliver_(std::move(deliver)) {}
    void start() { client_.start(); }
    void stop() { client_.stop(); }
    void publish(const std::string& topic, std::string payload) override {
        client_.publish(prefix_ + topic, std::move(payload));
    }
    void subscribe(const std::string& topic, Handler handler) override {
        client_.subscribe(prefix_ + topic, [this, handler = std::move(handler)](std::string, std::string payload) {
            deliver_([handler, payload = std::move(payload)]() mutable { handler(std::move(payload)); });
        });
    }
    void unsubscribe(const std::string& topic) override { client_.unsubscribe(prefix_ + topic); }
    void onReconnect(std::function<void()> f) override {
        client_.onReconnect([this, f = std::move(f)] { deliver_(f); });
    }

private:
    NatsClient client_;
    std::string prefix_;
    std::function<void(std::function<void()>)> deliver_;
};

}  // namespace gd::server
