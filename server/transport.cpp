// Sockets: accepting (with a cap per address), the HTTP request that either upgrades
// to a WebSocket or asks for the registration page, reading with back-pressure (a
// connection whose messages wait on the logic strand is not read), and writing with
// bounded queues that merge what builds up while a write is in flight.
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "frame_vals.h"
#include "proxy_protocol.h"
#include "register_page.h"
#include "server_impl.h"

namespace gd::server {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;
// A stream bound to its context's own executor type: the type-erased default costs a
// copy and a call through a table on every operation, and sockets do millions a second.
using TcpStream = beast::basic_stream<tcp, net::io_context::executor_type, beast::unlimited_rate_policy>;
// After the upgrade a plain connection drops the timed stream for its bare socket: the
// WebSocket stream times its handshake and close itself, and the timed layer's bookkeeping
// cost more than anything else of ours on every frame.
using TcpSocket = TcpStream::socket_type;

namespace {

constexpr const char* kServerName = "gloamdeep-server";

// Holds one of an address's connection places for as long as the connection lives.
class AddressSlot {
public:
    AddressSlot(Server::Impl& impl, std::string address) : impl_(impl), address_(std::move(address)) {}
    ~AddressSlot() {
        std::lock_guard lock(impl_.sockets.addressMutex);
        auto it = impl_.sockets.connectionsFrom.find(address_);
        if (it != impl_.sockets.connectionsFrom.end() && --it->second <= 0) impl_.sockets.connectionsFrom.erase(it);
    }
    const std::string& address() const { return address_; }

private:
    Server::Impl& impl_;
    std::string address_;
};

// The socket under a stream, timed or bare.
template <class Lowest>
auto& socketOf(Lowest& lowest) {
    if constexpr (std::is_same_v<Lowest, TcpSocket>) return lowest;
    else return lowest.socket();
}

bool isBinary(const std::string& f) { return !f.empty() && static_cast<std::uint8_t>(f[0]) == service::kBinaryVals; }

Frame errorFrame(const std::string& code, const std::string& text) {
    return std::make_shared<const std::string>(std::string(service::kBatchPrefix) +
                                               service::dumpSafe(encode(service::ErrorEvent{code, text, std::nullopt})) +
                                               std::string(service::kBatchSuffix));
}

bool isBatch(const std::string& f) {
    return f.size() >= service::kBatchPrefix.size() + service::kBatchSuffix.size() &&
           std::string_view(f).substr(0, service::kBatchPrefix.size()) == service::kBatchPrefix;
}

}  // namespace

// The base64 of 16 bytes: 22 characters, the last with its low four bits clear, then "==".
bool validWebSocketKey(std::string_view key) {
    static constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    if (key.size() != 24 || key.substr(22) != "==") return false;
    for (std::size_t i = 0; i < 22; ++i) {
        auto at = kAlphabet.find(key[i]);
        if (at == std::string_view::npos || (i == 21 && at % 16 != 0)) return false;
    }
    return true;
}

namespace {

template <class Stream>
class WsSession : public Link, public std::enable_shared_from_this<WsSession<Stream>> {
public:
    WsSession(Server::Impl& impl, net::io_context& home, SocketState::Tally& tally, Stream&& stream,
              std::shared_ptr<AddressSlot> slot)
        : impl_(impl), home_(home), tally_(tally), ws_(std::move(stream)), slot_(std::move(slot)), id_(impl.nextConn++) {
        setRate_.init(impl.cfg.rates.set);
    }

