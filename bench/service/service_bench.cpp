// N clients on loopback in the one overworld session, in rooms of 50, each publishing
// its position at a fixed rate in the binary values form: the delivered fraction, latency seen by
// lightly loaded probe clients, server CPU and memory; then, in the same run, a bare Beast
// WebSocket server doing the same room fan-out with no game logic, as the anchor;
// and logins per second at the server's Argon2id cost. Servers run in a child
// process so their CPU and memory are their own.
#include <CLI/CLI.hpp>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "frame_vals.h"
#include "operator.h"
#include "server.h"

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;
using nlohmann::json;
using gd::service::FrameVal;
using gd::service::kBinaryVals;

namespace {

std::int64_t get64(const unsigned char* p) {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    return static_cast<std::int64_t>(v);
}

// Records in a kBinaryVals frame from players other than self, counted by walking the
// records without decoding them (the loaded bots must not measure their own parsing).
std::size_t countOthers(std::string_view frame, std::int64_t self) {
    if (frame.empty() || static_cast<std::uint8_t>(frame[0]) != kBinaryVals) return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(frame.data()) + 1;
    const auto* end = reinterpret_cast<const unsigned char*>(frame.data()) + frame.size();
    std::size_t n = 0;
    while (end - p >= 9) {
        std::int64_t player = get64(p);
        std::size_t pairs = p[8];
        p += 9;
        if (static_cast<std::size_t>(end - p) < 9 * pairs) break;
        p += 9 * pairs;
        n += player != self;
    }
    return n;
}

double nowMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct ProcUsage {
    double cpuSeconds = 0;
    double rssMiB = 0;
};

ProcUsage usage(pid_t pid) {
    ProcUsage u;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    auto close = line.rfind(')');
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    u.cpuSeconds = static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) u.rssMiB = std::stod(line.substr(6)) / 1024.0;
    return u;
}

// CPUs [from, to): threads started after the call inherit the set.
void pinTo(int from, int to) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int c = from; c < to; ++c) CPU_SET(c, &set);
    if (sched_setaffinity(0, sizeof set, &set) != 0) std::cerr << "could not pin to CPUs " << from << "-" << to - 1 << "\n";
}

// Runs fn in a child process; the child writes the port it serves on to the pipe and waits for SIGTERM.
// With serverCpus > 0 the child runs on the first serverCpus CPUs only.
pid_t spawn(const std::function<std::uint16_t()>& serve, std::uint16_t& port, int serverCpus) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe");
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        if (serverCpus > 0) pinTo(0, serverCpus);
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGTERM);
        sigprocmask(SIG_BLOCK, &set, nullptr);
        std::uint16_t p = serve();
        if (write(fds[1], &p, sizeof p) != sizeof p) _exit(2);
        int sig = 0;
        sigwait(&set, &sig);
        _exit(0);   // the kernel frees the sockets; no orderly shutdown needed for a bench
    }
    close(fds[1]);
    if (read(fds[0], &port, sizeof port) != sizeof port) throw std::runtime_error("child did not start");
    close(fds[0]);
    return pid;
}

void stopChild(pid_t pid) {
    kill(pid, SIGTERM);
    int st = 0;
    waitpid(pid, &st, 0);
}

