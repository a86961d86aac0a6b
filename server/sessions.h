#pragma once
// The sessions this node holds, on the logic strand: their members and rooms.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "room_cast.h"

namespace gd::server {

struct Room {
    std::unordered_set<std::uint64_t> members;   // connection ids
    std::shared_ptr<RoomCast> cast;   // its frame-rate fan-out, on a strand of its own
};

struct Sess {
    int type = 0;
    std::set<std::uint64_t> members;   // connection ids
    std::unordered_map<std::string, Room> rooms;
    // The members of one of its rooms, if it has any.
    const std::unordered_set<std::uint64_t>* roomMembers(const std::string& key) const {
        auto r = rooms.find(key);
        return r == rooms.end() ? nullptr : &r->second.members;
    }
};

struct SessionBook {
    std::map<std::int64_t, Sess> sessions;
    std::int64_t nextSession = 1;
    std::int64_t overworld = 0;   // the one every player shares
    bool changed = false;         // the list goes out on the next tick
};

}  // namespace gd::server
