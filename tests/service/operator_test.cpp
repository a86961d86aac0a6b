// gloamdeep-server as an operator meets it: commands on a fresh database, and
// configuration mistakes reported with their file and line.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Outcome {
    // Stays -1 when the pipe cannot be opened, and is set to -1 when the shell does not exit
    // normally, so it matches none of the statuses the tests expect.
    int status = -1;
    std::string out;   // standard output and error together
};

// Runs the server binary through the shell in the given directory, with input and a newline on its
// standard input. An empty input still sends one empty line. The arguments are pasted in unquoted,
// so callers quote paths themselves, and a single quote inside input or cwd would break the
// command.
Outcome run(const std::string& args, const std::string& input = "", const std::string& cwd = ".") {
    std::string cmd = "cd '" + cwd + "' && printf '%s\\n' '" + input + "' | " + GD_SERVER_BIN + " " + args + " 2>&1";
    Outcome r;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    // Longer lines arrive in pieces of at most 511 characters and are joined again. Reading goes
    // on to the end of the output before the pipe is closed, so the server is not cut off while
    // writing.
    std::array<char, 512> buf;
    while (std::fgets(buf.data(), buf.size(), p)) r.out += buf.data();
    // Waits for the shell, whose status is that of the last command in the pipeline: the server's,
    // not printf's.
    int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

class OperatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep tests that run at the same time out of each
        // other's directory; what an earlier run may have left under that name is removed first.
        dir = fs::temp_directory_path() / ("gd_operator_test_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The two directories in between do not exist yet, so init has to create them as well as
        // the file.
        db = (dir / "new" / "place" / "gloamdeep.db").string();
    }
    void TearDown() override { fs::remove_all(dir); }
    Outcome cmd(const std::string& args, const std::string& input = "") {
        // Puts the shared flags before the command, where the server reads them. The low Argon2
        // costs keep password hashing quick, as each command is a process of its own.
        return run("--database '" + db + "' --argon2-ops 1 --argon2-mem-kib 8 " + args, input);
    }
    fs::path dir;
    std::string db;
};

// The steps depend on each other: each command is a new process, and what it changed reaches the
// next one only through the database file.
TEST_F(OperatorTest, CommandsOnAFreshDatabaseSayWhatChanged) {
    Outcome init = cmd("init");
    ASSERT_EQ(init.status, 0) << init.out;
    struct stat st{};
    ASSERT_EQ(::stat(fs::path(db).parent_path().c_str(), &st), 0);
    // The mask drops the file type bits from the mode. The directory must be open to its owner
    // alone, and the file below readable and writable by its owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(db.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    EXPECT_EQ(cmd("create-user alice --password-stdin", "secret99").out, "created alice\n");
    // The order matters. The first unban finds no ban; the refused bans of 1e305 and inf days must
    // leave the two-day ban in place, so the later unban still has one to lift. The reset with
    // three characters must fail although the one before it worked.
    struct Case {
        std::string args, input, expect;
        int status;
    } cases[] = {
        {"unban alice", "", "alice is not banned\n", 0},
        {"ban alice 2 spam", "", "alice is banned for 2 days\n", 0},
        {"ban alice 1e305 x", "", "gloamdeep-server: alice: the ban needs a number of days above 0 and at most 36500\n", 1},
        {"ban alice inf x", "", "gloamdeep-server: alice: the ban needs a number of days above 0 and at most 36500\n", 1},
        {"unban alice", "", "the ban of alice is lifted\n", 0},
        {"set-admin alice 1", "", "alice has admin rights 1\n", 0},
        {"set-staff alice 1", "", "alice is staff\n", 0},
        {"reset-password alice --password-stdin", "newpass77", "the password of alice is changed\n", 0},
        {"reset-password alice --password-stdin", "abc", "gloamdeep-server: alice: the password needs at least 6 characters\n", 1},
        {"show-user nobody", "", "gloamdeep-server: nobody: no such user\n", 1},
    };
    for (const auto& c : cases) {
        // Output is compared whole, with its newline, so an extra warning on either stream fails
        // the case too.
        Outcome r = cmd(c.args, c.input);
        EXPECT_EQ(r.out, c.expect) << c.args;
        EXPECT_EQ(r.status, c.status) << c.args;
    }
    // The account was created in lower case, so this also checks that a name is found whatever its
    // case. The fields reflect the commands above: rights and staff set, the ban lifted, and no
    // login yet.
    Outcome show = cmd("show-user ALICE");
    EXPECT_NE(show.out.find("admin rights: 1 (administrator)"), std::string::npos) << show.out;
    EXPECT_NE(show.out.find("staff: yes"), std::string::npos) << show.out;
    EXPECT_NE(show.out.find("ban: none"), std::string::npos) << show.out;
    EXPECT_NE(show.out.find("last login: never"), std::string::npos) << show.out;
    EXPECT_NE(cmd("list-users").out.find("alice  admin 1"), std::string::npos);
    EXPECT_EQ(cmd("delete-user alice").out, "deleted alice with its stores, scores and ban\n");
    // Deleting the sole account must leave a list that says so instead of printing nothing.
    EXPECT_EQ(cmd("list-users").out, "no accounts\n");
    Outcome help = run("--help");
    EXPECT_NE(help.out.find("any other value makes the account an administrator"), std::string::npos);
    EXPECT_NE(help.out.find("--max-connections-per-address"), std::string::npos);
}

