#pragma once
// Boots the real game headless through room_begin, then moves to a test room.
#include <gtest/gtest.h>

#include <fstream>

#include "core/Event.h"
#include "core/GlobalCont.h"
#include "core/KeyCont.h"
#include "tests/support/harness.h"

using namespace gloam;

inline gd::test::Options core_options(const std::string& configDir = "") {
    gd::test::Options o;
    o.start = false;
    o.configDir = configDir;
    return o;
}

// Starts at room_begin (its set-up runs) and then goes to `room` instead of room_keys.
inline void boot_to(gd::test::TestGame& t, int room) {
    t->start();
    t->gotoRoom(room);
    t.run(1);
}

inline int room_no(gd::test::TestGame& t, const char* name) {
    int n = t->roomNumber(name);
    EXPECT_GE(n, 0) << name;
    return n;
}