// The anchor: a bare Beast server doing the service's room fan-out with no game logic
// (no login, no sessions, no limits). Each binary position becomes a values record on
// its room's strand; records that build up there go out as one frame shared by the
// room (the sender's own record included, as the service does), and frames that build
// up while a peer's write is in flight are merged into its next one. With a coalescing
// delay, a room's records wait for it as the service's do; without, they go as soon as
// the room's strand is free.
std::uint16_t serveFanOut(int threads, int coalesceMicroseconds) {
    static net::io_context ioc;   // lives in the child process only
    static int delayUs = coalesceMicroseconds;
    static tcp::acceptor acc(ioc, {net::ip::make_address("127.0.0.1"), 0});
    struct Peer;
    struct Room {
        net::strand<net::io_context::executor_type> strand{net::make_strand(ioc)};
        std::vector<std::shared_ptr<Peer>> members;   // on the strand
        std::string pending;                          // records, on the strand
        bool flushing = false;
        net::steady_timer timer{ioc};
    };
    static std::mutex roomsMutex;
    static std::map<int, Room> rooms;
    struct Peer : std::enable_shared_from_this<Peer> {
        websocket::stream<beast::tcp_stream> ws;
        beast::flat_buffer buf;
        Room* room = nullptr;
        std::int64_t id = 0;   // the bot says its own
        explicit Peer(tcp::socket s) : ws(std::move(s)) {}
        void run() {
            ws.async_accept([self = shared_from_this()](beast::error_code ec) {
                if (!ec) self->read();
            });
        }
        void read() {
            ws.async_read(buf, [self = shared_from_this()](beast::error_code ec, std::size_t) {
                if (ec) return;
                std::string_view data(static_cast<const char*>(self->buf.cdata().data()), self->buf.size());
                if (self->ws.got_binary()) {
                    auto vals = gd::service::decodeBinarySet(data);
                    self->buf.consume(self->buf.size());
                    if (vals && self->room) {
                        std::string rec;
                        gd::service::appendBinaryRecord(rec, self->id, vals->data(), vals->size());
                        Room* r = self->room;
                        net::post(r->strand, [r, rec = std::move(rec)] { add(r, rec); });
                    }
                    return self->read();
                }
                json j = json::parse(data.begin(), data.end(), nullptr, false);
                self->buf.consume(self->buf.size());
                if (j.is_object() && j.contains("vals") && j["vals"].contains("room") && !self->room) {
                    {
                        std::lock_guard lock(roomsMutex);
                        self->room = &rooms[j["vals"]["room"].get<int>()];
                    }
                    self->id = j.value("p", std::int64_t{0});
                    Room* r = self->room;
                    net::post(r->strand, [r, self] { r->members.push_back(self); });
                }
                self->read();
            });
        }
        // On the room's strand.
        static void add(Room* r, const std::string& record) {
            if (r->pending.empty()) r->pending += static_cast<char>(kBinaryVals);
            r->pending += record;
            if (r->flushing) return;
            r->flushing = true;
            if (delayUs <= 0) return net::post(r->strand, [r] { flush(r); });   // after what is already queued there
            r->timer.expires_after(std::chrono::microseconds(delayUs));
            r->timer.async_wait(net::bind_executor(r->strand, [r](beast::error_code) { flush(r); }));
        }
        static void flush(Room* r) {
            r->flushing = false;
            auto frame = std::make_shared<const std::string>(std::move(r->pending));
            r->pending.clear();
            for (auto& p : r->members) net::post(p->ws.get_executor(), [p, frame] { p->send(frame); });
        }
        void send(std::shared_ptr<const std::string> frame) {
            if (writing) {
                // Merged into the next write: the records, without the tag.
                if (merged.empty()) merged += static_cast<char>(kBinaryVals);
                merged.append(*frame, 1);
                return;
            }
            write(std::move(frame));
        }
        void write(std::shared_ptr<const std::string> frame) {
            writing = true;
            current = std::move(frame);
            ws.binary(true);
            ws.async_write(net::buffer(*current), [self = shared_from_this()](beast::error_code ec, std::size_t) {
                self->writing = false;
                self->current.reset();
                if (ec || self->merged.empty()) return;
                auto next = std::make_shared<const std::string>(std::move(self->merged));
                self->merged.clear();
                self->write(std::move(next));
            });
        }
        std::shared_ptr<const std::string> current;
        std::string merged;
        bool writing = false;
    };
    static std::function<void()> accept;
    accept = [] {
        acc.async_accept(net::make_strand(ioc), [](beast::error_code ec, tcp::socket s) {
            if (!ec) {
                s.set_option(tcp::no_delay(true));
                std::make_shared<Peer>(std::move(s))->run();
            }
            accept();
        });
    };
    accept();
    for (int i = 0; i < threads; ++i) std::thread([] { ioc.run(); }).detach();
    return acc.local_endpoint().port();
}

// The probes: a few clients of room 0 on a thread of their own. Latency counts only
// between them, so neither end of a measured position waits on a saturated bench thread.
constexpr int kProbes = 4;
bool isProbe(int index, int rooms) { return index % rooms == 0 && index / rooms < kProbes; }

struct Stats {
    std::mutex m;
    std::vector<double> latencies;
    std::atomic<std::uint64_t> delivered{0}, sent{0}, frames{0};   // frames: binary ones received
    std::atomic<bool> measuring{false};
    void add(std::vector<double>& local) {
        std::lock_guard lock(m);
        latencies.insert(latencies.end(), local.begin(), local.end());
        local.clear();
    }
};

