/*
 * Endpoints parsed from the command line feed a client whose connection state is touched only by
 * handlers on one strand, so it needs no locks. Public calls post their work there. A connection
 * resolves, connects, waits for the server's INFO, answers with CONNECT and PING, and counts as
 * ready at the first PONG. From then on a read loop alternates between protocol lines and message
 * payloads, while writes go out one at a time from a double buffer. Errors end in one place, which
 * drops the connection and picks the next server.
 */
#include "nats_client.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <future>
#include <stdexcept>

namespace gd::server {

namespace net = boost::asio;
using tcp = net::ip::tcp;

std::vector<NatsEndpoint> parseNatsUrls(const std::string& urls) {
    std::vector<NatsEndpoint> out;
    std::size_t start = 0;
    while (start <= urls.size()) {
        auto comma = urls.find(',', start);
        std::string url = urls.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // One past the end finishes the loop, while a comma as the last character leaves start
        // equal to size() and so gives one more, empty piece.
        start = comma == std::string::npos ? urls.size() + 1 : comma + 1;
        const std::string scheme = "nats://";
        if (url.rfind(scheme, 0) != 0) throw std::runtime_error("--cluster: expected nats://HOST:PORT, got " + url);
        std::string rest = url.substr(scheme.size());
        // The message leaves the URL out, because the part before '@' may hold a password.
        if (rest.find('@') != std::string::npos)
            throw std::runtime_error("--cluster: credentials are never read from the URL; use --cluster-credentials");
        NatsEndpoint e;
        auto colon = rest.rfind(':');
        std::string port = colon == std::string::npos ? "" : rest.substr(colon + 1);
        e.host = colon == std::string::npos ? rest : rest.substr(0, colon);
        if (colon != std::string::npos) {
            // The tests run left to right: at most five digits reach std::stoi, so it can neither
            // throw nor overflow, and 99999 is then refused by the range.
            if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos ||
                std::stoi(port) < 1 || std::stoi(port) > 65535)
                throw std::runtime_error("--cluster: the port of " + url + " is not a port number");
            e.port = static_cast<std::uint16_t>(std::stoi(port));
        }
        // The host goes to the resolver as it stands, so a path, query or fragment is refused here
        // rather than looked up as part of a name.
        if (e.host.empty() || e.host.find_first_of("/?# ") != std::string::npos)
            throw std::runtime_error("--cluster: " + url + " has no plain host");
        out.push_back(e);
    }
    return out;
}

// Only user and password are changed in the options. An empty password is accepted, an empty user
// is not.
void readNatsCredentials(const std::string& path, NatsOptions& into) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("--cluster-credentials: cannot read " + path);
    std::getline(in, into.user);
    std::getline(in, into.password);
    // std::getline strips only '\n', so a file with Windows line ends would otherwise send '\r' as
    // part of the login.
    for (auto* s : {&into.user, &into.password})
        if (!s->empty() && s->back() == '\r') s->pop_back();
    if (into.user.empty()) throw std::runtime_error("--cluster-credentials: " + path + " holds no user on its first line");
}

// One connection attempt and its buffers. Pending handlers hold a shared_ptr to it, so the socket
// and buffers outlive their operations even after conn_ has moved on. Text to send gathers in out,
// while writing belongs to the write in flight and must not change until that ends.
struct NatsClient::Conn {
    explicit Conn(net::io_context& ioc, std::size_t maxRead) : socket(ioc), resolver(ioc), in(maxRead) {}
    tcp::socket socket;
    tcp::resolver resolver;
    net::streambuf in;
    std::string out, writing;
    bool ready = false, greeted = false;
    std::string where;
};

NatsClient::NatsClient(NatsOptions options) : options_(std::move(options)) {}

NatsClient::~NatsClient() { stop(); }

