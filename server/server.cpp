// The server's start and stop; each mechanism lives in its own file (server_impl.h).
#include "server.h"

#include <cctype>
#include <fstream>
#include <future>

#include "server_impl.h"

namespace gd::server {

// Each line loses its comment first and then the blanks at both ends, so "  Foo Bar # note" yields
// the single entry "foo bar", with the inner space kept. Lines left empty add nothing.
std::vector<std::string> loadWordList(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read word list " + path);
    std::vector<std::string> words;
    std::string line;
    while (std::getline(in, line)) {
        auto hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
        std::size_t start = 0;
        while (start < line.size() && std::isspace(static_cast<unsigned char>(line[start]))) ++start;
        if (start < line.size()) words.push_back(service::lowerAscii(line.substr(start)));
    }
    return words;
}

// hardware_concurrency() may report 0 when the count is unknown; that and a single core both halve
// to 0, which the max raises to 1. Eight cores give 4.
int defaultHashThreads() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency() / 2)); }

Server::Server() = default;
Server::~Server() { stop(); }

void Server::start(const std::string& address, std::uint16_t port, const std::string& databasePath,
                   const ServerConfig& config) {
    // Tested here as well as in the overload below, so that a second start fails before the
    // database is opened.
    if (impl_) throw std::runtime_error("server already started");
    start(address, port, openSqlite(databasePath), config);
}

void Server::start(const std::string& address, std::uint16_t port, std::unique_ptr<Storage> storage,
                   const ServerConfig& config, std::unique_ptr<Directory> directory) {
    if (impl_) throw std::runtime_error("server already started");
    // Built aside and moved into impl_ only at the end: if the TLS setup or listen throws, impl_
    // stays empty and start can be tried again. The move leaves the object where it is, so lambdas
    // may keep &s.
    auto impl = std::make_unique<Impl>();
    Impl& s = *impl;
    s.cfg = config;
    s.storage = std::move(storage);
    s.directory = directory ? std::move(directory) : std::make_unique<LocalDirectory>();
    for (auto& w : s.cfg.forbiddenWords) s.words.push_back(service::lowerAscii(w));
    // The overworld must exist before the first connection, since sessions.cpp looks it up by id.
    // Indexing creates the entry; the next line records its id and moves the counter past it.
    s.book.sessions[s.book.nextSession].type = service::kSessionOverworld;
    s.book.overworld = s.book.nextSession++;
    s.pollGameStore();
    s.throttle.attempts = AttemptWindow(std::chrono::minutes(1), s.cfg.maxLoginAttemptsKept);
    s.throttle.requests = AttemptWindow(std::chrono::minutes(1), s.cfg.maxLoginAttemptsKept);
    s.banSequence = s.storage->lastBanEvent();
    s.startCluster();
    // Either setting enters the block, so one given without the other stops the start instead of
    // serving unencrypted.
    if (!s.cfg.tlsCert.empty() || !s.cfg.tlsKey.empty()) {
        if (s.cfg.tlsCert.empty() || s.cfg.tlsKey.empty())
            throw std::runtime_error("TLS needs both a certificate (tls-cert) and a key (tls-key)");
        s.tls.emplace(net::ssl::context::tls_server);
        s.tls->set_options(net::ssl::context::default_workarounds | net::ssl::context::no_sslv2 |
                           net::ssl::context::no_sslv3 | net::ssl::context::no_tlsv1 | net::ssl::context::no_tlsv1_1);
        boost::system::error_code ec;
        s.tls->use_certificate_chain_file(s.cfg.tlsCert, ec);
        if (ec) throw std::runtime_error("cannot use the certificate " + s.cfg.tlsCert + ": " + ec.message());
        s.tls->use_private_key_file(s.cfg.tlsKey, net::ssl::context::pem, ec);
        if (ec) throw std::runtime_error("cannot use the private key " + s.cfg.tlsKey + ": " + ec.message());
    }
    s.listen(address, port);
    s.hashes.start(s.cfg.hashThreads > 0 ? s.cfg.hashThreads : defaultHashThreads(),
                   [&s](const std::string& e) { s.log(e); });
    s.tick.emplace(s.logic);
    s.flushTimer.emplace(s.logic);
    // With ioThreads at 0, one core still gets 2 threads and 64 cores get 8; an explicit count is
    // not clamped.
    int n = s.cfg.ioThreads > 0 ? s.cfg.ioThreads
                                : static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 2u, 8u));
    // The upper delay is never below the base one: 50000 with a maximum of 33333 gives 50000. With
    // no frame rate set, 8 threads give 640000 frames a second.
    s.pace.configure(FlushPaceRule{
        s.cfg.coalesceMicroseconds, std::max(s.cfg.coalesceMicroseconds, s.cfg.maxCoalesceMicroseconds),
        s.cfg.flushFramesPerSecond > 0 ? s.cfg.flushFramesPerSecond : kFlushFramesPerThread * n});
    // A handler's exception must not end a thread: log it and serve on.
    auto serve = [&s](net::io_context& context) {
        // run() may be called again after a handler throws, without a restart; a normal return
        // means the context was stopped or ran out of work.
        for (;;) {
            try {
                context.run();
                return;
            } catch (const std::exception& ex) {
                s.log(std::string("error on an I/O thread: ") + ex.what());
            } catch (...) {
                s.log("unknown error on an I/O thread");
            }
        }
    };
    for (int i = 0; i < n; ++i) {
        s.socketContexts.push_back(std::make_unique<net::io_context>(1));
        // Without the guard, run() would return at once on a context that has no sockets yet.
        s.socketWork.push_back(net::make_work_guard(*s.socketContexts.back()));
        s.sockets.tallies.push_back(std::make_unique<SocketState::Tally>());
    }
    s.live = true;
    s.doAccept();
    // Armed before the logic thread starts: ioc has no work guard, so its run() needs something
    // pending.
    s.tick->expires_after(std::chrono::milliseconds(33));
    s.tick->async_wait([&s](boost::system::error_code ec) {
        if (!ec) s.onTick();
    });
    s.threads.emplace_back([&s, serve] { serve(s.ioc); });
    for (auto& context : s.socketContexts) s.threads.emplace_back([serve, c = context.get()] { serve(*c); });
    s.log("listening on " + address + ":" + std::to_string(s.boundPort.load()) + (s.tls ? " (TLS)" : ""));
    impl_ = std::move(impl);
}

