/*
 * Runs one WebSocket connection, plain or TLS, on a thread of its own. The steps follow each other
 * as asynchronous handlers: resolve, connect, TLS handshake if wanted, WebSocket handshake, then a
 * read loop, a write queue and a heartbeat side by side. An error on the way ends in fail(), which
 * leaves one _lost frame for the reader. Outgoing frames are posted to the thread, and incoming
 * ones wait in inbound_ under a mutex until drain() takes them. A lost connection is not reopened;
 * that takes a new Socket.
 */
#include "client_socket.h"

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "frame_vals.h"
#include "messages.h"

#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

namespace gd::service {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;
using nlohmann::json;

namespace {

double nowSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Url {
    bool tls = false;
    std::string host, port = "7160", path = "/";
};

Url parseUrl(const std::string& text) {
    Url u;
    std::string rest = text;
    if (rest.rfind("wss://", 0) == 0) {
        u.tls = true;
        rest = rest.substr(6);
        u.port = "443";
    } else if (rest.rfind("ws://", 0) == 0) {
        rest = rest.substr(5);
        u.port = "80";
    }
    auto slash = rest.find('/');
    if (slash != std::string::npos) {
        u.path = rest.substr(slash);
        rest = rest.substr(0, slash);
    }
    auto colon = rest.rfind(':');
    if (colon != std::string::npos && rest.find(']') == std::string::npos) {
        u.port = rest.substr(colon + 1);
        rest = rest.substr(0, colon);
    }
    u.host = rest;
    return u;
}


class SocketThread {
public:
    SocketThread(const std::string& url, const Client::Options& opts, std::atomic<int>& ping)
        : opts_(opts), ping_(ping), url_(parseUrl(url)), resolver_(ioc_), timer_(ioc_) {
        // Starts the silence at 0 seconds, before anything has been heard.
        lastHeard_ = nowSeconds();
        if (url_.tls) {
            tlsCtx_.emplace(ssl::context::tls_client);
            tlsCtx_->set_default_verify_paths();
            tlsCtx_->set_verify_mode(opts.verifyTls ? ssl::verify_peer : ssl::verify_none);
            tlsWs_.emplace(ioc_, *tlsCtx_);
        } else {
            ws_.emplace(ioc_);
        }
        resolver_.async_resolve(url_.host, url_.port, [this](beast::error_code ec, tcp::resolver::results_type r) {
            if (ec) return fail("cannot resolve the server address");
            if (ws_) connectTo(*ws_, r);
            else connectTo(*tlsWs_, r);
        });
        // Started last: run() returns at once when no work is waiting, so the resolve must already
        // be queued, and handlers need the members built.
        thread_ = std::thread([this] { ioc_.run(); });
    }
    // Joining before the members are destroyed matters, because the handlers use them through
    // this.
    ~SocketThread() {
        net::post(ioc_, [this] {
            beast::error_code ec;
            timer_.cancel();
            resolver_.cancel();
            if (ws_) beast::get_lowest_layer(*ws_).socket().close(ec);
            if (tlsWs_) beast::get_lowest_layer(*tlsWs_).socket().close(ec);
        });
        ioc_.stop();
        thread_.join();
    }

    // Can be called from another thread, as queue_ is touched only inside the posted handler. A
    // size of 1 means no write was under way; otherwise the running write goes on to this frame.
    // Before the handshake, frames just collect.
    void send(std::string frame, bool binary) {
        net::post(ioc_, [this, f = std::move(frame), binary]() mutable {
            if (dead_) return;
            queue_.push_back({std::move(f), binary});
            if (queue_.size() == 1 && open_) writeNext();
        });
    }
    std::vector<Inbound> drain() {
        std::lock_guard lock(mutex_);
        std::vector<Inbound> out;
        out.swap(inbound_);
        return out;
    }
    double lastHeard() const { return lastHeard_.load(); }
    bool answered(const std::set<std::int64_t>& ids) {
        std::lock_guard lock(mutex_);
        return answeredIn(inbound_, ids);
    }

private:
    void push(json j) {
        std::lock_guard lock(mutex_);
        inbound_.push_back({std::move(j), {}, false});
    }
    void push(std::vector<ValsEvent> vals) {
        std::lock_guard lock(mutex_);
        inbound_.push_back({json(), std::move(vals), true});
    }
    // Closing the socket makes the pending read or write fail too, and its handler calls this
    // again. dead_ stops that, so the first reason is the one reported.
    void fail(const std::string& why) {
        if (dead_) return;
        dead_ = true;
        open_ = false;
        timer_.cancel();
        beast::error_code ec;
        if (ws_) beast::get_lowest_layer(*ws_).socket().close(ec);
        if (tlsWs_) beast::get_lowest_layer(*tlsWs_).socket().close(ec);
        push({{"t", "_lost"}, {"text", why}});
    }

