#pragma once
// Gives the window tests an X display: the one in DISPLAY, or a private Xvfb
// started on :97 for the life of this object.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

extern char** environ;

namespace gd::test {

class XDisplay {
public:
    XDisplay() {
        if (const char* d = std::getenv("DISPLAY"); d && *d) {
            ok_ = true;
            return;
        }
        std::string xvfb = findOnPath("Xvfb");
        if (xvfb.empty()) {
            why_ = "no DISPLAY and no Xvfb on PATH (install the xvfb package)";
            return;
        }
        const std::string socket = "/tmp/.X11-unix/X97";
        if (!std::filesystem::exists(socket)) {
            const char* argv[] = {xvfb.c_str(), ":97", "-screen", "0", "800x600x24", "-nolisten", "tcp", nullptr};
            if (posix_spawn(&pid_, xvfb.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
                pid_ = -1;
                why_ = "cannot start Xvfb";
                return;
            }
            for (int i = 0; i < 100 && !std::filesystem::exists(socket); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (!std::filesystem::exists(socket)) {
                why_ = "Xvfb :97 did not come up";
                return;
            }
        }
        setenv("DISPLAY", ":97", 1);
        ok_ = true;
    }
    ~XDisplay() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            unsetenv("DISPLAY");
        }
    }
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;
    bool ok() const { return ok_; }
    const std::string& why() const { return why_; }

private:
    static std::string findOnPath(const std::string& name) {
        const char* path = std::getenv("PATH");
        std::stringstream ss(path ? path : "/usr/bin:/bin");
        for (std::string dir; std::getline(ss, dir, ':');) {
            std::string p = dir + "/" + name;
            if (!dir.empty() && access(p.c_str(), X_OK) == 0) return p;
        }
        return "";
    }
    pid_t pid_ = -1;
    bool ok_ = false;
    std::string why_;
};

}  // namespace gd::test