    void run(http::request<http::string_body> req) {
        auto timeouts = websocket::stream_base::timeout::suggested(beast::role_type::server);
        // Silence is timed by the server itself (idleTimeoutSeconds); the stream's own idle
        // timer would be re-armed on every read.
        timeouts.idle_timeout = websocket::stream_base::none();
        ws_.set_option(timeouts);
        ws_.set_option(websocket::stream_base::decorator(
            [](websocket::response_type& res) { res.set(http::field::server, kServerName); }));
        ws_.read_message_max(service::kHardFrameLimit);
        // A message goes out as one frame in one gathered write. Left to fragment, the
        // stream would send a 400 KB join batch as a hundred 4 KB frames, a write each.
        ws_.auto_fragment(false);
        ws_.text(true);
        ws_.async_accept(req, beast::bind_front_handler(&WsSession::onAccept, this->shared_from_this()));
    }
    void send(Frame f) override {
        net::post(ws_.get_executor(), [self = this->shared_from_this(), f = std::move(f)]() mutable {
            self->enqueue(std::move(f));
        });
    }
    net::io_context* home() override { return &home_; }
    void sendHere(const Frame& f) override { enqueue(f); }
    bool messagesWaiting() const override { return waiting_ > 0; }
    void close() override {
        net::post(ws_.get_executor(), [self = this->shared_from_this()] { self->doClose(); });
    }
    void owe(std::size_t bytes) override {
        net::post(ws_.get_executor(), [self = this->shared_from_this(), bytes] { self->owed_ += bytes; });
    }
    void enterRoom(std::weak_ptr<RoomCast> room, std::int64_t account) override {
        net::post(ws_.get_executor(), [self = this->shared_from_this(), room = std::move(room), account] {
            self->room_ = room;
            self->account_ = account;
        });
    }

private:
    void onAccept(beast::error_code ec) {
        if (ec) return;
        accepted_ = true;
        ++impl_.sockets.live;
        impl_.post([&impl = impl_, self = this->shared_from_this(), id = id_, a = slot_->address()] {
            impl.addConn(id, self, a);
        });
        doRead();
    }
    void doRead() {
        ws_.async_read(buffer_, beast::bind_front_handler(&WsSession::onRead, this->shared_from_this()));
    }
    void onRead(beast::error_code ec, std::size_t) {
        if (ec) return finish();
        tally_.framesIn.store(tally_.framesIn.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        frames->heard();
        std::string_view data(static_cast<const char*>(buffer_.cdata().data()), buffer_.size());
        if (ws_.got_binary()) {
            onBinary(data);
            buffer_.consume(buffer_.size());
            return doRead();
        }
        auto decoded = service::decodeClientMessage(data, impl_.cfg.limits);
        // What a waiting message holds: about its frame, since only the schema's fields are kept.
        std::size_t bytes = buffer_.size();
        buffer_.consume(buffer_.size());
        waiting_.fetch_add(1);
        waitingBytes_.fetch_add(bytes);
        impl_.post([&impl = impl_, self = this->shared_from_this(), decoded = std::move(decoded), bytes]() mutable {
            if (auto* d = std::get_if<service::Decoded>(&decoded)) impl.onMessage(self->id_, std::move(*d));
            else impl.onDecodeError(self->id_, std::get<service::DecodeError>(decoded));
            self->handled(bytes);
        });
        // Back-pressure: too many of this connection's messages or bytes wait; read on when
        // they are handled. Checked again after pausing, as handled() reads paused_ after it counts.
        if (full()) {
            paused_ = true;
            if (full()) return;
            paused_ = false;
        }
        doRead();
    }
    bool full() const {
        return waiting_.load() >= impl_.cfg.maxMessagesWaiting ||
               waitingBytes_.load() >= impl_.cfg.limits.maxWaitingBytes;
    }
    // Frame-rate values go straight to the room's strand, past the logic strand.
    void onBinary(std::string_view data) {
        auto vals = service::decodeBinarySet(data);
        if (!vals) return sendError("bad_schema", "malformed binary frame");
        if (!setRate_.take()) return sendError("rate", "too many updates");
        frames->set(vals->data(), vals->size());
        if (auto room = room_.lock()) {
            std::string record;
            record.reserve(9 + 9 * vals->size());
            service::appendBinaryRecord(record, account_, vals->data(), vals->size());
            room->publish(std::move(record));
        } else {
            impl_.post([&impl = impl_, id = id_] { impl.onBinaryOutsideRoom(id); });
        }
    }
    void sendError(const std::string& code, const std::string& text) {
        ++impl_.sErrors;
        enqueue(errorFrame(code, text));
    }
    // On the logic strand, after each message of this connection.
    void handled(std::size_t bytes) {
        waiting_.fetch_sub(1);
        waitingBytes_.fetch_sub(bytes);
        if (paused_.load())
            net::post(ws_.get_executor(), [self = this->shared_from_this()] {
                if (self->paused_ && !self->finished_ && !self->full()) {
                    self->paused_ = false;
                    self->doRead();
                }
            });
    }

    void enqueue(Frame f) {
        if (closed_) return;
        queued_ += f->size();
        impl_.sockets.addQueued(tally_, static_cast<std::ptrdiff_t>(f->size()));
        queue_.push_back(std::move(f));
        if (queued_ > impl_.cfg.maxQueuedBytes + owed_ || overTotal()) {
            ++impl_.sDropped;
            impl_.log("dropping #" + std::to_string(id_) + " " + slot_->address() + ": it does not keep up");
            return finish();
        }
        if (writing_ == 0) doWrite();
    }
    // Past the cap on all queues, a reader holding more than its share goes first.
    bool overTotal() const {
        if (impl_.sockets.queuedBytes <= impl_.cfg.maxTotalQueuedBytes) return false;
        std::size_t share = impl_.cfg.maxTotalQueuedBytes / static_cast<std::size_t>(std::max(1, impl_.sockets.live.load()));
        return queued_ > std::max<std::size_t>(share, 64 * 1024);
    }
    // Everything queued goes out in one write; batches merge into one frame.
    void doWrite() {
        buffers_.clear();
        writing_ = 0;
        std::size_t n = queue_.size();
        if (n == 0) return;
        if (isBinary(*queue_.front())) {
            // Binary records merge too: one tag, then every frame's records.
            buffers_.push_back(net::buffer(queue_.front()->data(), 1));
            std::size_t bytes = 0;
            for (std::size_t i = 0; i < n && isBinary(*queue_[i]); ++i) {
                const std::string& f = *queue_[i];
                if (i > 0 && bytes + f.size() > service::kBatchSoftLimit) break;
                bytes += f.size();
                if (f.size() > 1) buffers_.push_back(net::buffer(f.data() + 1, f.size() - 1));
                ++writing_;
            }
            ws_.binary(true);
        } else if (!isBatch(*queue_.front())) {
            writing_ = 1;
            buffers_.push_back(net::buffer(*queue_.front()));
            ws_.text(true);
        } else {
            ws_.text(true);
            const auto pre = service::kBatchPrefix.size(), suf = service::kBatchSuffix.size();
            buffers_.push_back(net::buffer(service::kBatchPrefix.data(), pre));
            std::size_t bytes = 0;
            for (std::size_t i = 0; i < n && isBatch(*queue_[i]); ++i) {
                const std::string& f = *queue_[i];
                if (i > 0 && bytes + f.size() > service::kBatchSoftLimit) break;   // the rest in the next frame
                bytes += f.size();
                if (f.size() == pre + suf) {
                    ++writing_;
                    continue;
                }
                if (buffers_.size() > 1) buffers_.push_back(net::buffer(",", 1));
                buffers_.push_back(net::buffer(f.data() + pre, f.size() - pre - suf));
                ++writing_;
            }
            buffers_.push_back(net::buffer(service::kBatchSuffix.data(), suf));
        }
        ws_.async_write(buffers_, beast::bind_front_handler(&WsSession::onWrite, this->shared_from_this()));
    }
    void onWrite(beast::error_code ec, std::size_t) {
        if (finished_) return;
        if (ec) return finish();
        for (std::size_t i = 0; i < writing_; ++i) {
            owed_ -= std::min(owed_, queue_.front()->size());
            queued_ -= queue_.front()->size();
            impl_.sockets.addQueued(tally_, -static_cast<std::ptrdiff_t>(queue_.front()->size()));
            queue_.pop_front();
        }
        writing_ = 0;
        if (!queue_.empty()) doWrite();
        else if (closing_) doClose();
    }
    void doClose() {
        if (closed_) return;
        if (!closeArmed_) {
            // A peer that never reads or never answers the close keeps its socket one second at most.
            closeArmed_ = true;
            closeTimer_.expires_after(std::chrono::seconds(1));
            closeTimer_.async_wait([self = this->shared_from_this()](beast::error_code ec) {
                if (!ec) self->finish();
            });
        }
        if (!queue_.empty() && !closing_) {
            closing_ = true;   // let what is queued go out first
            return;
        }
        closed_ = true;
        ws_.async_close(websocket::close_code::normal,
                        [self = this->shared_from_this()](beast::error_code) { self->finish(); });
    }
    void finish() {
        if (finished_) return;
        finished_ = true;
        closed_ = true;
        closeTimer_.cancel();
        impl_.sockets.addQueued(tally_, -static_cast<std::ptrdiff_t>(queued_));
        queued_ = 0;
        beast::error_code ec;
        socketOf(beast::get_lowest_layer(ws_)).close(ec);
        if (accepted_) {
            --impl_.sockets.live;
            impl_.post([&impl = impl_, id = id_] { impl.removeConn(id); });
        }
    }

    Server::Impl& impl_;
    net::io_context& home_;   // run by one thread: its handlers need no strand
    SocketState::Tally& tally_;   // home_'s
    websocket::stream<Stream> ws_;
    std::shared_ptr<AddressSlot> slot_;
    std::uint64_t id_;
    beast::flat_buffer buffer_;
    std::deque<Frame> queue_;   // kept until written: the frames being written are at its front
    std::vector<net::const_buffer> buffers_;
    std::size_t writing_ = 0, queued_ = 0;
    std::size_t owed_ = 0;   // of queued_, what the server sends of its own accord (owe())
    std::atomic<int> waiting_{0};
    std::atomic<std::size_t> waitingBytes_{0};
    net::steady_timer closeTimer_{home_};
    Bucket setRate_;                  // binary sets; JSON ones count on the logic strand
    std::weak_ptr<RoomCast> room_;    // where binary sets go; set by the logic strand
    std::int64_t account_ = 0;
    std::atomic<bool> paused_{false};
    bool accepted_ = false, closing_ = false, closed_ = false, finished_ = false, closeArmed_ = false;
};

template <class Stream>
class HttpSession : public std::enable_shared_from_this<HttpSession<Stream>> {
public:
    HttpSession(Server::Impl& impl, net::io_context& home, SocketState::Tally& tally, Stream&& stream,
                std::shared_ptr<AddressSlot> slot)
        : impl_(impl), home_(home), tally_(tally), stream_(std::move(stream)), slot_(std::move(slot)) {}