// One simulated player speaking the protocol directly, on a bare socket with the little
// WebSocket framing a client needs: with 5,000 of them on a few threads, a full client
// stack per message would cost the bench more than the server it measures.
class Bot : public std::enable_shared_from_this<Bot> {
public:
    Bot(net::io_context& ioc, int index, int rooms, double hz, bool echo, Stats& stats)
        : sock_(ioc), timer_(ioc), beat_(ioc), index_(index), rooms_(rooms),
          period_(std::chrono::microseconds(static_cast<long>(1e6 / hz))), echo_(echo), stats_(stats) {
        in_buf_.resize(64 * 1024);
    }

    void start(std::uint16_t port, const std::string& name, std::function<void()> ready) {
        ready_ = std::move(ready);
        name_ = name;
        sock_.async_connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port), [self = shared_from_this()](beast::error_code ec) {
            if (ec) return self->fail("connect", ec);
            self->sock_.set_option(tcp::no_delay(true));
            self->upgrade_ =
                "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
            net::async_write(self->sock_, net::buffer(self->upgrade_), [self](beast::error_code ec2, std::size_t) {
                if (ec2) return self->fail("handshake", ec2);
                self->read();
            });
        });
    }
    void go() {
        net::post(sock_.get_executor(), [self = shared_from_this()] {
            self->next_ = std::chrono::steady_clock::now();
            self->tick();
        });
    }
    void stop() {
        net::post(sock_.get_executor(), [self = shared_from_this()] {
            self->stopped_ = true;
            self->timer_.cancel();
            self->beat_.cancel();
            beast::error_code ec;
            self->sock_.close(ec);
        });
    }

