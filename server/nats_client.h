#pragma once
// A client of the NATS text protocol (CONNECT, PUB, SUB, UNSUB, MSG, PING, PONG) on Asio:
// the nodes of a cluster talk through nats-server, and this is only our end of it.
// It runs on a thread of its own, reconnects by itself with back-off and subscribes again
// after every reconnect; NATS delivers at most once, so the owner is told of each
// reconnect and republishes what must not stay lost.
#include <optional>
#include <utility>   // before Asio, whose headers use std::exchange without it

#include <boost/asio.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace gd::server {

struct NatsEndpoint {
    std::string host;
    std::uint16_t port = 4222;
};

struct NatsOptions {
    std::vector<NatsEndpoint> servers;
    std::string user, password;
    std::string name;   // shown by nats-server
};

// nats://HOST:PORT[,nats://HOST:PORT...]; throws with a message naming --cluster.
std::vector<NatsEndpoint> parseNatsUrls(const std::string& urls);
// A credentials file: the user on its first line, the password on its second.
void readNatsCredentials(const std::string& path, NatsOptions& into);

class NatsClient {
public:
    using Handler = std::function<void(std::string subject, std::string payload)>;

    explicit NatsClient(NatsOptions options);
    ~NatsClient();
    NatsClient(const NatsClient&) = delete;
    NatsClient& operator=(const NatsClient&) = delete;

    // Connects and waits for the server's answer to the first PING; throws with the reason
    // (an unreachable server, a refused login) and never with the password.
    void start(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    void stop();

    // Any thread. Messages published while the connection is down are dropped (at most once).
    void publish(const std::string& subject, std::string payload);
    // Any thread; handlers run on the client's own thread. Subjects are built by the caller
    // from tokens it made itself.
    void subscribe(const std::string& subject, Handler handler);
    void unsubscribe(const std::string& subject);
    // Called on the client's thread after every reconnect (not the first connect).
    void onReconnect(std::function<void()> f);

    std::uint64_t received() const { return received_; }
    std::uint64_t reconnects() const { return reconnects_; }

private:
    struct Conn;
    void connectNext();
    void connected();
    void readLine();
    void handleLine(std::string line);
    void readPayload(std::string subject, std::size_t sid, std::size_t bytes);
    void send(std::string text);
    void writeMore();
    void fail(const std::string& why);

    NatsOptions options_;
    boost::asio::io_context ioc_{1};
    boost::asio::strand<boost::asio::io_context::executor_type> strand_{boost::asio::make_strand(ioc_)};
    std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work_;
    std::thread thread_;
    std::shared_ptr<Conn> conn_;
    std::size_t next_ = 0;   // the server to try next
    std::chrono::milliseconds backoff_{100};
    bool everConnected_ = false, stopping_ = false;
    std::map<std::string, std::pair<std::size_t, Handler>> subs_;   // subject -> sid, handler
    std::map<std::size_t, std::string> sidSubject_;
    std::size_t nextSid_ = 1;
    std::function<void()> onReconnect_;
    std::function<void(std::string)> firstResult_;   // the start's wait, until the first PONG or failure
    std::size_t maxPayload_ = 1 << 20;
    std::atomic<std::uint64_t> received_{0}, reconnects_{0};
};

}  // namespace gd::server