// Blocks the calling thread until connected() or fail() answers through firstResult_, where an
// empty string means success. The promise is shared so that an answer arriving after the timeout
// still has somewhere to go.
void NatsClient::start(std::chrono::milliseconds timeout) {
    if (options_.servers.empty()) throw std::runtime_error("--cluster: no server given");
    auto result = std::make_shared<std::promise<std::string>>();
    auto answered = result->get_future();
    // Without the work guard, run() could return before the first handler is posted and the thread
    // would end.
    work_.emplace(net::make_work_guard(ioc_));
    thread_ = std::thread([this] { ioc_.run(); });
    net::post(strand_, [this, result] {
        firstResult_ = [result](std::string why) { result->set_value(std::move(why)); };
        connectNext();
    });
    std::string why = answered.wait_for(timeout) == std::future_status::ready
                          ? answered.get()
                          : "no answer from nats-server in " + std::to_string(timeout.count()) + " ms";
    if (!why.empty()) {
        stop();
        throw std::runtime_error(why);
    }
}

// Does nothing when the client was never started or is already stopped. It joins the client's
// thread, so it must not be called from a handler running there.
void NatsClient::stop() {
    if (!thread_.joinable()) return;
    net::post(strand_, [this] {
        stopping_ = true;
        if (conn_) {
            boost::system::error_code ec;
            conn_->socket.close(ec);
        }
        // Handlers still pending compare their connection with conn_, and after this reset they
        // return without acting.
        conn_.reset();
        ioc_.stop();   // a reconnect timer need not run out
    });
    work_.reset();
    thread_.join();
}

// The frame is built on the caller's thread and carries the length in bytes: subject "a" with
// payload "hi" becomes "PUB a 2", a line end, "hi" and another line end.
void NatsClient::publish(const std::string& subject, std::string payload) {
    std::string text = "PUB " + subject + " " + std::to_string(payload.size()) + "\r\n";
    text += payload;
    text += "\r\n";
    net::post(strand_, [this, text = std::move(text)]() mutable {
        if (conn_ && conn_->ready) send(std::move(text));
    });
}

void NatsClient::subscribe(const std::string& subject, Handler handler) {
    net::post(strand_, [this, subject, handler = std::move(handler)]() mutable {
        auto it = subs_.find(subject);
        // A second subscribe to a subject only swaps the handler. The sid stays, and no further
        // SUB is sent, which would make the server deliver each message twice.
        if (it != subs_.end()) {
            it->second.second = std::move(handler);
            return;
        }
        std::size_t sid = nextSid_++;
        subs_[subject] = {sid, std::move(handler)};
        sidSubject_[sid] = subject;
        // Before the connection is ready the entry in subs_ is enough, since connected() sends a
        // SUB for each one.
        if (conn_ && conn_->ready) send("SUB " + subject + " " + std::to_string(sid) + "\r\n");
    });
}

void NatsClient::unsubscribe(const std::string& subject) {
    net::post(strand_, [this, subject] {
        auto it = subs_.find(subject);
        if (it == subs_.end()) return;
        std::size_t sid = it->second.first;
        // Both maps change together, because readPayload() looks up the sid in one and expects its
        // subject in the other. A message already on its way then finds no sid and is dropped.
        sidSubject_.erase(sid);
        subs_.erase(it);
        if (conn_ && conn_->ready) send("UNSUB " + std::to_string(sid) + "\r\n");
    });
}

void NatsClient::onReconnect(std::function<void()> f) {
    net::post(strand_, [this, f = std::move(f)]() mutable { onReconnect_ = std::move(f); });
}

// Servers are taken in turn, with next_ counting attempts and wrapping by the modulo. Each
// callback first checks that its connection is still the current one, so a late result from an
// abandoned attempt is ignored.
void NatsClient::connectNext() {
    if (stopping_) return;
    const NatsEndpoint& e = options_.servers[next_++ % options_.servers.size()];
    auto c = std::make_shared<Conn>(ioc_, maxPayload_ + 4096);
    c->where = "nats://" + e.host + ":" + std::to_string(e.port);
    conn_ = c;
    c->resolver.async_resolve(
        e.host, std::to_string(e.port), net::bind_executor(strand_, [this, c](auto ec, tcp::resolver::results_type r) {
            if (c != conn_) return;
            if (ec) return fail("cannot resolve " + c->where + ": " + ec.message());
            net::async_connect(c->socket, r, net::bind_executor(strand_, [this, c](auto ec2, const auto&) {
                                   if (c != conn_) return;
                                   if (ec2) return fail("cannot reach " + c->where + ": " + ec2.message());
                                   c->socket.set_option(tcp::no_delay(true));
                                   readLine();
                               }));
        }));
}

