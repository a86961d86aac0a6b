#pragma once
// A private HAProxy in front of test nodes: mode tcp, leastconn, the PROXY protocol (v2)
// to each node, health checks on /register. Stopped by its own pid file.
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/pg_server.h"

namespace gd::test {

class Haproxy {
public:
    // Empty when it runs, else why not.
    std::string start(const std::vector<int>& nodePorts) {
        namespace fs = std::filesystem;
        std::string bin;
        for (const char* d : {"/usr/sbin", "/usr/bin", "/usr/local/sbin"})
            if (fs::exists(std::string(d) + "/haproxy")) bin = std::string(d) + "/haproxy";
        if (bin.empty()) return "haproxy is not installed (tools/setup.sh installs it)";
        dir_ = fs::temp_directory_path() / ("gd_haproxy_" + std::to_string(::getpid()) + "_" + std::to_string(++runs_));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        port_ = PgServer::freePort();
        std::string cfg = (dir_ / "haproxy.cfg").string();
        {
            std::ofstream c(cfg);
            c << "global\n  maxconn 2000\n"
                 "defaults\n  mode tcp\n  timeout connect 5s\n  timeout client 30s\n  timeout server 30s\n"
                 "  timeout tunnel 1h\n"
                 "frontend f\n  bind 127.0.0.1:" << port_ << "\n  default_backend nodes\n"
                 "backend nodes\n  balance leastconn\n  option httpchk GET /register\n"
                 "  default-server check inter 1s fall 2 rise 1 send-proxy-v2 check-send-proxy\n";
            for (std::size_t i = 0; i < nodePorts.size(); ++i)
                c << "  server n" << i << " 127.0.0.1:" << nodePorts[i] << "\n";
        }
        std::string log = (dir_ / "log").string();
        if (PgServer::run({bin, "-c", "-q", "-f", cfg}, log) != 0) return "haproxy refused its configuration";
        pidFile_ = (dir_ / "pid").string();
        if (PgServer::run({bin, "-f", cfg, "-D", "-p", pidFile_}, log) != 0) return "haproxy did not start";
        return "";
    }
    ~Haproxy() {
        std::ifstream in(pidFile_);
        pid_t pid = 0;
        if (in >> pid && pid > 0) ::kill(pid, SIGTERM);
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    int port() const { return port_; }

private:
    std::filesystem::path dir_;
    std::string pidFile_;
    int port_ = 0;
    int runs_ = 0;
};

}  // namespace gd::test