void Server::stop() {
    if (!impl_) return;
    Impl& s = *impl_;
    s.live = false;   // queued messages are skipped from here on
    s.stopCluster();
    // Shared with the posted handler, which may still run after the wait below has given up.
    auto done = std::make_shared<std::promise<void>>();
    auto finished = done->get_future();
    // The acceptor, timers and registry are used on the logic strand, so they are closed there
    // rather than on the calling thread.
    net::post(s.logic, [&s, done] {
        boost::system::error_code ec;
        s.acceptor->close(ec);
        s.tick->cancel();
        s.flushTimer->cancel();
        // A failed commit or flush must not keep the connections from closing or the promise from
        // being set.
        try {
            s.commitWrites();
            s.flush();
        } catch (...) {
        }
        for (auto& [id, c] : s.registry.all()) c.link->close();
        done->set_value();
    });
    // Whatever is queued, stopping takes a few seconds at most.
    if (finished.wait_for(std::chrono::seconds(3)) != std::future_status::ready)
        s.log("stopping without waiting for queued work");
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(50));   // the closing handshakes
    s.hashes.stop();
    s.ioc.stop();
    for (auto& context : s.socketContexts) context->stop();
    // A thread cannot join itself, so stop() must not be called from a server thread. After the
    // joins nothing else touches the registry.
    for (auto& t : s.threads) t.join();
    s.registry.clear();
    s.log("stopped");
    impl_.reset();
}

bool Server::running() const { return impl_ && impl_->live; }
std::uint16_t Server::port() const { return impl_ ? impl_->boundPort.load() : 0; }

Server::Stats Server::stats() const {
    Stats st;
    if (!impl_) return st;
    // Each counter is read separately while the threads run on, so the totals are not one
    // consistent snapshot.
    for (const auto& t : impl_->sockets.tallies) st.framesIn += t->framesIn.load(std::memory_order_relaxed);
    st.framesOut = impl_->sFramesOut;
    st.eventsOut = impl_->sEventsOut;
    st.errorsSent = impl_->sErrors;
    st.connections = impl_->sConnections;
    st.dropped = impl_->sDropped;
    st.held = impl_->sHeld;
    st.queued = impl_->sockets.queuedBytes;
    st.online = impl_->sOnline;
    st.sockets = impl_->sockets.live;
    st.loginAttemptsKept = impl_->sAttemptsKept;
    st.busReceived = impl_->sBusReceived;
    st.busDropped = impl_->sBusDropped;
    st.flushDelayMicroseconds = static_cast<int>(impl_->pace.delay().count());
    return st;
}

}  // namespace gd::server