private:
    void fail(const char* what, beast::error_code ec = {}) {
        if (!stopped_) std::cerr << "bot " << index_ << ": " << what << " failed " << ec.message() << "\n";
    }
    void upgraded() {
        if (echo_) {   // the anchor: just say which room
            self_ = index_ + 1;
            send(json{{"t", "set"}, {"p", self_}, {"vals", {{"room", index_ % rooms_}}}}.dump());
            return joined();
        }
        send(json{{"t", "hello"}, {"v", 1}, {"version", 160}}.dump());
        send(json{{"t", "login"}, {"id", 1}, {"name", name_}, {"password", "benchpass1"}}.dump());
    }
    void joined() {
        in_ = true;
        if (!echo_) heartbeat();
        if (ready_) {
            auto r = std::move(ready_);
            ready_ = nullptr;
            r();
        }
    }
    // A client frame: masked, with a zero key (any key is valid to a server; this one
    // leaves the payload as it is).
    void send(const std::string& payload, bool binary = false) {
        std::string f;
        f.reserve(payload.size() + 14);
        f += static_cast<char>(binary ? 0x82 : 0x81);
        std::size_t n = payload.size();
        if (n < 126) {
            f += static_cast<char>(0x80 | n);
        } else if (n <= 0xffff) {
            f += static_cast<char>(0x80 | 126);
            f += static_cast<char>(n >> 8);
            f += static_cast<char>(n & 0xff);
        } else {
            f += static_cast<char>(0x80 | 127);
            for (int i = 7; i >= 0; --i) f += static_cast<char>((n >> (8 * i)) & 0xff);
        }
        f.append(4, '\0');
        f += payload;
        out_.push_back(std::move(f));
        if (out_.size() == 1) write();
    }
    void write() {
        net::async_write(sock_, net::buffer(out_.front()), [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) return;
            self->out_.pop_front();
            if (!self->out_.empty()) self->write();
        });
    }
    // A ping a second, as the game's client sends: a long join phase must not look idle.
    void heartbeat() {
        if (stopped_) return;
        send(json{{"t", "ping"}, {"n", nowMs()}}.dump());
        beat_.expires_after(std::chrono::seconds(1));
        beat_.async_wait([self = shared_from_this()](beast::error_code ec) {
            if (!ec) self->heartbeat();
        });
    }
    // On a fixed cadence from the start, so a late timer does not lower the rate.
    void tick() {
        if (stopped_) return;
        send(gd::service::encodeBinarySet({{0, nowMs()}, {1, static_cast<double>(index_)}}), true);
        if (stats_.measuring) ++stats_.sent;
        next_ += period_;
        auto now = std::chrono::steady_clock::now();
        if (next_ < now - 10 * period_) next_ = now;   // far behind: do not burst to catch up
        timer_.expires_at(next_);
        timer_.async_wait([self = shared_from_this()](beast::error_code ec) {
            if (!ec) self->tick();
        });
    }
    void read() {
        if (in_end_ == in_buf_.size()) in_buf_.resize(in_buf_.size() * 2);
        sock_.async_read_some(net::buffer(in_buf_.data() + in_end_, in_buf_.size() - in_end_),
                              [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                                  if (ec) return self->fail("read", ec);
                                  self->in_end_ += n;
                                  if (!self->parse()) return;
                                  self->read();
                              });
    }
    // Everything complete in the buffer: the upgrade's reply first, then frames.
    bool parse() {
        std::size_t at = 0;
        if (!upgradedYet_) {
            std::string_view head(in_buf_.data(), in_end_);
            auto endOfHead = head.find("\r\n\r\n");
            if (endOfHead == std::string_view::npos) return true;
            if (head.substr(0, 12) != "HTTP/1.1 101") {
                fail("handshake");
                return false;
            }
            upgradedYet_ = true;
            at = endOfHead + 4;
            upgraded();
        }
        const auto* b = reinterpret_cast<const unsigned char*>(in_buf_.data());
        while (in_end_ - at >= 2) {
            std::size_t len = b[at + 1] & 0x7f, head = 2;
            if (len == 126) {
                if (in_end_ - at < 4) break;
                len = static_cast<std::size_t>(b[at + 2]) << 8 | b[at + 3];
                head = 4;
            } else if (len == 127) {
                if (in_end_ - at < 10) break;
                len = 0;
                for (int i = 0; i < 8; ++i) len = len << 8 | b[at + 2 + i];
                head = 10;
            }
            if (in_end_ - at - head < len) break;
            bool fin = b[at] & 0x80;
            int opcode = b[at] & 0x0f;
            std::string_view payload(in_buf_.data() + at + head, len);
            at += head + len;
            if (opcode == 8) {
                std::string why;
                if (payload.size() >= 2)
                    why = std::to_string(static_cast<unsigned char>(payload[0]) << 8 | static_cast<unsigned char>(payload[1])) +
                          " " + std::string(payload.substr(2));
                std::cerr << "bot " << index_ << ": closed by the server " << why << "\n";
                return false;
            }
            if (opcode >= 8) continue;       // ping or pong: the server sends none that need an answer
            if (opcode != 0) message_binary_ = opcode == 2;
            if (fin && opcode != 0 && message_.empty()) {
                onMessage(payload);   // the common case, straight from the buffer
            } else {
                message_.append(payload);   // a fragmented message
                if (fin) {
                    onMessage(message_);
                    message_.clear();
                }
            }
        }
        std::memmove(in_buf_.data(), in_buf_.data() + at, in_end_ - at);
        in_end_ -= at;
        return true;
    }
    void onMessage(std::string_view data) {
        double now = nowMs();
        if (message_binary_) {
            if (stats_.measuring) ++stats_.frames;
            if (probe_) {
                if (auto recs = gd::service::decodeBinaryVals(data))
                    for (const auto& r : *recs) {
                        auto x = r.vals.find("x");
                        auto y = r.vals.find("y");
                        if (r.player == self_ || x == r.vals.end() || y == r.vals.end()) continue;
                        if (stats_.measuring) ++stats_.delivered;
                        if (isProbe(static_cast<int>(gd::service::valNumber(y->second)), rooms_))
                            record(now - gd::service::valNumber(x->second));
                    }
                if (local_.size() > 256) stats_.add(local_);
            } else if (stats_.measuring) {
                stats_.delivered += countOthers(data, self_);
            }
            return;
        }
        // Text frames carry the joins of everyone (5,000 players reach every joiner): only one
        // that may hold a reply the bot waits for is parsed.
        if (in_ || echo_ || (data.find("\"e\":\"r\"") == std::string_view::npos &&
                             data.find("\"e\":\"err\"") == std::string_view::npos))
            return;
        // The session's reply comes after everyone's joins in one batch of hundreds of KB:
        // found by its text (keys are written sorted) rather than by parsing it all.
        if (self_ && data.find("\"e\":\"err\"") == std::string_view::npos) {
            if (data.find("{\"e\":\"r\",\"id\":2,") == std::string_view::npos) return;
            send(json{{"t", "set"}, {"vals", {{"room", index_ % rooms_}}}}.dump());
            return joined();
        }
        json j = json::parse(data.begin(), data.end(), nullptr, false);
        if (!j.is_object()) return;
        for (const auto& ev : j.value("ev", json::array())) {
            if (!ev.is_object()) continue;
            std::string e = ev.value("e", "");
            std::int64_t id = ev.value("id", std::int64_t{0});
            if (e == "err" && (id == 1 || id == 2)) return fail(id == 1 ? "login" : "session_create");
            if (e != "r") continue;
            if (id == 1) {
                if (ev.value("code", -1) != 0) return fail("login");
                self_ = ev.value("self", json::object()).value("id", std::int64_t{0});
                send(json{{"t", "session_create"}, {"id", 2}, {"type", 1}}.dump());
            } else if (id == 2) {
                send(json{{"t", "set"}, {"vals", {{"room", index_ % rooms_}}}}.dump());
                joined();
            }
        }
    }
    void record(double latency) {
        if (stats_.measuring) local_.push_back(latency);
    }