void NatsClient::connected() {
    conn_->ready = true;
    backoff_ = std::chrono::milliseconds(100);
    // Subscriptions are sent before onReconnect_ runs, so whatever the owner publishes there
    // follows the SUB lines on the wire.
    for (const auto& [subject, sub] : subs_) send("SUB " + subject + " " + std::to_string(sub.first) + "\r\n");
    if (firstResult_) {
        // Cleared before the call: a set firstResult_ is how fail() tells the start from a later
        // loss, and a promise can be set only once.
        auto f = std::move(firstResult_);
        firstResult_ = nullptr;
        everConnected_ = true;
        f("");
        return;
    }
    ++reconnects_;
    if (onReconnect_) onReconnect_();
}

void NatsClient::readLine() {
    auto c = conn_;
    net::async_read_until(c->socket, c->in, "\r\n", net::bind_executor(strand_, [this, c](auto ec, std::size_t n) {
                              if (c != conn_) return;
                              if (ec) return fail("lost " + c->where + ": " + ec.message());
                              // n counts through the "\r\n", which is cut off here. The buffer may
                              // already hold bytes beyond it, so only n are consumed and the rest
                              // serve the next read.
                              std::string line(net::buffers_begin(c->in.data()),
                                               net::buffers_begin(c->in.data()) + static_cast<std::ptrdiff_t>(n - 2));
                              c->in.consume(n);
                              handleLine(std::move(line));
                          }));
}

// Branches that do not return fall through to readLine(), so unknown lines are skipped. A MSG
// hands the loop to readPayload(), which resumes it after the payload.
void NatsClient::handleLine(std::string line) {
    auto c = conn_;
    if (line.rfind("MSG ", 0) == 0) {
        // MSG <subject> <sid> [reply-to] <#bytes>
        std::vector<std::string> parts;
        std::size_t start = 4;
        while (start < line.size()) {
            auto sp = line.find(' ', start);
            if (sp == std::string::npos) sp = line.size();
            if (sp > start) parts.push_back(line.substr(start, sp - start));
            start = sp + 1;
        }
        // The digit limits, 9 for the size and 18 for the sid, keep std::stoul from overflowing
        // where unsigned long has 64 bits.
        if (parts.size() < 3 || parts.size() > 4 || parts.back().find_first_not_of("0123456789") != std::string::npos ||
            parts.back().size() > 9 || parts[1].find_first_not_of("0123456789") != std::string::npos || parts[1].size() > 18)
            return fail("a malformed MSG from " + c->where);
        std::size_t bytes = std::stoul(parts.back());
        if (bytes > maxPayload_) return fail("a message larger than the server's limit from " + c->where);
        return readPayload(parts[0], std::stoul(parts[1]), bytes);
    }
    if (line == "PING") {
        send("PONG\r\n");
    } else if (line == "PONG") {
        // The first PONG answers the PING sent behind CONNECT, so it shows the login was accepted.
        // Later ones change nothing.
        if (!c->ready) connected();
    } else if (line.rfind("INFO ", 0) == 0) {
        auto info = nlohmann::json::parse(line.substr(5), nullptr, false);
        if (info.is_object() && info.contains("max_payload") && info["max_payload"].is_number_unsigned())
            maxPayload_ = std::min<std::size_t>(info["max_payload"].get<std::size_t>(), 64u << 20);
        // The server may send INFO again during a connection, and CONNECT must go out only once.
        if (!c->greeted) {
            c->greeted = true;
            nlohmann::json hello{{"verbose", false}, {"pedantic", false}, {"echo", false},  // our own messages stay ours
                                 {"lang", "cpp"},    {"version", "1"},    {"protocol", 1},
                                 {"name", options_.name}};
            if (!options_.user.empty()) hello["user"] = options_.user, hello["pass"] = options_.password;
            send("CONNECT " + hello.dump() + "\r\nPING\r\n");
        }
    } else if (line.rfind("-ERR", 0) == 0) {
        // nats-server's own text, e.g. 'Authorization Violation'; it never repeats a password.
        return fail("nats-server at " + c->where + " refused: " + line.substr(std::min<std::size_t>(5, line.size())));
    }
    readLine();
}