    void run() {
        // The WebSocket upgrade, and then the hello, must come soon.
        beast::get_lowest_layer(stream_).expires_after(
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(std::max(0.1, impl_.cfg.helloTimeoutSeconds))));
        if constexpr (std::is_same_v<Stream, TcpStream>) {
            doRead();
        } else {
            stream_.async_handshake(ssl::stream_base::server, [self = this->shared_from_this()](beast::error_code ec) {
                if (!ec) self->doRead();
            });
        }
    }

private:
    void doRead() {
        parser_.emplace();
        parser_->body_limit(16 * 1024);
        http::async_read(stream_, buffer_, *parser_,
                         beast::bind_front_handler(&HttpSession::onRead, this->shared_from_this()));
    }
    void onRead(beast::error_code ec, std::size_t) {
        if (ec) return;
        auto req = parser_->release();
        if (websocket::is_upgrade(req) && !validWebSocketKey(std::string(req[http::field::sec_websocket_key])))
            return respond(http::status::bad_request, "<h1>Bad WebSocket key</h1>", req.version());
        if (websocket::is_upgrade(req)) {
            beast::get_lowest_layer(stream_).expires_never();
            if constexpr (std::is_same_v<Stream, TcpStream>)
                std::make_shared<WsSession<TcpSocket>>(impl_, home_, tally_, stream_.release_socket(), slot_)->run(std::move(req));
            else
                std::make_shared<WsSession<Stream>>(impl_, home_, tally_, std::move(stream_), slot_)->run(std::move(req));
            return;
        }
        beast::get_lowest_layer(stream_).expires_after(std::chrono::seconds(30));
        handle(std::move(req));
    }
    void respond(http::status status, std::string body, unsigned version) {
        auto res = std::make_shared<http::response<http::string_body>>(status, version);
        res->set(http::field::server, kServerName);
        res->set(http::field::content_type, "text/html; charset=utf-8");
        res->set(http::field::cache_control, "no-store");
        res->keep_alive(false);
        res->body() = std::move(body);
        res->prepare_payload();
        http::async_write(stream_, *res, [self = this->shared_from_this(), res](beast::error_code, std::size_t) {
            beast::error_code ec;
            beast::get_lowest_layer(self->stream_).socket().shutdown(tcp::socket::shutdown_send, ec);
        });
    }
    void handle(http::request<http::string_body> req) {
        std::string target(req.target());
        if (auto q = target.find('?'); q != std::string::npos) target.erase(q);
        unsigned version = req.version();
        if (target != "/register") return respond(http::status::not_found, "<h1>Not found</h1>", version);
        if (req.method() == http::verb::get) return respond(http::status::ok, registerPage("", false), version);
        if (req.method() != http::verb::post)
            return respond(http::status::method_not_allowed, "<h1>Method not allowed</h1>", version);
        auto form = parseForm(req.body());
        auto field = [&form](const char* k) { return form.count(k) ? form.at(k) : std::string(); };
        RegisterForm kept{field("name"), field("email")};
        impl_.post([self = this->shared_from_this(), name = field("name"), email = field("email"),
                    password = field("password"), password2 = field("password2"), kept, version]() mutable {
            self->impl_.registerAccount(
                std::move(name), std::move(email), std::move(password), std::move(password2), self->slot_->address(),
                [self, kept, version](int code) {
                    net::post(self->stream_.get_executor(), [self, code, kept, version] {
                        bool ok = code == service::register_code::Ok;
                        self->respond(registerStatus(code), registerPage(registerResultText(code), ok, ok ? RegisterForm{} : kept),
                                      version);
                    });
                });
        });
    }

