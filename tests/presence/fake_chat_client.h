#pragma once
// A stand-in for the chat client's local IPC: a Unix socket that records every frame
// it reads and answers the handshake. Each connection follows the next step of
// `replies` (the last step repeats), so a test can answer with garbage first.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

namespace gd::test {

class FakeChatClient {
public:
    enum class Reply {
        Ready,      // the READY event after the handshake
        Silent,     // reads, never answers
        Garbage,    // bytes that are no frame (an unknown opcode)
        Oversized,  // a header announcing a payload far too long
        BadJson,    // a frame whose payload is not JSON
        HalfFrame,  // half a frame, then the socket closes
    };
    struct Frame {
        int connection;
        std::uint32_t op;
        nlohmann::json body;  // discarded (null) when not JSON
    };

    explicit FakeChatClient(std::string path, std::vector<Reply> replies = {Reply::Ready})
        : path_(std::move(path)), replies_(std::move(replies)) {
        listen_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path_.c_str(), sizeof(addr.sun_path) - 1);
        ::unlink(path_.c_str());
        if (::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || ::listen(listen_, 4) != 0)
            throw std::runtime_error("cannot listen on " + path_);
        thread_ = std::thread([this] { serve(); });
    }
    ~FakeChatClient() {
        stop_ = true;
        thread_.join();
        ::close(listen_);
        ::unlink(path_.c_str());
    }

    std::vector<Frame> frames() const {
        std::lock_guard<std::mutex> lock(m_);
        return frames_;
    }
    int connections() const {
        std::lock_guard<std::mutex> lock(m_);
        return connections_;
    }
    int closedByPeer() const {
        std::lock_guard<std::mutex> lock(m_);
        return closedByPeer_;
    }
    // The SET_ACTIVITY frames in order (their "activity", null for a clear).
    std::vector<nlohmann::json> activities() const {
        std::vector<nlohmann::json> out;
        for (const Frame& f : frames())
            if (f.op == 1 && f.body.is_object() && f.body.value("cmd", "") == "SET_ACTIVITY")
                out.push_back(f.body["args"].value("activity", nlohmann::json()));
        return out;
    }
    // Waits until cond holds (checked at every frame read, and often), at most `seconds`.
    bool waitFor(const std::function<bool()>& cond, double seconds = 20) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!cond()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::unique_lock<std::mutex> lock(m_);
            cv_.wait_for(lock, std::chrono::milliseconds(20));
        }
        return true;
    }
    // Waits for an activity whose field `key` (or assets.key) reads `value`.
    bool waitForActivity(const std::string& key, const std::string& value, double seconds = 20) {
        return waitFor([&] {
            const auto a = activities();
            return !a.empty() && field(a.back(), key) == value;
        }, seconds);
    }
    static std::string field(const nlohmann::json& activity, const std::string& key) {
        if (!activity.is_object()) return "";
        if (activity.contains(key)) return activity[key].get<std::string>();
        if (activity.contains("assets") && activity["assets"].contains(key)) return activity["assets"][key].get<std::string>();
        return "";
    }

private:
    void serve() {
        while (!stop_) {
            pollfd p{listen_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const int fd = ::accept(listen_, nullptr, nullptr);
            if (fd < 0) continue;
            int n;
            {
                std::lock_guard<std::mutex> lock(m_);
                n = ++connections_;
            }
            cv_.notify_all();
            talk(fd, n, replies_[std::min<std::size_t>(n - 1, replies_.size() - 1)]);
            ::close(fd);
            cv_.notify_all();
        }
    }
    // Reads exactly n bytes unless the peer closes or the test ends.
    bool readAll(int fd, char* out, std::size_t n, bool& peerClosed) {
        std::size_t got = 0;
        while (got < n) {
            pollfd p{fd, POLLIN, 0};
            if (stop_) return false;
            if (::poll(&p, 1, 20) <= 0) continue;
            const ssize_t r = ::read(fd, out + got, n - got);
            if (r <= 0) {
                peerClosed = true;
                return false;
            }
            got += static_cast<std::size_t>(r);
        }
        return true;
    }
    static void send(int fd, std::uint32_t op, const std::string& body, std::size_t cut = std::string::npos) {
        std::string out(8, '\0');
        const std::uint32_t len = static_cast<std::uint32_t>(body.size());
        std::memcpy(out.data(), &op, 4);  // the test machines are little-endian, as the format
        std::memcpy(out.data() + 4, &len, 4);
        out += body;
        if (cut < out.size()) out.resize(cut);
        (void)!::write(fd, out.data(), out.size());
    }
    void talk(int fd, int n, Reply reply) {
        bool peerClosed = false;
        while (!stop_) {
            char head[8];
            if (!readAll(fd, head, 8, peerClosed)) break;
            std::uint32_t op, len;
            std::memcpy(&op, head, 4);
            std::memcpy(&len, head + 4, 4);
            if (len > (1u << 20)) break;
            std::string body(len, '\0');
            if (!readAll(fd, body.data(), len, peerClosed)) break;
            {
                std::lock_guard<std::mutex> lock(m_);
                frames_.push_back({n, op, nlohmann::json::parse(body, nullptr, false)});
            }
            cv_.notify_all();
            if (op != 0) continue;
            switch (reply) {
            case Reply::Ready: send(fd, 1, R"({"cmd":"DISPATCH","evt":"READY","data":{"v":1}})"); break;
            case Reply::Silent: break;
            case Reply::Garbage: (void)!::write(fd, "\x07\x00\x00\x00hello, world", 16); break;
            case Reply::Oversized: send(fd, 1, std::string(70000, 'x'), 8); break;  // the header alone
            case Reply::BadJson: send(fd, 1, "{not json"); break;
            case Reply::HalfFrame:
                send(fd, 1, R"({"cmd":"DISPATCH","evt":"READY","data":{"v":1}})", 20);
                return;
            }
        }
        std::lock_guard<std::mutex> lock(m_);
        if (peerClosed) ++closedByPeer_;
    }

    std::string path_;
    std::vector<Reply> replies_;
    int listen_ = -1;
    std::atomic<bool> stop_{false};
    mutable std::mutex m_;
    std::condition_variable cv_;
    std::vector<Frame> frames_;
    int connections_ = 0, closedByPeer_ = 0;
    std::thread thread_;
};

}  // namespace gd::test
