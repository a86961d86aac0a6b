/*
 * Builds a throwaway database cluster by running initdb and pg_ctl as child processes, then hands
 * out its address as a URL or a conninfo string. start() has to come first: it settles the folder,
 * the program paths, the user switch and the port that ctl() and the address methods read later.
 * restart() and stop() both go through ctl(), and running_ tells the destructor whether a server
 * is left to stop before the folder is deleted.
 */
#pragma once
// A private PostgreSQL for tests: its own data directory and socket in a temporary folder,
// on a free loopback port, stopped by its own pid file when the object goes. initdb refuses
// to run as root, so as root the server runs as the package's postgres user.
#include <pwd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace gd::test {

class PgServer {
public:
    // Empty when it is running, else why not (the caller skips with it).
    std::string start() {
        namespace fs = std::filesystem;
        std::string bin = binDir();
        if (bin.empty()) return "PostgreSQL is not installed (tools/setup.sh installs postgresql)";
        // The folder is named after the process id, so test programs running side by side stay
        // apart, and one process can have one started object at a time.
        dir_ = fs::temp_directory_path() / ("gd_pg_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        bool root = ::geteuid() == 0;
        if (root) {
            const passwd* pw = ::getpwnam("postgres");
            if (!pw) return "running as root and there is no postgres user to run PostgreSQL as";
            if (::chown(dir_.c_str(), pw->pw_uid, pw->pw_gid) != 0) return "cannot hand " + dir_.string() + " to postgres";
        }
        fs::permissions(dir_, fs::perms::owner_all);
        auto as = [&](std::vector<std::string> args) {
            if (root) args.insert(args.begin(), {"runuser", "-u", "postgres", "--"});
            return args;
        };
        data_ = (dir_ / "data").string();
        if (run(as({bin + "/initdb", "-D", data_, "-U", "gd", "--auth=trust", "-E", "UTF8", "--locale=C.UTF-8",
                    "--no-sync"}),
                (dir_ / "initdb.log").string()) != 0)
            return "initdb failed: " + slurp(dir_ / "initdb.log");
        pgCtl_ = bin + "/pg_ctl";
        asUser_ = root;
        // freePort() gives its port up before the server binds it, so another process can take it
        // in between; a new attempt asks for a new port.
        for (int attempt = 0; attempt < 3; ++attempt) {
            port_ = freePort();
            // fsync off: the tests restart the server, they never pull its power.
            std::string opts = "-p " + std::to_string(port_) + " -k " + dir_.string() +
                               " -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=200";
            // With -w pg_ctl returns once the server accepts connections or 30 seconds have
            // passed, so a zero exit means that clients can connect right away.
            if (run(as({pgCtl_, "-D", data_, "-l", (dir_ / "log").string(), "-w", "-t", "30", "-o", opts, "start"}),
                    (dir_ / "pg_ctl.log").string()) == 0) {
                running_ = true;
                return "";
            }
        }
        return "PostgreSQL did not start: " + slurp(dir_ / "log");
    }

    // The server is stopped first, since it still writes to the folder. The error_code overload
    // keeps a failed removal from throwing out of the destructor, and dir_ is empty if start()
    // never chose a folder.
    ~PgServer() {
        if (running_) ctl("stop");
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }

    // pg_ctl restarts with the options of the last start, so the port and the addresses handed out
    // stay valid.
    bool restart() { return ctl("restart") == 0; }
    bool stop() {
        bool ok = ctl("stop") == 0;
        // A failed stop leaves running_ set, and the destructor then tries again.
        running_ = !ok;
        return ok;
    }
    int port() const { return port_; }
    std::string url(const std::string& database) const {
        return "postgresql://gd@127.0.0.1:" + std::to_string(port_) + "/" + database;
    }
    std::string conninfo(const std::string& database) const {
        return "host=127.0.0.1 port=" + std::to_string(port_) + " user=gd dbname=" + database;
    }

    static std::string binDir() {
        namespace fs = std::filesystem;
        std::error_code ec;
        std::string best;
        for (const auto& e : fs::directory_iterator("/usr/lib/postgresql", ec))
            if (fs::exists(e.path() / "bin" / "initdb") && e.path().string() > best) best = e.path().string();
        if (!best.empty()) return best + "/bin";
        for (const char* d : {"/usr/local/bin", "/usr/bin"})
            if (fs::exists(std::string(d) + "/initdb")) return d;
        return "";
    }

    // Runs a program (no shell), its output into a file; the exit status.
    static int run(const std::vector<std::string>& args, const std::string& logFile) {
        pid_t pid = ::fork();
        if (pid < 0) return -1;
        if (pid == 0) {
            std::FILE* f = std::fopen(logFile.c_str(), "a");
            if (f) {
                ::dup2(::fileno(f), 1);
                ::dup2(::fileno(f), 2);
            }
            ::chdir("/");
            std::vector<char*> argv;
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // The child exits with 127 when exec fails, and -1 stands for an end by signal; callers
        // only compare with 0.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Port 0, left by the zeroed address, makes the kernel pick a free port, which getsockname
    // reads back.
    static int freePort() {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        ::close(fd);
        return ntohs(a.sin_port);
    }

private:
    // Fast mode disconnects clients instead of waiting for them, so a connection a test left open
    // does not hold up a stop or restart.
    int ctl(const std::string& what) {
        std::vector<std::string> args{pgCtl_, "-D", data_, "-m", "fast", "-w", "-t", "30", what};
        if (asUser_) args.insert(args.begin(), {"runuser", "-u", "postgres", "--"});
        return run(args, (dir_ / "pg_ctl.log").string());
    }
    static std::string slurp(const std::filesystem::path& p) {
        std::ifstream in(p);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::filesystem::path dir_;
    std::string data_, pgCtl_;
    int port_ = 0;
    bool running_ = false, asUser_ = false;
};

}  // namespace gd::test