    Server::Impl& impl_;
    net::io_context& home_;
    SocketState::Tally& tally_;
    Stream stream_;
    std::shared_ptr<AddressSlot> slot_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
};

}  // namespace

void Server::Impl::listen(const std::string& address, std::uint16_t port) {
    beast::error_code ec;
    auto ip = net::ip::make_address(address, ec);
    if (ec) throw std::runtime_error("bad listen address \"" + address + "\": " + ec.message());
    tcp::endpoint ep(ip, port);
    std::string where = address + ":" + std::to_string(port);
    // Accepts complete on the logic strand, where stop() closes the acceptor. That also paces
    // admission to the speed of logins and joins: on a socket thread, accepts outran them at
    // 5,000 and the join batches filled the send queues past their cap.
    acceptor.emplace(logic);
    if (acceptor->open(ep.protocol(), ec); ec) throw std::runtime_error("cannot open a socket for " + where + ": " + ec.message());
    acceptor->set_option(net::socket_base::reuse_address(true), ec);
    if (acceptor->bind(ep, ec); ec) throw std::runtime_error("cannot bind " + where + ": " + ec.message());
    if (acceptor->listen(net::socket_base::max_listen_connections, ec); ec)
        throw std::runtime_error("cannot listen on " + where + ": " + ec.message());
    boundPort = acceptor->local_endpoint().port();
}

namespace {

// A connection counted against its client's address and handed to its HTTP session.
void admit(Server::Impl& impl, net::io_context& context, SocketState::Tally& tally, TcpStream stream,
           const std::string& address) {
    {
        std::lock_guard lock(impl.sockets.addressMutex);
        int& n = impl.sockets.connectionsFrom[address];
        if (n >= impl.cfg.maxConnectionsPerAddress) {
            impl.log("refused a connection from " + address + ": too many connections from there");
            return;   // the stream closes as it goes
        }
        ++n;
    }
    auto slot = std::make_shared<AddressSlot>(impl, address);
    if (impl.tls) {
        using S = beast::ssl_stream<TcpStream>;
        std::make_shared<HttpSession<S>>(impl, context, tally, S(std::move(stream), *impl.tls), slot)->run();
    } else {
        std::make_shared<HttpSession<TcpStream>>(impl, context, tally, std::move(stream), slot)->run();
    }
}

// From a trusted balancer the PROXY header comes first and names the client; without one
// the connection closes. Anyone else's header is not HTTP and closes it too.
struct ProxyRead {
    explicit ProxyRead(TcpStream s) : stream(std::move(s)) {}
    TcpStream stream;
    std::array<unsigned char, kProxyMaxBytes> header{};
};

void readProxyHeader(Server::Impl& impl, net::io_context& context, SocketState::Tally& tally, TcpStream stream,
                     std::string proxy) {
    auto r = std::make_shared<ProxyRead>(std::move(stream));
    r->stream.expires_after(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(std::max(0.1, impl.cfg.helloTimeoutSeconds))));
    net::async_read(r->stream, net::buffer(r->header.data(), kProxyFixedBytes),
                    [&impl, &context, &tally, r, proxy](beast::error_code ec, std::size_t) {
                        if (ec) return;
                        std::size_t len = proxyHeaderLength(r->header.data());
                        if (!len) return impl.log("closing a connection from " + proxy + ": no PROXY header");
                        net::async_read(
                            r->stream, net::buffer(r->header.data() + kProxyFixedBytes, len - kProxyFixedBytes),
                            [&impl, &context, &tally, r, proxy, len](beast::error_code ec2, std::size_t) {
                                if (ec2) return;
                                auto h = parseProxyHeader(r->header.data(), len);
                                if (!h) return impl.log("closing a connection from " + proxy + ": a malformed PROXY header");
                                admit(impl, context, tally, std::move(r->stream), h->local ? proxy : h->address);
                            });
                    });
}

}  // namespace

void Server::Impl::doAccept() {
    std::size_t i = nextContext++ % socketContexts.size();
    auto& context = *socketContexts[i];
    auto& tally = *sockets.tallies[i];
    // Each socket context has one thread, so a socket needs no strand of its own.
    acceptor->async_accept(context.get_executor(), [this, &context, &tally](beast::error_code ec, TcpStream::socket_type socket) {
        if (ec) {
            if (live && ec != net::error::operation_aborted) doAccept();
            return;
        }
        beast::error_code aec;
        auto ep = socket.remote_endpoint(aec);
        std::string address = aec ? std::string("?") : ep.address().to_string();
        socket.set_option(tcp::no_delay(true), aec);
        bool proxied = std::find(cfg.trustedProxies.begin(), cfg.trustedProxies.end(), address) != cfg.trustedProxies.end();
        if (proxied) readProxyHeader(*this, context, tally, TcpStream(std::move(socket)), address);
        else admit(*this, context, tally, TcpStream(std::move(socket)), address);
        doAccept();
    });
}

}  // namespace gd::server
