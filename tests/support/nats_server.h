#pragma once
// A private nats-server for tests: its own config with one user, on a free loopback port,
// stopped by its own pid when the object goes.
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/pg_server.h"

namespace gd::test {

class NatsServer {
public:
    static constexpr const char* kUser = "gdnode";
    static constexpr const char* kPassword = "node-secret-7160";

    std::string start() {
        namespace fs = std::filesystem;
        std::string bin;
        for (const char* d : {"/usr/sbin", "/usr/bin", "/usr/local/bin"})
            if (fs::exists(std::string(d) + "/nats-server")) bin = std::string(d) + "/nats-server";
        if (bin.empty()) return "nats-server is not installed (tools/setup.sh installs it)";
        dir_ = fs::temp_directory_path() / ("gd_nats_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        port_ = PgServer::freePort();
        {
            std::ofstream conf(dir_ / "nats.conf");
            conf << "listen: 127.0.0.1:" << port_ << "\n"
                 << "authorization {\n  users = [\n    {user: " << kUser << ", password: \"" << kPassword
                 << "\", permissions: {publish: \"gd.>\", subscribe: \"gd.>\"}}\n  ]\n}\n";
        }
        {
            std::ofstream creds(dir_ / "creds");
            creds << kUser << "\n" << kPassword << "\n";
        }
        std::string confPath = (dir_ / "nats.conf").string(), logPath = (dir_ / "log").string();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::execl(bin.c_str(), bin.c_str(), "-c", confPath.c_str(), "-l", logPath.c_str(), nullptr);
            ::_exit(127);
        }
        if (pid_ < 0) return "cannot start nats-server";
        for (int i = 0; i < 200; ++i) {   // up to 10 s for it to listen
            if (accepts()) return "";
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return "nats-server did not start listening";
    }
    ~NatsServer() {
        stop();
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    void stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status;
        ::waitpid(pid_, &status, 0);
        pid_ = 0;
    }
    std::string url() const { return "nats://127.0.0.1:" + std::to_string(port_); }
    std::string credentials() const { return (dir_ / "creds").string(); }

private:
    bool accepts() const {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port_));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(fd);
        return ok;
    }

    std::filesystem::path dir_;
    int port_ = 0;
    pid_t pid_ = 0;
};

}  // namespace gd::test
