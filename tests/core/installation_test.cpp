/*
 * Hands ini text straight to parse_installation and checks the Installation it fills, or the error
 * it throws. Role lookups go through roleOf, which gives a pointer that is null for a name without
 * an entry.
 */
#include "core/installation.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace gloam;

TEST(Installation, ParsesSettingsAndRoles) {
    Installation in;
    parse_installation("; comment\n[service]\ngame_secret = abcdef\ndownload_page = https://x.example/dl\n"
                       "[roles]\nSomeOne = Owner, skinCommand\nguest = none, noTeleport\n",
                       "installation.ini", in);
    EXPECT_EQ(in.gameSecret, "abcdef");
    EXPECT_EQ(in.downloadPage, "https://x.example/dl");
    // The text spells the name SomeOne, so these lookups pass only when letter case is ignored.
    ASSERT_NE(in.roleOf("SOMEONE"), nullptr);
    EXPECT_EQ(in.roleOf("someone")->role, "Owner");
    EXPECT_TRUE(in.roleOf("someone")->skinCommand);
    // A role of none reads back as an empty string, but the entry exists and its noTeleport flag
    // still counts.
    EXPECT_EQ(in.roleOf("Guest")->role, "");
    EXPECT_TRUE(in.roleOf("guest")->noTeleport);
    EXPECT_EQ(in.roleOf("nobody"), nullptr);
}

TEST(Installation, ErrorsNameFileAndLine) {
    const char* bad[] = {"[service]\ngame_secret\n", "[nowhere]\n", "[service]\ncolour = 1\n",
                         "[roles]\nx = King\n", "[roles]\nx = VIP, flying\n"};
    for (const char* text : bad) {
        Installation in;
        try {
            parse_installation(text, "inst.ini", in);
            ADD_FAILURE() << "accepted: " << text;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("inst.ini:"), std::string::npos) << e.what();
        }
    }
}
