// The scenario runner as a program: the same script and seed give the same dump.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

namespace {

namespace fs = std::filesystem;

// Runs the game binary once and returns its parsed dump. The tag names both the config directory
// and the dump file, so runs with different tags share no settings. A non-zero exit is only
// recorded; if that run also left no dump, the parse throws and ends the calling test.
nlohmann::json runGame(const fs::path& dir, const std::string& tag, const std::string& extra) {
    fs::path dump = dir / (tag + ".json");
    std::string cmd = std::string(GD_GAME_BINARY) + " --headless --frames 40 --dump-frames 5,20,40 --seed 3" +
                      " --config-dir " + (dir / tag).string() + " --dump " + dump.string() + " " + extra;
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream in(dump);
    return nlohmann::json::parse(in);
}

TEST(ScenarioRunner, SameScriptAndSeedGiveTheSameDump) {
    fs::path dir = fs::temp_directory_path() / ("gd-scenario-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the game opens it. The # after hola belongs to the typed text, while the one
    // opening the first line starts a comment.
    std::ofstream(dir / "input.txt") << "# walk and talk\n3 down RIGHT\n9 up RIGHT\n10 press Z\n12 type hola # not a comment\n"
                                        "14 mouse 100 100 left down\n15 mouse 100 100 left up\n16 pad 0 connect\n"
                                        "17 pad 0 button A down\n18 set Level 4\n";
    std::string args = "--script " + (dir / "input.txt").string();
    nlohmann::json a = runGame(dir, "a", args);
    nlohmann::json b = runGame(dir, "b", args);
    // One entry is expected for each of the frames 5, 20 and 40. This has to be an ASSERT because
    // the lines below index up to entry 2.
    ASSERT_EQ(a["frames"].size(), 3u);
    EXPECT_EQ(a["frames"][0]["frame"], 5);
    // Entry 2 is frame 40. The script sets Level at frame 18, so this shows both that the command
    // ran and that its value lasted.
    EXPECT_EQ(a["frames"][2]["globals"]["Level"], 4);
    for (const char* key : {"room", "room_name", "globals", "instances", "draw", "sounds"})
        EXPECT_TRUE(a["frames"][1].contains(key)) << key;
    // Compares the whole documents, so a clock reading or a path in the dump would fail here too:
    // the two runs use different directories.
    EXPECT_EQ(a, b);
    fs::remove_all(dir);
}

// The bad command stands alone in the script, and the message has to name the offending word. The
// exit status is only required to be non-zero; its exact value is not pinned.
TEST(ScenarioRunner, MalformedScriptIsAClearError) {
    fs::path dir = fs::temp_directory_path() / ("gd-scenario-bad-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "bad.txt") << "3 jump HIGH\n";
    std::string cmd = std::string(GD_GAME_BINARY) + " --headless --frames 5 --config-dir " + dir.string() +
                      " --script " + (dir / "bad.txt").string() + " 2>" + (dir / "err.txt").string();
    EXPECT_NE(std::system(cmd.c_str()), 0);
    std::ifstream err(dir / "err.txt");
    std::string text((std::istreambuf_iterator<char>(err)), {});
    EXPECT_NE(text.find("unknown command jump"), std::string::npos) << text;
    fs::remove_all(dir);
}

}  // namespace

namespace {

TEST(ScenarioRunner, UsageErrorsExitTwoWithOneLineNamingTheFlag) {
    fs::path dir = fs::temp_directory_path() / ("gd-scenario-opts-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    struct Case {
        std::string args, says;
    };
    // No --headless in the shared prefix: the --script and --dump rows and the display check at
    // the end depend on its absence.
    std::string base = std::string(GD_GAME_BINARY) + " --config-dir " + dir.string() + " ";
    // The dump frame rows sit just outside the range: with --frames 10, both 0 and 11 are refused.
    // In the bare --frames row the shell removes the redirection, so the flag really is the last
    // argument and has no value.
    for (const Case& c : {Case{"--headless --frames 10 --dump-frames 3,x", "\"x\" is not a frame"},
                          Case{"--headless --frames 10 --dump-frames 11", "\"11\" is not a frame between 1 and 10"},
                          Case{"--headless --frames 10 --dump-frames 0", "\"0\" is not a frame"},
                          Case{"--script " + (dir / "none.txt").string(), "run only with --headless"},
                          Case{"--dump " + (dir / "d.json").string(), "run only with --headless"},
                          Case{"--headless --record " + (dir / "r.txt").string(), "--record records a windowed"},
                          Case{"--headless --nope", "--nope"},
                          Case{"--headless --frames abc", "--frames: wants a whole number, 0 or more, not \"abc\""},
                          Case{"--headless --frames -3", "--frames: wants a whole number"},
                          Case{"--headless --frames", "--frames"},
                          Case{"--headless --seed x", "--seed"},
                          Case{"--headless --screen 640", "--screen wants WxH"},
                          Case{"--headless --server 127.0.0.1:27111", "--server: \"127.0.0.1:27111\" is not ws://HOST:PORT"},
                          Case{"--headless --server http://127.0.0.1:27111", "--server"},
                          Case{"--headless --server ws://127.0.0.1", "--server"},
                          Case{"--headless --server ws://127.0.0.1:99999", "--server"}}) {
        std::string cmd = base + c.args + " 2>" + (dir / "err.txt").string();
        int rc = std::system(cmd.c_str());
        // std::system returns a wait status, not the exit code, so it has to be unpacked.
        // WIFEXITED also keeps a death by signal from passing as a usage error.
        EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 2) << cmd;
        std::ifstream err(dir / "err.txt");
        std::string text((std::istreambuf_iterator<char>(err)), {});
        EXPECT_NE(text.find(c.says), std::string::npos) << c.args << ": " << text;
        // Counts line ends, so extra lines of help fail, and so does a message without its final
        // newline.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << c.args << ": " << text;
    }
    // no display: the windowed program says so instead of running unseen
    std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy " + base + " 2>" +
                      (dir / "err.txt").string();
    // env removes the variables for the child alone, so the outcome does not depend on whether the
    // tests run from a desktop session.
    int rc = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 2) << cmd;
    std::ifstream err(dir / "err.txt");
    std::string text((std::istreambuf_iterator<char>(err)), {});
    EXPECT_NE(text.find("no display"), std::string::npos) << text;
    fs::remove_all(dir);
}

}  // namespace
