/*
 * Keeps one connection to a local socket alive and sends the newest activity over it, all from
 * handlers run by one io_context on the client's thread. A round tries the socket paths in order;
 * a connection then queues the handshake, reads messages one after another, and lets pump() send
 * once the ready reply has come. Any failure goes through drop(), which starts a new round after
 * the retry delay, or ends the client when it is closing. The game thread touches only the
 * mutex-guarded fields and posts work to the io_context; close() also joins the thread.
 */
#include "platform/presence/ipc_client.h"

#include <unistd.h>

#include <array>
#include <utility>  // before asio, which uses std::exchange without it
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>

namespace gd::presence {

namespace asio = boost::asio;
using Local = asio::local::stream_protocol;
using boost::system::error_code;

std::vector<std::string> default_sockets() {
    std::string dir = "/tmp";
    // A variable that is set but empty counts as unset. With XDG_RUNTIME_DIR empty and
    // TMPDIR=/var/tmp, the ten paths start with /var/tmp/discord-ipc-0.
    for (const char* var : {"XDG_RUNTIME_DIR", "TMPDIR", "TMP", "TEMP"}) {
        const char* v = std::getenv(var);
        if (v && *v) {
            dir = v;
            break;
        }
    }
    std::vector<std::string> out;
    for (int i = 0; i < 10; ++i) out.push_back(dir + "/discord-ipc-" + std::to_string(i));
    return out;
}

// Everything below runs on the client's thread, except what update() and close() do
// under the mutex. A dropped connection bumps gen, so handlers of the old one do nothing.
struct IpcClient::Impl {
    explicit Impl(Options o) : opts(std::move(o)) {}

    Options opts;
    // Must be declared before the guard, socket and timers: they are built on it and have to be
    // destroyed before it.
    asio::io_context io;
    asio::executor_work_guard<asio::io_context::executor_type> work{io.get_executor()};
    Local::socket sock{io};
    asio::steady_timer retryTimer{io}, deadline{io};
    const long pid = static_cast<long>(::getpid());

    enum class Stage { Idle, Connecting, Handshaking, Ready } stage = Stage::Idle;
    // Each handler keeps the value from when it was started and returns if it has changed since.
    // connectNext(), drop() and finish() raise it.
    unsigned gen = 0;
    std::size_t candidate = 0;
    std::array<unsigned char, kHeaderSize> header{};
    std::string body;
    std::deque<std::string> outbox;  // control frames, and the one activity being written
    bool writing = false;
    std::optional<Activity> want;  // the newest activity the game gave
    std::optional<Activity> sent;  // what this connection sent last
    std::uint64_t nonce = 0;
    bool closing = false, closeQueued = false, finished = false;

    std::mutex m;  // guards the three below, shared with the game thread
    std::optional<Activity> pending;
    bool drainPosted = false, stopAsked = false;

    static constexpr std::size_t kMaxOutbox = 16;  // pongs to a chat client that stopped reading

    void startRound() {
        candidate = 0;
        connectNext();
    }

    void connectNext() {
        if (closing) return;
        while (candidate < opts.sockets.size()) {
            Local::endpoint ep;
            try {
                // The index moves on before the endpoint is built, so a path that throws is
                // skipped and not tried again.
                ep = Local::endpoint(opts.sockets[candidate++]);
            } catch (const std::exception&) {
                continue;  // a path too long for a socket address
            }
            stage = Stage::Connecting;
            const unsigned g = ++gen;
            sock.async_connect(ep, [this, g](const error_code& ec) {
                if (g != gen) return;
                if (ec) {
                    error_code ignored;
                    // async_connect() opens the socket itself, so the failed one is closed to let
                    // the next path start with a fresh socket.
                    sock.close(ignored);
                    connectNext();
                } else {
                    onConnected();
                }
            });
            return;
        }
        stage = Stage::Idle;
        scheduleRetry();
    }

    void scheduleRetry() {
        retryTimer.expires_after(opts.retry);
        retryTimer.async_wait([this](const error_code& ec) {
            // A cancelled wait arrives with an error, but a wait that had already expired arrives
            // without one, so closing is tested as well.
            if (!ec && !closing) startRound();
        });
    }

    void onConnected() {
        stage = Stage::Handshaking;
        sent.reset();
        outbox.clear();
        writing = false;
        queue(encode(Op::Handshake, handshake_payload(opts.applicationId)));
        readHeader();
    }

    void readHeader() {
        const unsigned g = gen;
        asio::async_read(sock, asio::buffer(header), [this, g](const error_code& ec, std::size_t) {
            if (g != gen) return;
            const std::optional<Header> h = ec ? std::nullopt : decode_header(header);
            if (!h) return drop();
            // decode_header() has capped the length at kMaxPayload, so a bad header cannot ask for
            // a huge buffer. For a length of 0 this also clears the previous message's text.
            body.resize(h->length);
            if (h->length == 0) return onMessage(h->op);
            asio::async_read(sock, asio::buffer(body), [this, g, op = h->op](const error_code& ec2, std::size_t) {
                if (g != gen) return;
                if (ec2) return drop();
                onMessage(op);
            });
        });
    }