public:
    bool probe_ = false;   // on the probe thread, which is never saturated

public:
    void flush() {
        net::post(sock_.get_executor(), [self = shared_from_this()] { self->stats_.add(self->local_); });
    }

private:
    tcp::socket sock_;
    net::steady_timer timer_, beat_;
    int index_, rooms_;
    std::chrono::steady_clock::duration period_;
    std::chrono::steady_clock::time_point next_;
    bool echo_;
    Stats& stats_;
    std::string name_, upgrade_;
    std::vector<char> in_buf_;
    std::size_t in_end_ = 0;
    std::string message_;   // a fragmented message being put together
    bool message_binary_ = false, upgradedYet_ = false;
    std::deque<std::string> out_;
    std::function<void()> ready_;
    std::int64_t self_ = 0;   // the own id: from the login reply, or told to the anchor
    bool stopped_ = false, in_ = false;
    std::vector<double> local_;
};

double percentile(std::vector<double>& v, double p) {
    if (v.empty()) return 0;
    auto k = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1));
    std::nth_element(v.begin(), v.begin() + static_cast<long>(k), v.end());
    return v[k];
}

struct RunResult {
    double perSecond = 0, fraction = 0, p50 = 0, p99 = 0, cpuPercent = 0, rssMiB = 0, clientCpuPercent = 0;
    double framesPerSecond = 0, cpuMicrosPerPosition = 0;
    int joined = 0;
};

