// The whole route as players run it: a server process and two headless game processes
// that log in through the real screens, reach the hub and see each other walk.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "tests/support/harness.h"

extern char** environ;

namespace online_test {
namespace {

namespace fs = std::filesystem;

// gloamdeep-server as its own process on a free loopback port.
class ServerProcess {
public:
    explicit ServerProcess(const fs::path& dir) : dir_(dir), db_((dir / "server.db").string()) {}
    ~ServerProcess() { stop(); }

    // An operator command on the database; false when it fails.
    bool command(const std::string& args) {
        const std::string cmd = std::string(GD_SERVER_BINARY) + " --database " + db_ +
                                " --argon2-ops 1 --argon2-mem-kib 8192 " + args + " > /dev/null";
        return std::system(cmd.c_str()) == 0;
    }
    bool start() {
        const std::string log = (dir_ / "server.log").string();
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const std::string bin = GD_SERVER_BINARY;
        const char* argv[] = {bin.c_str(), "--database", db_.c_str(), "--port", "0", "--argon2-ops", "1",
                              "--argon2-mem-kib", "8192", nullptr};
        const int rc = posix_spawn(&pid_, bin.c_str(), &fa, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&fa);
        if (rc != 0) return false;
        // The server names its port once it listens.
        const std::regex listening("listening on 127\\.0\\.0\\.1:([0-9]+)");
        for (int i = 0; i < 500; ++i) {
            std::ifstream in(log);
            std::stringstream text;
            text << in.rdbuf();
            std::smatch m;
            const std::string s = text.str();
            if (std::regex_search(s, m, listening)) {
                url = "ws://127.0.0.1:" + m[1].str();
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    std::string url;

private:
    fs::path dir_;
    std::string db_;
    pid_t pid_ = -1;
};

// The title, "Acceder", the connect step, the login room, New Game on the post-login menu,
// then a walk once the hub is playable.
std::string routeScript(const std::string& user, const std::string& password, const std::string& walk,
                        int walkFrom) {
    std::ostringstream s;
    s << "20 press ENTER\n"
      << "170 type " << user << "\n176 press ENTER\n"
      << "182 type " << password << "\n188 press ENTER\n"
      << "340 press ENTER\n"
      << walkFrom << " down " << walk << "\n"
      << walkFrom + 30 << " up " << walk << "\n";
    return s.str();
}

// The two processes' frames drift apart by seconds (slow start-ups, sanitizer builds, a loaded
// machine), so both walk at once, well after the first dump and well before the second, and
// each runs on well past its last dump, so the other is still there when it is dumped.
constexpr int kBeforeWalks = 590, kWalkFrom = 700, kAfterWalks = 900, kFrames = 1100;

nlohmann::json::const_iterator findOther(const nlohmann::json& frame, const std::string& name) {
    const nlohmann::json& list = frame["instances"];
    for (auto it = list.begin(); it != list.end(); ++it)
        if ((*it)["kind"] == "PlayerOther" && (*it)["visible"] == true && (*it)["fields"]["name"] == name) return it;
    return list.end();
}

TEST(twoProcesses, BothLogInThroughTheScreensReachTheHubAndSeeTheOtherWalk) {
    const fs::path dir = gd::test::makeTempDir("gd-two-processes");
    ServerProcess server(dir);
    ASSERT_TRUE(server.command("init"));
    ASSERT_TRUE(server.command("create-user alice --password walkies1"));
    ASSERT_TRUE(server.command("create-user bobby --password walkies2"));
    ASSERT_TRUE(server.start()) << "the server did not report its port";

    struct Run {
        std::string name, password, walk;
        nlohmann::json dump;
    } runs[] = {{"alice", "walkies1", "RIGHT", {}}, {"bobby", "walkies2", "DOWN", {}}};
    std::vector<std::future<int>> procs;
    for (Run& r : runs) {
        std::ofstream(dir / (r.name + ".txt")) << routeScript(r.name, r.password, r.walk, kWalkFrom);
        const std::string cmd = std::string(GD_GAME_BINARY) + " --headless --realtime --server " + server.url +
                                " --frames " + std::to_string(kFrames) + " --dump-frames " +
                                std::to_string(kBeforeWalks) + "," + std::to_string(kAfterWalks) + " --config-dir " +
                                (dir / r.name).string() + " --script " + (dir / (r.name + ".txt")).string() +
                                " --dump " + (dir / (r.name + ".json")).string();
        procs.push_back(std::async(std::launch::async, [cmd] { return std::system(cmd.c_str()); }));
    }
    for (auto& p : procs) ASSERT_EQ(p.get(), 0);
    server.stop();
    for (Run& r : runs) {
        std::ifstream in(dir / (r.name + ".json"));
        r.dump = nlohmann::json::parse(in, nullptr, false);
        ASSERT_TRUE(r.dump.contains("frames")) << r.name;
        ASSERT_EQ(r.dump["frames"].size(), 2u);
    }

    for (int i = 0; i < 2; ++i) {
        const Run& me = runs[i];
        const Run& other = runs[1 - i];
        const nlohmann::json& before = me.dump["frames"][0];
        const nlohmann::json& after = me.dump["frames"][1];
        SCOPED_TRACE(me.name);
        // Logged in through the login room as themselves, in the hub's session.
        for (const nlohmann::json* f : {&before, &after}) {
            EXPECT_EQ((*f)["room_name"], "room_intro");
            const nlohmann::json& s = (*f)["service"];
            EXPECT_EQ(s["connection"], "connected");
            EXPECT_EQ(s["logged_in"], true);
            EXPECT_EQ(s["name"], me.name);
            EXPECT_EQ(s["values"]["room"], (*f)["room"]);
        }
        EXPECT_EQ(after["service"]["session"], other.dump["frames"][1]["service"]["session"]);
        EXPECT_GE(after["service"]["session"]["id"].get<double>(), 0);

        // The own avatar moved the way its script walked, and the published values followed.
        auto self = [](const nlohmann::json& f) {
            for (const nlohmann::json& inst : f["instances"])
                if (inst["kind"] == "Player") return inst;
            return nlohmann::json();
        };
        ASSERT_FALSE(self(before).is_null());
        ASSERT_FALSE(self(after).is_null());
        const char* axis = me.walk == "RIGHT" ? "x" : "y";
        EXPECT_GT(self(after)[axis].get<double>(), self(before)[axis].get<double>() + 20);
        EXPECT_EQ(after["service"]["values"][axis], self(after)[axis]);

        // The other player's avatar is here, named, and stands where the other one walked to.
        auto seenBefore = findOther(before, other.name);
        auto seenAfter = findOther(after, other.name);
        ASSERT_NE(seenBefore, before["instances"].end());
        ASSERT_NE(seenAfter, after["instances"].end());
        const char* otherAxis = other.walk == "RIGHT" ? "x" : "y";
        EXPECT_GT((*seenAfter)[otherAxis].get<double>(), (*seenBefore)[otherAxis].get<double>() + 20);
        EXPECT_NEAR((*seenAfter)[otherAxis].get<double>(), self(other.dump["frames"][1])[otherAxis].get<double>(), 1);
    }
    fs::remove_all(dir);
}

// One headless game process against the server; its dump of the chosen frames.
nlohmann::json runGame(const fs::path& dir, const std::string& tag, const std::string& url, const std::string& script,
                       int frames, const std::string& dumpFrames) {
    std::ofstream(dir / (tag + ".txt")) << script;
    const std::string cmd = std::string(GD_GAME_BINARY) + " --headless --server " + url + " --frames " +
                            std::to_string(frames) + " --dump-frames " + dumpFrames + " --config-dir " +
                            (dir / "cfg").string() + " --script " + (dir / (tag + ".txt")).string() + " --dump " +
                            (dir / (tag + ".json")).string();
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream in(dir / (tag + ".json"));
    return nlohmann::json::parse(in, nullptr, false);
}

const nlohmann::json* instance(const nlohmann::json& frame, const std::string& kind) {
    for (const nlohmann::json& inst : frame["instances"])
        if (inst["kind"] == kind) return &inst;
    return nullptr;
}

// A player saves at a save point away from the hub and quits; the next start's Continue
// brings the avatar back to that point.
TEST(twoProcesses, ContinueBringsASavedAccountBackToItsSavePoint) {
    const fs::path dir = gd::test::makeTempDir("gd-continue");
    ServerProcess server(dir);
    ASSERT_TRUE(server.command("init"));
    ASSERT_TRUE(server.command("create-user alice --password walkies1"));
    ASSERT_TRUE(server.start());
    const std::string login =
        "20 press ENTER\n170 type alice\n176 press ENTER\n182 type walkies1\n188 press ENTER\n";

    // New Game, then into the ruins' first save room, up to the save point, and save.
    const nlohmann::json first = runGame(dir, "save", server.url,
                                         login + "340 press ENTER\n620 room 44 160 200\n640 down UP\n642 up UP\n"
                                                 "650 press Z\n670 press Z\n",
                                         720, "330,720");
    ASSERT_TRUE(first.contains("frames"));
    const nlohmann::json* fresh = instance(first["frames"][0], "MenuGame");
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ((*fresh)["fields"]["newGame"], 0);
    EXPECT_EQ(first["frames"][1]["room_name"], "room_ruins_save1");
    EXPECT_EQ(first["frames"][1]["globals"]["saveID"], 1);

    // The next start: the menu offers Continue with the saved place, and Enter goes there.
    const nlohmann::json second = runGame(dir, "continue", server.url, login + "340 press ENTER\n", 520, "330,520");
    server.stop();
    ASSERT_TRUE(second.contains("frames"));
    const nlohmann::json* menu = instance(second["frames"][0], "MenuGame");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ((*menu)["fields"]["newGame"], 1);
    EXPECT_EQ((*menu)["fields"]["place"], "RUINS - Entrance");
    const nlohmann::json& arrived = second["frames"][1];
    EXPECT_EQ(arrived["room_name"], "room_ruins_save1");
    const nlohmann::json* avatar = instance(arrived, "Player");
    ASSERT_NE(avatar, nullptr);
    EXPECT_EQ((*avatar)["x"], 160);  // the save point's arrival place
    EXPECT_EQ((*avatar)["y"], 200);
    EXPECT_EQ(arrived["service"]["name"], "alice");
    EXPECT_EQ(arrived["service"]["values"]["room"], arrived["room"]);
    fs::remove_all(dir);
}

// A server that cannot be reached: "Acceder" leads through the connect step to the
// disconnect screen, which names the address; no demo, no silent hang.
TEST(twoProcesses, UnreachableServerShowsTheDisconnectScreenWithItsAddress) {
    const fs::path dir = gd::test::makeTempDir("gd-unreachable");
    std::string url;
    {
        ServerProcess gone(dir);
        ASSERT_TRUE(gone.command("init"));
        ASSERT_TRUE(gone.start());
        url = gone.url;
    }  // stopped: its port is closed now
    std::ofstream(dir / "s.txt") << "20 press ENTER\n";
    const std::string cmd = std::string(GD_GAME_BINARY) + " --headless --frames 260 --server " + url +
                            " --config-dir " + (dir / "cfg").string() + " --script " + (dir / "s.txt").string() +
                            " --dump " + (dir / "d.json").string() + " 2> " + (dir / "err.txt").string();
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(dir / "d.json");
    const nlohmann::json d = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(d.contains("frames"));
    const nlohmann::json& f = d["frames"][0];
    EXPECT_EQ(f["room_name"], "room_disconnect");
    EXPECT_EQ(f["service"]["connection"], "disconnected");
    bool shown = false, screen = false;
    for (const nlohmann::json& c : f["draw"]) {
        if (c.value("text", "") == url) shown = true;
        if (c.value("asset", "") == "sprDisconnectMenu") screen = true;
    }
    EXPECT_TRUE(shown) << url;
    EXPECT_TRUE(screen);
    std::ifstream err(dir / "err.txt");
    std::stringstream text;
    text << err.rdbuf();
    EXPECT_NE(text.str().find("no connection to the service at " + url), std::string::npos) << text.str();
    fs::remove_all(dir);
}

}  // namespace
}  // namespace online_test