    // Acts on one complete message and then asks for the next header, so only one read is under
    // way at a time.
    void onMessage(Op op) {
        switch (classify(op, body)) {
        case Reply::Ready:
            if (stage == Stage::Handshaking) stage = Stage::Ready;
            pump();
            break;
        case Reply::Ping: queue(encode(Op::Pong, body)); break;
        case Reply::Close:
        case Reply::Bad: return drop();
        case Reply::Ignore: break;
        }
        // queue() may have dropped the connection while answering a ping; the stage is then Idle
        // and no read may be started on the closed socket.
        if (stage == Stage::Handshaking || stage == Stage::Ready) readHeader();
    }

    void queue(std::string frame) {
        // Only pings answered faster than they are written can fill the queue, since pump() adds a
        // frame only when it is empty. The seventeenth frame drops the connection.
        if (outbox.size() >= kMaxOutbox) return drop();
        outbox.push_back(std::move(frame));
        writeNext();
    }

    void writeNext() {
        if (writing || outbox.empty()) return;
        writing = true;
        const unsigned g = gen;
        // The buffer points into the front string. Adding to the back of a deque does not move it,
        // and it is popped only after its write has ended.
        asio::async_write(sock, asio::buffer(outbox.front()), [this, g](const error_code& ec, std::size_t) {
            if (g != gen) return;
            writing = false;
            if (ec) return drop();
            outbox.pop_front();
            writeNext();
            pump();
        });
    }

    // Sends the newest activity when the line is free; at close, then says goodbye.
    void pump() {
        // Waiting for an empty queue makes updates collapse: if B and then C arrive while A is
        // being written, C overwrites B in want and only C follows.
        if (stage != Stage::Ready || writing || !outbox.empty()) return;
        if (want && want != sent) {
            // Marked as sent before the write ends. If the write fails, drop() clears it, so the
            // next connection sends the activity again.
            sent = want;
            queue(encode(Op::Frame, activity_payload(*want, pid, ++nonce)));
        } else if (closing && !closeQueued) {
            closeQueued = true;
            queue(encode(Op::Close, "{}"));
        } else if (closing) {
            // Reached once the close frame has been written, because its write handler calls
            // pump() again.
            finish();
        }
    }

    void drop() {
        // Raised before the close, since closing makes the pending read and write fail; their
        // handlers would otherwise drop again and start a second retry.
        ++gen;
        error_code ignored;
        sock.close(ignored);
        stage = Stage::Idle;
        writing = false;
        outbox.clear();
        sent.reset();
        if (closing) finish();
        else scheduleRetry();
    }

    void takePending() {
        {
            std::lock_guard<std::mutex> lock(m);
            drainPosted = false;
            if (pending) want = std::move(*pending);
            // Moving the value out leaves the optional engaged, so it is reset to keep the next
            // drain from taking the moved-from activity.
            pending.reset();
        }
        pump();
    }

    void beginClose() {
        // Takes the last update first, so that pump() sends it ahead of the close frame.
        takePending();
        closing = true;
        retryTimer.cancel();
        deadline.expires_after(opts.closeDeadline);
        deadline.async_wait([this](const error_code& ec) {
            if (!ec) finish();
        });
        if (stage == Stage::Ready) pump();
        else finish();
    }

    // The deadline, a drop and the last write can each lead here; only the first has an effect.
    // Stopping the io_context makes run() return, which ends the thread.
    void finish() {
        if (finished) return;
        finished = true;
        ++gen;
        retryTimer.cancel();
        deadline.cancel();
        error_code ignored;
        sock.close(ignored);
        work.reset();
        io.stop();
    }
};

IpcClient::IpcClient(Options opts) : impl_(std::make_unique<Impl>(std::move(opts))) {
    Impl* impl = impl_.get();
    // Posted before the thread exists; the work waits in the io_context until run() starts. The
    // raw pointer stays valid because the destructor joins the thread before impl_ is freed.
    asio::post(impl->io, [impl] { impl->startRound(); });
    thread_ = std::thread([impl] {
        try {
            impl->io.run();
        } catch (const std::exception&) {
            // The presence stops; the game goes on without it.
        }
    });
}

IpcClient::~IpcClient() { close(); }

void IpcClient::update(const Activity& a) {
    Impl* impl = impl_.get();
    {
        std::lock_guard<std::mutex> lock(impl->m);
        if (impl->stopAsked) return;
        impl->pending = a;
        // One posted drain serves all updates made before it runs: it takes whatever is pending
        // then, which is the newest.
        if (impl->drainPosted) return;
        impl->drainPosted = true;
    }
    asio::post(impl->io, [impl] { impl->takePending(); });
}

void IpcClient::close() {
    Impl* impl = impl_.get();
    {
        std::lock_guard<std::mutex> lock(impl->m);
        if (impl->stopAsked) return;
        impl->stopAsked = true;
    }
    asio::post(impl->io, [impl] { impl->beginClose(); });
    // Blocks the caller until finish() has stopped the io_context. If run() ended early through an
    // exception, the posted close never runs and the join returns directly.
    if (thread_.joinable()) thread_.join();
}

}  // namespace gd::presence
