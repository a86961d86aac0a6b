// The whole route after the login: two players load into the hub and see each
// other walk; and the game program run headless against a server.
#include <cstdlib>
#include <fstream>

#include <nlohmann/json.hpp>

#include "player/PlayerOther.h"
#include "tests/online/online_fixture.h"

using namespace gloam;

namespace online_test {
namespace {

class onlineRoute : public OnlineTest {};

// The login is driven with svc_login here; the login screens are another part of the game.
TEST_F(onlineRoute, TwoPlayersLoadIntoTheHubAndSeeEachOtherMove) {
    Peer& a = open("alice");
    Peer& b = open("bobby");
    const int init = a.g().roomNumber("room_init"), hub = a.g().roomNumber("room_intro");
    a.g().gotoRoom(init);
    b.g().gotoRoom(init);
    ASSERT_TRUE(until([&] { return a.g().roomIndex() == hub && b.g().roomIndex() == hub; }));
    auto other = [](Peer& p) -> PlayerOther* {
        for (PlayerOther* o : p.g().all<PlayerOther>())
            if (o->visible) return o;
        return nullptr;
    };
    ASSERT_TRUE(until([&] { return other(a) && other(b) && svc_session_current(a.g()) == svc_session_current(b.g()); }));
    EXPECT_EQ(other(a)->name, "bobby");
    EXPECT_EQ(other(b)->name, "alice");

    // Once the fade-in freed them, each walks and the other sees it.
    ASSERT_TRUE(until([&] { return a.g().global("playable").num() == 1 && b.g().global("playable").num() == 1; }));
    const double ax = other(b)->x, by = other(a)->y;
    a.t->down("RIGHT");
    b.t->down("DOWN");
    ASSERT_TRUE(until([&] { return other(b)->x > ax + 20 && other(a)->y > by + 20; }));
    a.t->up("RIGHT");
    b.t->up("DOWN");
}

nlohmann::json runProgram(const std::filesystem::path& dir, const std::string& tag, const std::string& extra) {
    const auto dump = dir / (tag + ".json");
    std::string cmd = std::string(GD_GAME_BINARY) + " --headless --frames 80 --dump-frames 1,80 --config-dir " +
                      (dir / tag).string() + " --dump " + dump.string() + " " + extra;
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream in(dump);
    return nlohmann::json::parse(in, nullptr, false);
}

TEST_F(onlineRoute, HeadlessProgramWaitsForTheServiceAndDumpsIt) {
    const auto dir = server.dir / "runs";
    std::filesystem::create_directories(dir);
    // The connect step's room connects without pumping; the player load's avatar brings a host that does.
    std::ofstream(dir / "connect.txt") << "1 room 7\n70 room 15\n";
    const std::string args = "--server " + server.url + " --script " + (dir / "connect.txt").string();
    nlohmann::json first = runProgram(dir, "a", args);
    nlohmann::json second = runProgram(dir, "b", args + " --realtime");
    for (const nlohmann::json* d : {&first, &second}) {
        ASSERT_TRUE(d->contains("frames"));
        ASSERT_EQ((*d)["frames"].size(), 2u);
        const nlohmann::json& s = (*d)["frames"][1]["service"];
        for (const char* key : {"connection", "logged_in", "name", "id", "values", "session", "peer_sent",
                                "peer_received"})
            EXPECT_TRUE(s.contains(key)) << key;
        // The hello is answered before the next frame begins, in every run.
        EXPECT_EQ(s["connection"], "connected");
        EXPECT_EQ(s["logged_in"], false);
    }
    EXPECT_EQ(first["frames"][1]["service"], second["frames"][1]["service"]);
}

}  // namespace
}  // namespace online_test