RunResult run(std::uint16_t port, pid_t server, int clients, int rooms, double hz, double seconds, bool anchor,
              int threads, double joinsPerSecond, int serverCpus, double warmupSeconds) {
    // A context per thread: the bots' threads share no queue, and a bot needs no strand.
    std::vector<std::unique_ptr<net::io_context>> contexts;
    std::vector<net::executor_work_guard<net::io_context::executor_type>> guards;
    for (int i = 0; i < threads; ++i) {
        contexts.push_back(std::make_unique<net::io_context>(1));
        guards.push_back(net::make_work_guard(*contexts.back()));
    }
    net::io_context probeIoc(1);
    auto probeGuard = net::make_work_guard(probeIoc);
    std::vector<std::thread> pool;
    // Pinned, the probes get the last CPU to themselves: a probe waiting for a core behind
    // the saturated bench threads would count their load against the server.
    int cpus = static_cast<int>(std::thread::hardware_concurrency());
    for (auto& c : contexts)
        pool.emplace_back([&ioc = *c, serverCpus, cpus] {
            if (serverCpus > 0) pinTo(serverCpus, cpus - 1);
            ioc.run();
        });
    std::thread probeThread([&] {
        if (serverCpus > 0) pinTo(cpus - 1, cpus);
        probeIoc.run();
    });
    Stats stats;
    std::atomic<int> ready{0};
    std::vector<std::shared_ptr<Bot>> bots;
    auto joinStart = std::chrono::steady_clock::now();
    for (int i = 0; i < clients; ++i) {
        bool probe = isProbe(i, rooms);
        bots.push_back(std::make_shared<Bot>(probe ? probeIoc : *contexts[i % contexts.size()], i, rooms, hz, anchor, stats));
        bots.back()->probe_ = probe;
        bots.back()->start(port, "bench" + std::to_string(i), [&] { ++ready; });
        if (i % 50 == 49) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (joinsPerSecond > 0)
                std::this_thread::sleep_until(joinStart + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                              std::chrono::duration<double>((i + 1) / joinsPerSecond)));
        }
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (ready < clients && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (ready < clients) std::cerr << "only " << ready << " clients joined\n";
    std::cerr << (anchor ? "anchor" : "service") << ": " << ready << " clients in, measuring\n";
    for (auto& b : bots) b->go();
    // Warm-up: every join reaches every member, so the join phase leaves gigabytes on
    // their way (N squared joins) that the positions would queue behind.
    std::this_thread::sleep_for(std::chrono::duration<double>(warmupSeconds));
    ProcUsage before = usage(server), selfBefore = usage(getpid());
    auto t0 = std::chrono::steady_clock::now();
    stats.measuring = true;
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    stats.measuring = false;
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ProcUsage after = usage(server), selfAfter = usage(getpid());
    for (auto& b : bots) b->flush();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    for (auto& b : bots) b->stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    guards.clear();
    probeGuard.reset();
    for (auto& c : contexts) c->stop();
    probeIoc.stop();
    for (auto& t : pool) t.join();
    probeThread.join();
    RunResult r;
    r.joined = ready;
    r.perSecond = static_cast<double>(stats.delivered.load()) / elapsed;
    std::cerr << "  offered " << static_cast<double>(stats.sent.load()) / elapsed / clients << " Hz per client\n";
    // Of the positions the bots did send (their timers run a little under the rate).
    double roomSize = static_cast<double>(clients) / rooms;
    double offered = static_cast<double>(stats.sent.load()) * (roomSize - 1);
    r.fraction = offered > 0 ? static_cast<double>(stats.delivered.load()) / offered : 0;
    r.p50 = percentile(stats.latencies, 0.50);
    r.p99 = percentile(stats.latencies, 0.99);
    r.cpuPercent = 100.0 * (after.cpuSeconds - before.cpuSeconds) / elapsed;
    r.framesPerSecond = static_cast<double>(stats.frames.load()) / elapsed;
    if (stats.delivered.load() > 0)
        r.cpuMicrosPerPosition = 1e6 * (after.cpuSeconds - before.cpuSeconds) / static_cast<double>(stats.delivered.load());
    r.clientCpuPercent = 100.0 * (selfAfter.cpuSeconds - selfBefore.cpuSeconds) / elapsed;
    r.rssMiB = after.rssMiB;
    return r;
}