TEST_F(OperatorTest, ConfigurationErrorsNameTheirFileLineAddressAndPort) {
    int files = 0;
    // Writes each text to the next numbered file. The table's rows are evaluated from top to
    // bottom, so the first call makes server1.ini, and a row with a configuration inserted in the
    // middle shifts the names expected after it. The temporary stream closes at the end of its
    // statement, so the text is on disk before the server reads it.
    auto config = [&](const std::string& text) {
        std::string path = (dir / ("server" + std::to_string(++files) + ".ini")).string();
        std::ofstream(path) << text;
        return path;
    };
    struct Case {
        std::string args, expect;
    } cases[] = {
        {"--config " + config("; comment\nport = 7160\nprot = 1\n"), "server1.ini:3: unknown setting \"prot\""},
        {"--config " + config("max-players = many\n"), "server2.ini:1: bad value \"many\" for max-players"},
        {"--config " + config("port\n"), "server3.ini:1: expected KEY = VALUE"},
        {"--config " + (dir / "missing.ini").string(), "cannot read the configuration file"},
        {"--address 300.1.1.1 --port 0", "bad listen address \"300.1.1.1\""},
        {"--address 192.0.2.77 --port 7999", "cannot bind 192.0.2.77:7999"},
        {"--port 0 --tls-cert /nonexistent/cert.pem --tls-key /nonexistent/key.pem",
         "cannot use the certificate /nonexistent/cert.pem"},
        {"--config " + config("port = 0\nhello-timeout = -1\n"), "server4.ini:2: bad value \"-1\" for hello-timeout"},
        {"--config " + config("io-threads = -4\n"), "server5.ini:1: bad value \"-4\" for io-threads"},
        {"--config " + config("max-queued-bytes-per-client = 0\n"), "server6.ini:1: bad value \"0\""},
    };
    for (const auto& c : cases) {
        Outcome r = cmd(c.args);
        // Status 1 means that the command line was understood but the configuration could not be
        // used; mistakes in the command line itself give 2 in the next test.
        EXPECT_EQ(r.status, 1) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.expect), std::string::npos) << c.args << "\n" << r.out;
    }
}

TEST_F(OperatorTest, UsageErrorsExitTwoWithOneLineNamingTheFlag) {
    struct Case {
        // Holds just the fragment that must appear, such as the flag's name, so the rest of the
        // wording may change. Port 70000 is a number but above 65535, the largest port.
        std::string args, says;
    } cases[] = {
        {"--nope", "--nope"},
        {"--port x", "--port"},
        {"--port 70000", "--port"},
        {"--max-players", "--max-players"},
        {"show-user", "name is required"},
        {"set-admin alice x", "mask"},
        {"list-users extra", "extra"},
    };
    for (const auto& c : cases) {
        Outcome r = cmd(c.args);
        EXPECT_EQ(r.status, 2) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
        // Exactly one newline means one finished line; a usage text printed after the error would
        // fail here.
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << c.args << "\n" << r.out;
    }
}

// Without --database the commands read the file the server serves by default, say which,
// and never make one: only init does.
TEST_F(OperatorTest, CommandsWithoutADatabaseFlagUseTheServersDefaultAndNeverCreateIt) {
    // Resolves symbolic links in the temporary path, because the server's message is compared
    // whole and must name the same path. The directory is resolved and not the file, as canonical
    // throws for a path that does not exist.
    std::string where = (fs::canonical(dir) / "gloamdeep.db").string();
    for (const char* command : {"list-users", "show-user alice", "create-user alice --password secret99", "unban alice"}) {
        // Calls run directly because cmd would add --database, and starts in the test's directory,
        // where the default file is looked for.
        Outcome r = run(command, "", dir.string());
        EXPECT_EQ(r.status, 1) << command << "\n" << r.out;
        EXPECT_EQ(r.out, "gloamdeep-server: there is no database " + where +
                             " (give --database FILE, or create one with init)\n")
            << command;
        // Checked after each command, since a file made by one of them would change what the next
        // one reports.
        EXPECT_FALSE(fs::exists(dir / "gloamdeep.db")) << command;
    }
    ASSERT_EQ(run("init", "", dir.string()).status, 0);
    Outcome r = run("list-users", "", dir.string());
    EXPECT_EQ(r.status, 0) << r.out;
    // Now that init has made the file, the same command works and names the database it chose
    // before its normal output.
    EXPECT_EQ(r.out, "gloamdeep-server: using the database " + where + "\nno accounts\n");
}

}  // namespace