    template <class WS>
    void connectTo(WS& ws, const tcp::resolver::results_type& results) {
        auto& lowest = beast::get_lowest_layer(ws);
        // The 5 seconds cover the TCP connect and the TLS handshake together, as the limit stays
        // set until handshake() lifts it.
        lowest.expires_after(std::chrono::seconds(5));
        auto connected = [this, &ws](beast::error_code ec) {
            if (ec) return fail("cannot connect to the server");
            beast::error_code oec;
            beast::get_lowest_layer(ws).socket().set_option(tcp::no_delay(true), oec);
            // Decided at compile time, because the plain stream has no TLS layer to call.
            if constexpr (std::is_same_v<WS, websocket::stream<beast::ssl_stream<beast::tcp_stream>>>) {
                SSL_set_tlsext_host_name(ws.next_layer().native_handle(), url_.host.c_str());
                if (opts_.verifyTls) ws.next_layer().set_verify_callback(ssl::host_name_verification(url_.host));
                ws.next_layer().async_handshake(ssl::stream_base::client, [this, &ws](beast::error_code ec2) {
                    if (ec2) return fail("secure connection failed");
                    handshake(ws);
                });
            } else {
                handshake(ws);
            }
        };
        if (opts_.localAddress.empty()) {
            lowest.async_connect(results, [connected](beast::error_code ec, const tcp::endpoint&) { connected(ec); });
            return;
        }
        beast::error_code ec;
        auto from = net::ip::make_address(opts_.localAddress, ec);
        // With a fixed local address only the first resolved endpoint is tried. The socket must be
        // opened for that endpoint's protocol before bind(); port 0 lets the system choose one.
        tcp::endpoint to = results.begin()->endpoint();
        if (!ec) lowest.socket().open(to.protocol(), ec);
        if (!ec) lowest.socket().bind(tcp::endpoint(from, 0), ec);
        if (ec) return fail("cannot connect from " + opts_.localAddress);
        lowest.async_connect(to, connected);
    }
    template <class WS>
    void handshake(WS& ws) {
        // The WebSocket stream has its own timeouts, set next, and the lower layer's timer must
        // not interfere with them.
        beast::get_lowest_layer(ws).expires_never();
        ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
        ws.read_message_max(kHardFrameLimit);
        ws.text(true);
        ws.async_handshake(url_.host, url_.path, [this, &ws](beast::error_code ec) {
            if (ec) return fail("the server refused the connection");
            open_ = true;
            lastHeard_ = nowSeconds();
            // Pushed before the first read starts, so the reader sees _open ahead of any server
            // frame.
            push({{"t", "_open"}});
            readNext(ws);
            heartbeat();
            if (!queue_.empty()) writeNext();
        });
    }
    template <class WS>
    void readNext(WS& ws) {
        ws.async_read(buffer_, [this, &ws](beast::error_code ec, std::size_t) {
            if (ec) return fail(ec == websocket::error::closed ? "the server closed the connection"
                                                               : "the connection dropped");
            lastHeard_ = nowSeconds();
            // A view into buffer_, so the data must be decoded before consume() gives the bytes
            // up.
            std::string_view data(static_cast<const char*>(buffer_.cdata().data()), buffer_.size());
            if (ws.got_binary()) {
                // A malformed values frame is dropped whole.
                auto vals = decodeBinaryVals(data);
                buffer_.consume(buffer_.size());
                if (vals) push(std::move(*vals));
                return readNext(ws);
            }
            // Parses without exceptions; broken text gives a value that is no object and is
            // dropped below.
            json j = json::parse(data.begin(), data.end(), nullptr, false);
            buffer_.consume(buffer_.size());
            if (j.is_object()) {
                if (j.value("t", "") == "pong") {
                    double sent = j.value("n", 0.0);
                    // Adding 0.5 rounds to the nearest millisecond: sent at 5000.0 and back at
                    // 5042.7 gives 43.
                    ping_ = static_cast<int>((nowSeconds() * 1000.0) - sent + 0.5);
                } else {
                    push(std::move(j));
                }
            }
            readNext(ws);
        });
    }
    // The frame stays at the front until its write is done, because net::buffer() only points at
    // it. Adding to the back of a deque leaves that reference valid.
    void writeNext() {
        auto done = [this](beast::error_code ec, std::size_t) {
            if (ec) return fail("the connection dropped");
            queue_.pop_front();
            if (!queue_.empty()) writeNext();
        };
        // The message type applies to the next write; only one is in flight at a time.
        const auto& [frame, binary] = queue_.front();
        if (ws_) {
            ws_->binary(binary);
            ws_->async_write(net::buffer(frame), done);
        } else {
            tlsWs_->binary(binary);
            tlsWs_->async_write(net::buffer(frame), done);
        }
    }
    void heartbeat() {
        timer_.expires_after(std::chrono::milliseconds(static_cast<int>(opts_.heartbeatSeconds * 1000)));
        timer_.async_wait([this](beast::error_code ec) {
            if (ec || dead_) return;
            // Checked once per interval, so a loss is noticed at the first tick after the limit.
            // Server frames of all kinds break the silence, not just pongs.
            if (nowSeconds() - lastHeard_ > opts_.deadAfterSeconds) return fail("the server stopped answering");
            queue_.push_back({dumpSafe(encode(PingMsg{nowSeconds() * 1000.0})), false});
            if (queue_.size() == 1) writeNext();
            heartbeat();
        });
    }

