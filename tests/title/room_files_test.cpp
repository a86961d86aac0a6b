// Until the room reader lands, the way-in rooms are also defined in code: both
// must say the same, or the merge would change the screens.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

#include "tests/support/harness.h"

namespace title_test {
namespace {

// Loads each listed room's JSON from the data folder and compares it with the definition the game
// holds under the same name, in a game that is never started. Instances and backgrounds are
// matched by index, so their order counts too. Only the first view is compared, and only its two
// widths. Instance settings and walls are compared by number alone, so a changed value inside them
// does not fail here.
TEST(TitleRoomFiles, CodeDefinitionsMatchTheRoomFiles) {
    gd::test::Options o;
    o.start = false;
    gd::test::TestGame t(o);
    gd::Game& g = t.game();
    for (const char* name : {"room_mainmenu", "room_android_menu", "room_zov", "room_register", "room_banned",
                             "room_menu", "room_reset"}) {
        std::ifstream in(g.assets().dataDir() + "/rooms/" + name + ".json");
        ASSERT_TRUE(in) << name;
        const nlohmann::json j = nlohmann::json::parse(in);
        EXPECT_EQ(j.at("name"), name);
        // Checked before the reference is taken, so that the comparison runs against a definition
        // that already exists.
        ASSERT_TRUE(g.roomDefined(g.roomNumber(name))) << name;
        const gd::RoomDef& r = g.defineRoom(name);
        EXPECT_EQ(r.width, j.at("size")[0].get<int>()) << name;
        EXPECT_EQ(r.height, j.at("size")[1].get<int>()) << name;
        const auto& view = j.at("views")[0];
        // Element 2 of both the view and the port array is the width.
        EXPECT_EQ(r.views[0].w, view.at("view")[2].get<double>()) << name;
        EXPECT_EQ(r.views[0].portW, view.at("port")[2].get<int>()) << name;
        // A file may leave this array out. It then counts as empty, and the code must define no
        // instances either.
        const auto instances = j.value("instances", nlohmann::json::array());
        // Fatal, because the loop indexes both lists with the same i.
        ASSERT_EQ(r.instances.size(), instances.size()) << name;
        for (size_t i = 0; i < instances.size(); ++i) {
            EXPECT_EQ(r.instances[i].kind, instances[i].at("kind").get<std::string>()) << name << " " << i;
            EXPECT_EQ(r.instances[i].x, instances[i].at("at")[0].get<double>()) << name << " " << i;
            EXPECT_EQ(r.instances[i].y, instances[i].at("at")[1].get<double>()) << name << " " << i;
            EXPECT_EQ(r.instances[i].settings.size(), instances[i].value("settings", nlohmann::json::object()).size());
        }
        const auto backgrounds = j.value("backgrounds", nlohmann::json::array());
        ASSERT_EQ(r.backgrounds.size(), backgrounds.size()) << name;
        for (size_t i = 0; i < backgrounds.size(); ++i) {
            const std::string sprite = backgrounds[i].at("sprite");
            // An empty sprite name in the file means no sprite, which the code's definition holds
            // as -1.
            EXPECT_EQ(r.backgrounds[i].sprite, sprite.empty() ? -1 : g.spriteNumber(sprite)) << name << " " << i;
            EXPECT_EQ(r.backgrounds[i].alpha, backgrounds[i].at("alpha").get<double>()) << name << " " << i;
        }
        EXPECT_EQ(r.walls.size(), j.value("walls", nlohmann::json::array()).size()) << name;
    }
}

}  // namespace
}  // namespace title_test
