// Rooms as data: data/rooms/*.json read into the room definitions, strictly.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/engine/room_files.h"
#include "tests/core/core_fixture.h"

namespace fs = std::filesystem;

namespace {

// Checks a room that ships with the game, so the numbers here have to change together with that
// room's data.
TEST(coreRoomFiles, TheHubIsAFileWithWallShapes) {
    gd::test::TestGame t(core_options());
    gd::Game& g = t.game();
    const int hub = g.roomNumber("room_intro");
    ASSERT_TRUE(g.roomDefined(hub));
    // defineRoom gives back the existing definition when the room is already defined, so this
    // reads the loaded data and does not start an empty room.
    const gd::RoomDef& r = g.defineRoom(hub);
    EXPECT_EQ(r.width, 800);
    EXPECT_EQ(r.height, 1600);
    EXPECT_TRUE(r.views[0].enabled);
    EXPECT_EQ(r.views[0].w, 320);
    EXPECT_EQ(r.views[0].followKind, "Player");
    EXPECT_GT(r.walls.size(), 4u);  // shapes, not one placed box per wall
    for (const gd::WallShape& w : r.walls) EXPECT_EQ(w.kind, "Solid");
    int doors = 0, talkers = 0;
    for (const gd::PlacedInstance& pi : r.instances) {
        EXPECT_NE(pi.kind, "Solid");
        // Either kind adds one, as the comparison counts as 1 or 0.
        doors += pi.kind == "Pathway" || pi.kind == "Shopway";
        talkers += pi.kind == "NPC";
    }
    EXPECT_EQ(doors, 4);  // three exits and the shop entrance
    EXPECT_GT(talkers, 0);
}

// A temporary directory for one test or one case, removed with the object. The removal takes an
// error_code so that a failure there cannot throw out of the destructor.
struct RoomDir {
    fs::path dir = gd::test::makeTempDir("gloamdeep-rooms");
    ~RoomDir() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string write(const std::string& name, const std::string& text) const {
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before the path is returned and read.
        std::ofstream(dir / name) << text;
        return (dir / name).string();
    }
};

// Turns the outcome into text that can be compared: the exception's message, or an empty string
// when the file was accepted.
std::string readError(gd::Game& g, const std::string& path) {
    try {
        gd::readRoomFile(g, path);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

TEST(coreRoomFiles, AFileWithEveryPartAndTheRoomsOwnCodeKept) {
    gd::test::TestGame t(core_options());
    gd::Game& g = t.game();
    RoomDir d;
    bool ran = false;
    // Set before the file is read. Reading has to fill in this definition without dropping the
    // function, which the end of the test proves by calling it.
    g.defineRoom("room_ruins_puzzle1").setup = [&](gd::Game&) { ran = true; };
    std::string err = readError(g, d.write("room_ruins_puzzle1.json", R"({
      "name": "room_ruins_puzzle1", "size": [800, 600], "back_colour": 255,
      "views": [{"view": [0, 0, 320, 240], "port": [0, 0, 640, 480], "follow": "Player", "border": [160, 120]}],
      "backgrounds": [{"sprite": "sprSolid", "hspeed": 1, "alpha": 0.5, "tiled": false}],
      "tiles": [{"sprite": "sprSolid", "frame": 0, "rect": [0, 0, 800, 40], "depth": 500},
                {"sprite": "sprSolid", "at": [10, 10]}],
      "walls": [{"rect": [0, 560, 800, 40]}, {"poly": [[0, 0], [80, 0], [0, 80]], "kind": "Solid", "sprite": "sprMaskRuinsPuzzle1"}],
      "instances": [{"kind": "NPC", "at": [100, 200], "settings": {"sound": 54, "text[0]": "Hola", "visible": false}}]
    })"));
    ASSERT_EQ(err, "");
    const gd::RoomDef& r = g.defineRoom("room_ruins_puzzle1");
    EXPECT_EQ(r.backColour, 255u);
    EXPECT_EQ(r.views[0].followKind, "Player");
    EXPECT_EQ(r.views[0].portW, 640);
    EXPECT_EQ(r.views[0].hborder, 160);
    ASSERT_EQ(r.backgrounds.size(), 1u);
    EXPECT_FALSE(r.backgrounds[0].tiled);
    ASSERT_EQ(r.tiles.size(), 2u);
    EXPECT_EQ(r.tiles[1].w, 0);  // drawn once
    ASSERT_EQ(r.walls.size(), 2u);
    EXPECT_TRUE(r.walls[1].isPoly());
    // The corners run from x 0 to x 80, which makes the width 80.
    EXPECT_EQ(r.walls[1].w, 80);  // its bounding box
    EXPECT_EQ(r.walls[1].sprite, g.spriteNumber("sprMaskRuinsPuzzle1")) << "the room mask the shape stands for";
    // This wall names no sprite, and -1 stands for none.
    EXPECT_EQ(r.walls[0].sprite, -1);
    ASSERT_EQ(r.instances.size(), 1u);
    EXPECT_EQ(r.instances[0].settings[0].second.num(), 54);
    // Calling an empty std::function would throw, so the test stops here if the setup was lost.
    ASSERT_TRUE(r.setup);
    r.setup(g);
    EXPECT_TRUE(ran);
}

// Each case spoils one thing, and the message has to say where. Entries count from 0, so a bad
// second instance is reported as instances[1].
TEST(coreRoomFiles, ABadRoomFileNamesTheFileAndTheEntry) {
    gd::test::TestGame t(core_options());
    gd::Game& g = t.game();
    struct Case {
        // The name the text is saved under. It matters in itself: room_keys.json holds a room
        // named room_intro and is refused for that mismatch, while room_nowhere.json matches its
        // own text and fails because the game has no such room.
        const char* file;
        const char* text;
        // Pieces that must all appear in the message, in any order.
        std::vector<std::string> message;
    } cases[] = {
        {"room_intro.json", R"({"name": "room_intro", "instances": [{"kind": "NPC", "at": [1, 2]}, {"kind": "Nobody", "at": [0, 0]}]})",
         {"room_intro.json", "instances[1]", "no kind named Nobody"}},
        {"room_intro.json", R"({"name": "room_intro", "tiles": [{"sprite": "spr_missing", "at": [0, 0]}]})",
         {"room_intro.json", "tiles[0]", "no sprite named spr_missing"}},
        {"room_intro.json", R"({"name": "room_intro", "walls": [{"rect": [0, 0, 10, 10]}, {"poly": [[0, 0], [1, 1]]}]})",
         {"room_intro.json", "walls[1]", "3 to 1000 points"}},
        {"room_intro.json", R"({"name": "room_intro", "walls": [{"rect": [0, 0, 10]}]})", {"walls[0]", "4 numbers"}},
        {"room_intro.json", R"({"name": "room_intro", "wals": []})", {"room_intro.json", "unknown key \"wals\""}},
        {"room_intro.json", R"({"name": "room_intro", "instances": [{"kind": "NPC", "at": [0, 0], "settings": {"text": [1]}}]})",
         {"instances[0]", "a setting is"}},
        {"room_intro.json", R"({"name": "room_intro", "views": [{}, {}, {}]})", {"views", "at most 2"}},
        {"room_nowhere.json", R"({"name": "room_nowhere"})", {"room_nowhere.json", "no room named room_nowhere"}},
        {"room_keys.json", R"({"name": "room_intro"})", {"room_keys.json", "must be named room_intro.json"}},
        {"room_intro.json", R"({"name": "room_intro", )", {"room_intro.json", "malformed JSON"}},
    };
    for (const Case& c : cases) {
        // A new directory for each case, because most of them write the same file name.
        RoomDir d;
        std::string e = readError(g, d.write(c.file, c.text));
        // An empty text means the file was accepted, and then there is no message to search.
        ASSERT_FALSE(e.empty()) << c.text;
        for (const std::string& piece : c.message) EXPECT_NE(e.find(piece), std::string::npos) << e;
    }
}

}  // namespace