void NatsClient::readPayload(std::string subject, std::size_t sid, std::size_t bytes) {
    auto c = conn_;
    auto deliver = [this, c, subject = std::move(subject), sid, bytes] {
        std::string payload(net::buffers_begin(c->in.data()),
                            net::buffers_begin(c->in.data()) + static_cast<std::ptrdiff_t>(bytes));
        // The payload is followed by "\r\n", hence two bytes more than its length.
        c->in.consume(bytes + 2);
        ++received_;
        auto it = sidSubject_.find(sid);
        if (it != sidSubject_.end()) {
            auto& handler = subs_.at(it->second).second;
            try {
                // The handler is used by reference. A subscribe or unsubscribe made inside it is
                // posted, so the map cannot change during the call.
                if (handler) handler(subject, std::move(payload));
            } catch (...) {
                // the owner's fault must not end the client's thread
            }
        }
        if (c == conn_) readLine();
    };
    if (c->in.size() >= bytes + 2) return deliver();
    // Part of the payload may have come in with the MSG line, so only the remainder is read.
    net::async_read(c->socket, c->in, net::transfer_exactly(bytes + 2 - c->in.size()),
                    net::bind_executor(strand_, [this, c, deliver](auto ec, std::size_t) {
                        if (c != conn_) return;
                        if (ec) return fail("lost " + c->where + ": " + ec.message());
                        deliver();
                    }));
}

void NatsClient::send(std::string text) {
    auto c = conn_;
    if (!c) return;
    // A node that cannot keep up with its own messages drops them rather than grow without end.
    if (c->out.size() > (64u << 20)) return;
    c->out += text;
    // A non-empty writing means a write is in flight, and its completion will pick up out.
    // Starting a second one could interleave the bytes.
    if (c->writing.empty()) writeMore();
}

void NatsClient::writeMore() {
    auto c = conn_;
    c->writing.swap(c->out);
    net::async_write(c->socket, net::buffer(c->writing), net::bind_executor(strand_, [this, c](auto ec, std::size_t) {
                         if (c != conn_) return;
                         c->writing.clear();
                         if (ec) return fail("lost " + c->where + ": " + ec.message());
                         if (!c->out.empty()) writeMore();
                     }));
}

// Dropping conn_ first silences the other pending operations of the same connection, so one loss
// leads to one retry.
void NatsClient::fail(const std::string& why) {
    if (conn_) {
        boost::system::error_code ec;
        conn_->socket.close(ec);
    }
    conn_.reset();
    if (stopping_) return;
    if (firstResult_) {
        // At start every server is tried once before the node gives up.
        if (next_ < options_.servers.size()) return connectNext();
        auto f = std::move(firstResult_);
        firstResult_ = nullptr;
        return f("--cluster: " + why);
    }
    auto timer = std::make_shared<net::steady_timer>(ioc_, backoff_);
    // The waits run 100, 200, 400, 800, 1600 and then 2000 ms, until connected() sets them back to
    // 100.
    backoff_ = std::min(backoff_ * 2, std::chrono::milliseconds(2000));
    timer->async_wait(net::bind_executor(strand_, [this, timer](auto) { connectNext(); }));
}

}  // namespace gd::server
