// The input script format: what the recorder writes the runner reads back, malformed lines
// are refused at load with their number, and create/call reach kinds and scripts by name.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/engine/game.h"
#include "platform/engine/script.h"
#include "platform/headless/headless.h"

namespace gd {
namespace {

// The comparison is exact, so each line here has to be written just as the encoder writes it: the
// axis value with four decimals, quotes around texts with spaces, none around x2, and the trailing
// blanks after type kept. A new command belongs in this table in that form.
TEST(ScriptFormat, EveryCommandSurvivesEncodingAndParsing) {
    const char* lines[] = {
        "down LEFT", "up Z", "press ENTER", "type hola # and more  ", "mouse 10 20", "mouse 10.5 20 right up",
        "touch 3 1 2", "untouch 0", "pad 7 connect", "pad 2 disconnect", "pad 1 button A down",
        "pad 0 axis 2 -0.5000", "set Level 4", "set Name \"a b\"", "room 24 100 200", "room 3",
        "create Door 10 20 target=24 text[0]=\"two words\" tag=x2", "call scrHeal @Player 5 \"a b\" word",
    };
    for (const char* l : lines) {
        ScriptCommand c = parseCommand(l, 1);
        EXPECT_EQ(encodeCommand(c), l) << l;
        ScriptCommand again = parseCommand(encodeCommand(c), 1);
        EXPECT_EQ(encodeCommand(again), l);
    }
    // Fields keep the order of the line. A bare 24 becomes a number and a quoted 5 stays a text,
    // so quoting decides the type.
    ScriptCommand cr = parseCommand("create Door 10 20 target=24 text[0]=\"two words\" n=\"5\"");
    ASSERT_EQ(cr.fields.size(), 3u);
    EXPECT_TRUE(cr.fields[0].second.isNumber());
    EXPECT_EQ(cr.fields[1].second.str(), "two words");
    EXPECT_FALSE(cr.fields[2].second.isNumber());  // quotes keep a text a text
    // The @ marks the caller and is not stored with the name. The caller is not counted as an
    // argument either, which leaves two: the number 5 and the text word.
    ScriptCommand call = parseCommand("call scrHeal @Player 5 word");
    EXPECT_EQ(call.caller, "Player");
    ASSERT_EQ(call.args.size(), 2u);
    EXPECT_EQ(call.args[0].num(), 5);
    EXPECT_EQ(call.args[1].str(), "word");
}

TEST(ScriptFormat, MalformedLinesAreRefusedAtLoadWithTheirNumber) {
    struct Case {
        const char* line;
        const char* says;
    };
    for (const Case& c : {Case{"5 down NOKEY", "unknown key NOKEY"}, Case{"5 jump", "unknown command jump"},
                          Case{"5 touch 4 1 1", "touch point must be 0..3"}, Case{"5 untouch -1", "touch point"},
                          Case{"5 pad 8 connect", "pad slot must be 0..7"}, Case{"5 mouse 1 1 thumb down", "unknown mouse button thumb"},
                          Case{"5 pad 0 button Q down", "unknown pad button Q"}, Case{"x down A", "expected FRAME COMMAND"},
                          Case{"5 create Door 1", "create wants"}, Case{"5 create Door 1 2 nofield", "expected FIELD=VALUE"},
                          Case{"5 call", "call wants"}, Case{"5 mouse 1 1 left sideways", "expected down or up"}}) {
        // The bad line always comes third, after a comment and a good command. The expected number
        // 3 therefore also proves that comment lines are counted.
        std::string script = "# a comment\n1 down A\n" + std::string(c.line) + "\n";
        try {
            parseScript(script);
            // Reached only if parseScript did not throw. ADD_FAILURE does not leave the function,
            // so the remaining rows are still tried.
            ADD_FAILURE() << c.line << " was accepted";
        } catch (const std::runtime_error& e) {
            std::string what = e.what();
            EXPECT_NE(what.find("script line 3: "), std::string::npos) << what;
            EXPECT_NE(what.find(c.says), std::string::npos) << what;
        }
    }
}

class Door : public Instance {
public:
    double target = 0;
    std::string label;
    // Holds what target was while onCreate ran. It starts at -1, so a 0 afterwards proves that
    // onCreate ran and saw the default, not the 24 from the script.
    int createdTarget = -1;
    void onCreate() override { createdTarget = static_cast<int>(target); }
};

TEST(ScriptRunner, CreateAndCallReachKindsAndScriptsByName) {
    auto dir = std::filesystem::temp_directory_path() / ("gd-script-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        // The backend is declared before the game that holds a pointer to it, so it is destroyed
        // after it. The enclosing block ends both before the directory is removed.
        HeadlessBackend backend;
        GameConfig cfg;
        cfg.dataDir = GD_TEST_DATA;
        cfg.configDir = dir.string();
        cfg.fixedSeed = true;
        Game game(cfg, &backend);
        game.addKind<Door>("Door").field("target", &Door::target).field("label", &Door::label);
        std::vector<std::pair<int, std::vector<Value>>> calls;
        // Records the caller's id instead of its pointer, with -1 for a call that names no caller,
        // so the checks below can tell the two calls apart.
        game.addScript("scrKnock", [&](Game&, Instance* self, const std::vector<Value>& args) {
            calls.push_back({self ? self->id() : -1, args});
            return Value(0);
        });
        // The last line is well formed, so it loads; only running it at frame 6 shows that no kind
        // is called Nobody.
        backend.addScript("2 create Door 10 20 target=24 label=\"front door\"\n"
                          "3 call scrKnock @Door 5 \"a b\"\n4 call scrKnock\n6 create Nobody 0 0\n");
        game.start();
        // Four frames cover the commands at 2, 3 and 4 and stop short of the one at 6.
        for (int f = 0; f < 4; ++f) game.runFrame();
        auto* d = game.first<Door>();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->x, 10);
        EXPECT_EQ(d->target, 24);
        EXPECT_EQ(d->label, "front door");
        EXPECT_EQ(d->createdTarget, 0);  // fields are set after the create, as placed settings are
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0].first, d->id());
        EXPECT_EQ(calls[0].second[0].num(), 5);
        EXPECT_EQ(calls[0].second[1].str(), "a b");
        EXPECT_EQ(calls[1].first, -1);
        // Frame 5 has no command and must pass quietly; the next call runs frame 6 and throws.
        game.runFrame();
        try {
            game.runFrame();
            ADD_FAILURE() << "an unknown kind ran";
        } catch (const std::runtime_error& e) {
            // The number is the line in the script, 4, not the frame, 6.
            EXPECT_NE(std::string(e.what()).find("script line 4: unknown object kind Nobody"), std::string::npos) << e.what();
        }
        // the dump shows where each instance's box lies
        backend.dumpEveryFrame(true);
        // A sprite and a doubled width make the box depend on the scale. The expected edges come
        // from bbox() itself, so the check does not rely on the size of the test sprite.
        d->sprite_index = 0;
        d->image_xscale = 2;
        game.runFrame();
        const nlohmann::json* f = backend.lastFrame();
        ASSERT_NE(f, nullptr);
        for (const auto& i : (*f)["instances"])
            if (i["kind"] == "Door") {
                EXPECT_EQ(i["xscale"], 2);
                EXPECT_EQ(i["angle"], 0);
                EXPECT_EQ(i["bbox"][0], d->bbox().left);
                EXPECT_EQ(i["bbox"][2], d->bbox().right);
            }
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace gd