// The soft limit on descriptors, raised as far as the hard limit allows: the bench holds
// one end of every socket and the server child, which inherits the limit, the other.
void raiseFileLimit(int clients) {
    rlimit lim{};
    getrlimit(RLIMIT_NOFILE, &lim);
    rlim_t want = static_cast<rlim_t>(clients) + 256;
    if (lim.rlim_cur < want) {
        lim.rlim_cur = std::min(want, lim.rlim_max);
        setrlimit(RLIMIT_NOFILE, &lim);
    }
    if (lim.rlim_cur < want)
        std::cerr << "the descriptor limit " << lim.rlim_cur << " (hard limit " << lim.rlim_max << ") is below the " << want
                  << " needed: raise the hard limit (ulimit -Hn) for this many clients\n";
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Gloamdeep service benchmark"};
    std::vector<int> sizes{1000, 2500, 5000};
    int roomSize = 50, threads = 4, loginAccounts = 32;
    double hz = 30, seconds = 10;
    app.add_option("--clients", sizes, "client counts, one run each")->delimiter(',')->capture_default_str();
    app.add_option("--room-size", roomSize)->capture_default_str();
    app.add_option("--hz", hz)->capture_default_str();
    app.add_option("--seconds", seconds, "measured time per run")->capture_default_str();
    double warmup = -1;
    app.add_option("--warmup", warmup, "seconds between the join phase and measuring (-1: a second per 1,000 clients, 2 at least)")
        ->capture_default_str();
    app.add_option("--client-threads", threads)->capture_default_str();
    app.add_option("--login-accounts", loginAccounts)->capture_default_str();
    int coalesce = gd::server::ServerConfig{}.coalesceMicroseconds;
    app.add_option("--coalesce-us", coalesce, "the server's flush delay while idle")->capture_default_str();
    int maxCoalesce = gd::server::ServerConfig{}.maxCoalesceMicroseconds;
    app.add_option("--max-coalesce-us", maxCoalesce, "the server's longest flush delay under load")->capture_default_str();
    double flushFrames = 0;
    app.add_option("--flush-frames-per-second", flushFrames,
                   "frames a second before the server's flush delay grows (0: its default)")
        ->capture_default_str();
    std::vector<int> hashThreadCounts{1, 4, 8};
    app.add_option("--hash-threads", hashThreadCounts, "hashing threads of the login runs, one run each")
        ->delimiter(',')->capture_default_str();
    int anchorCoalesce = 0;
    app.add_option("--anchor-coalesce-us", anchorCoalesce,
                   "the anchor's coalescing delay (0: a room's records go as soon as its strand is free)")
        ->capture_default_str();
    int serverThreads = 0;
    app.add_option("--server-threads", serverThreads, "the service's I/O threads (0: its default)")->capture_default_str();
    // Every join brings the joiner everyone's join event (400 KB at 5,000): a storm of them
    // within a second pushes gigabytes through loopback at once.
    double joinsPerSecond = 1000;
    app.add_option("--joins-per-second", joinsPerSecond, "how fast the clients come in (0: as fast as they can)")
        ->capture_default_str();
    // Splits the machine: the servers on the first N CPUs, the bench's own threads on the rest,
    // so a saturated bench thread does not take a server's core.
    int serverCpus = 0;
    app.add_option("--server-cpus", serverCpus, "pin the servers to the first N CPUs and the bench to the rest (0: no pinning)")
        ->capture_default_str();
    bool anchorOnly = false, serverLog = false;
    app.add_flag("--server-log", serverLog, "let the service log (to standard error)");
    app.add_flag("--anchor-only", anchorOnly, "run only the anchor (and the logins), not the service fan-out");
    bool serviceOnly = false;
    app.add_flag("--service-only", serviceOnly, "run only the service (and the logins), not the anchor");
    CLI11_PARSE(app, argc, argv);
    int most = *std::max_element(sizes.begin(), sizes.end());
    raiseFileLimit(most);
    int cpus = static_cast<int>(std::thread::hardware_concurrency());
    if (serverCpus > 0 && serverCpus > cpus - 2) {
        std::cerr << "--server-cpus must leave the bench two of the " << cpus << " CPUs (one for the probes)\n";
        return 1;
    }
    if (serverCpus > 0) pinTo(serverCpus, cpus - 1);

    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("gd_bench_" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::string db = (dir / "bench.db").string();
    gd::server::ServerConfig cfg;
    cfg.quiet = !serverLog;
    cfg.coalesceMicroseconds = coalesce;
    cfg.maxCoalesceMicroseconds = maxCoalesce;
    cfg.flushFramesPerSecond = flushFrames;
    cfg.ioThreads = serverThreads;
    cfg.maxPlayers = most + loginAccounts + 10;
    cfg.maxConnectionsPerAddress = most + loginAccounts + 10;   // every bench client comes from 127.0.0.1
    cfg.loginFailuresPerMinute = 1000000;
    // The per-address login rules would take every bench client, all from one address, for a flood.
    cfg.loginsPerAddressPerMinute = cfg.hashedLoginsPerAddress = cfg.hashedLoginsPerAccount = 100000000;
    {
        // Load-test accounts with the cheapest hash; the login run uses the server's own cost.
        auto storage = gd::server::openSqlite(db);
        gd::server::HashCost cheap{1, 8 * 1024};
        std::string cheapHash = gd::server::hashPassword("benchpass1", cheap);
        for (int i = 0; i < most; ++i) storage->createAccount("bench" + std::to_string(i), "", cheapHash, "bench");
        std::string realHash = gd::server::hashPassword("benchpass1", cfg.hashCost);
        for (int i = 0; i < loginAccounts; ++i) storage->createAccount("login" + std::to_string(i), "", realHash, "bench");
    }
    std::cerr << "accounts ready\n";
    auto startServer = [&] {
        std::uint16_t port = 0;
        pid_t pid = spawn(
            [&] {
                static gd::server::Server s;   // lives in the child process only
                s.start("127.0.0.1", 0, db, cfg);
                return s.port();
            },
            port, serverCpus);
        return std::make_pair(pid, port);
    };

    // Logins per second at the configured Argon2id cost, with each count of hashing threads.
    std::vector<std::pair<int, double>> logins;
    for (int hashThreads : hashThreadCounts) {
        if (hashThreads <= 0 || loginAccounts <= 0) continue;
        cfg.hashThreads = hashThreads;
        auto [server, port] = startServer();
        std::atomic<int> done{0};
        auto t0 = std::chrono::steady_clock::now();
        std::vector<std::thread> ts;
        for (int i = 0; i < loginAccounts; ++i) {
            ts.emplace_back([&, i, port = port] {
                net::io_context io;
                websocket::stream<tcp::socket> ws(io);
                ws.next_layer().connect({net::ip::make_address("127.0.0.1"), port});
                ws.handshake("127.0.0.1", "/");
                ws.text(true);
                ws.write(net::buffer(json{{"t", "hello"}, {"v", 1}, {"version", 160}}.dump()));
                ws.write(net::buffer(
                    json{{"t", "login"}, {"id", 7}, {"name", "login" + std::to_string(i)}, {"password", "benchpass1"}}.dump()));
                beast::flat_buffer b;
                for (;;) {
                    ws.read(b);
                    std::string s = beast::buffers_to_string(b.data());
                    b.consume(b.size());
                    if (s.find("\"code\":0") != std::string::npos) break;
                }
                ++done;
            });
        }
        for (auto& t : ts) t.join();
        logins.emplace_back(hashThreads, done / std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        stopChild(server);
    }
    cfg.hashThreads = 0;

    std::cout << "rooms of " << roomSize << ", " << hz << " Hz, " << seconds << " s measured per run\n";
    std::cout << "clients | side    | delivered | p50 ms | p99 ms | server CPU % | server RSS MiB | bench CPU % | "
                 "frames/s | server CPU us/position | throughput/anchor\n";
    for (int clients : sizes) {
        int rooms = std::max(1, clients / roomSize);
        RunResult svc;
        if (!anchorOnly) {
            auto [server, port] = startServer();
            svc = run(port, server, clients, rooms, hz, seconds, false, threads, joinsPerSecond, serverCpus,
                      warmup >= 0 ? warmup : std::max(2.0, clients / 1000.0));
            stopChild(server);
        }
        RunResult a;
        if (!serviceOnly) {
            std::uint16_t anchorPort = 0;
            pid_t anchor = spawn(
                [&] { return serveFanOut(std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 2, 8), anchorCoalesce); },
                anchorPort, serverCpus);
            a = run(anchorPort, anchor, clients, rooms, hz, seconds, true, threads, joinsPerSecond, serverCpus,
                    warmup >= 0 ? warmup : 2.0);
            stopChild(anchor);
        }
        auto row = [&](const char* side, const RunResult& r, double ratio) {
            std::cout << clients << " | " << side << " | " << std::fixed << std::setprecision(1) << 100.0 * r.fraction
                      << " % | " << std::setprecision(2) << r.p50 << " | " << r.p99 << " | " << std::setprecision(0)
                      << r.cpuPercent << " | " << r.rssMiB << " | " << r.clientCpuPercent << " | " << r.framesPerSecond
                      << " | " << std::setprecision(3) << r.cpuMicrosPerPosition << " | ";
            if (ratio > 0) std::cout << std::setprecision(2) << ratio;
            std::cout << (r.joined < clients ? "  (only " + std::to_string(r.joined) + " joined)" : "") << "\n";
        };
        if (!anchorOnly) row("service", svc, a.perSecond > 0 ? svc.perSecond / a.perSecond : 0);
        if (!serviceOnly) row("anchor ", a, 0);
    }
    for (auto [hashThreads, perSecond] : logins)
        std::cout << std::defaultfloat << "logins: " << perSecond << " /s with Argon2id ops " << cfg.hashCost.ops
                  << ", memory " << cfg.hashCost.memBytes / (1024 * 1024) << " MiB, " << hashThreads
                  << " hashing threads\n";
    fs::remove_all(dir);
    return 0;
}