    Client::Options opts_;
    std::atomic<int>& ping_;
    Url url_;
    // Declared before the resolver, timer and streams, which are built on it and must be destroyed
    // before it.
    net::io_context ioc_;
    tcp::resolver resolver_;
    net::steady_timer timer_;
    std::optional<ssl::context> tlsCtx_;
    std::optional<websocket::stream<beast::tcp_stream>> ws_;
    std::optional<websocket::stream<beast::ssl_stream<beast::tcp_stream>>> tlsWs_;
    beast::flat_buffer buffer_;
    std::deque<std::pair<std::string, bool>> queue_;   // frame, binary
    // Used only by handlers on the socket thread, hence no lock.
    bool open_ = false, dead_ = false;
    std::atomic<double> lastHeard_{0};
    std::mutex mutex_;
    std::vector<Inbound> inbound_;
    std::thread thread_;
};


}  // namespace

// Whether the frames hold the answer of every request id in ids, or a dropped line.
bool answeredIn(const std::vector<Inbound>& frames, const std::set<std::int64_t>& ids) {
    // Counts matching events, so it relies on an id being answered once. With ids 4 and 5 and a
    // reply to 4 alone, found is 1 and the result false. An empty set gives true.
    std::size_t found = 0;
    for (const Inbound& in : frames) {
        if (in.binary) continue;
        const json& f = in.frame;
        const auto t = f.find("t");
        if (t == f.end() || !t->is_string()) continue;
        if (*t == "_lost") return true;
        if (*t != "b") continue;
        const auto ev = f.find("ev");
        if (ev == f.end() || !ev->is_array()) continue;
        for (const json& e : *ev) {
            if (!e.is_object()) continue;
            const auto id = e.find("id");
            if (id != e.end() && id->is_number_integer() && ids.count(id->get<std::int64_t>())) ++found;
        }
    }
    return found >= ids.size();
}

// Gives the thread class, which is local to this source file, a name that Socket can hold a
// pointer to.
struct Client::Socket::Impl : SocketThread {
    using SocketThread::SocketThread;
};

Client::Socket::Socket(const std::string& url, const Options& opts, std::atomic<int>& ping)
    : impl_(std::make_unique<Impl>(url, opts, ping)) {}
Client::Socket::~Socket() = default;
void Client::Socket::send(std::string frame, bool binary) { impl_->send(std::move(frame), binary); }
std::vector<Inbound> Client::Socket::drain() { return impl_->drain(); }
bool Client::Socket::answered(const std::set<std::int64_t>& ids) { return impl_->answered(ids); }
double Client::Socket::lastHeard() const { return impl_->lastHeard(); }

}  // namespace gd::service
