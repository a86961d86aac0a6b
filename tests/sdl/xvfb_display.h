/*
 * Finds or starts the X server in the constructor, so a test makes the object before its window
 * and asks ok() first; why() then gives the reason for a skip. A server started here is announced
 * through DISPLAY, which holds for the whole process. The destructor stops it and clears the
 * variable, so the object must outlive the windows opened on it.
 */
#pragma once
// Gives the window tests an X display: the one in DISPLAY, or a private Xvfb
// started on a free display for the life of this object.
#include <poll.h>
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
        // An empty DISPLAY counts as none. With a display found here pid_ stays -1, so the
        // destructor leaves that server alone.
        if (const char* d = std::getenv("DISPLAY"); d && *d) {
            ok_ = true;
            return;
        }
        std::string xvfb = findOnPath("Xvfb");
        if (xvfb.empty()) {
            why_ = "no DISPLAY and no Xvfb on PATH (install the xvfb package)";
            return;
        }
        // A private server on a free display: tests run in parallel, and a shared one
        // would go away with whichever test process started it.
        int fds[2];
        if (pipe(fds) != 0) {
            why_ = "cannot make a pipe for Xvfb";
            return;
        }
        const std::string fdArg = std::to_string(fds[1]);
        const char* argv[] = {xvfb.c_str(), "-displayfd", fdArg.c_str(), "-screen", "0", "800x600x24",
                              "-nolisten", "tcp", nullptr};
        int spawned = posix_spawn(&pid_, xvfb.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ);
        // With our copy of the write end closed, a server that dies early ends the read at once
        // instead of using up the ten seconds.
        close(fds[1]);
        if (spawned != 0) {
            close(fds[0]);
            pid_ = -1;
            why_ = "cannot start Xvfb";
            return;
        }
        std::string number;
        pollfd pfd{fds[0], POLLIN, 0};
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The number may come in pieces; the newline marks its end.
        while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until) {
            if (poll(&pfd, 1, 100) <= 0) continue;
            char buf[16];
            ssize_t n = read(fds[0], buf, sizeof buf);
            if (n <= 0) break;
            number.append(buf, static_cast<size_t>(n));
        }
        close(fds[0]);
        if (number.find('\n') == std::string::npos) {
            why_ = "Xvfb did not come up";
            return;
        }
        // "99\n" becomes ":99".
        number.pop_back();
        display_ = ":" + number;
        setenv("DISPLAY", display_.c_str(), 1);
        ok_ = true;
    }
    ~XDisplay() {
        // Also stops a server that started but did not answer in time. The wait reaps the child.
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
    std::string display_;
};

}  // namespace gd::test
