/*
 * Keeps each connection's latest values and fans records out to a room's members. Records from
 * publish and from newcomers gather in pending_, schedule arranges one flush for them, and flush
 * shares a single frame among the groups of links. Room state is touched only in handlers on
 * strand_, so it needs no lock, while FrameState has a mutex because several threads reach it.
 */
#include "room_cast.h"

#include <algorithm>

namespace gd::server {

using service::FrameVal;
using service::kFrameKeyCount;

// Each key must be below kFrameKeyCount, as it indexes values_ and picks a bit of the mask. Keys
// not in vals keep their earlier value.
void FrameState::set(const FrameVal* vals, std::size_t n) {
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < n; ++i) {
        values_[vals[i].key] = vals[i].value;
        mask_ |= std::uint64_t{1} << vals[i].key;
    }
}

// With mask bits 0 and 3 set, out starts with keys 0 and 3 and the result is 2; entries past the
// count are left untouched.
std::size_t FrameState::get(std::array<FrameVal, kFrameKeyCount>& out) const {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (std::size_t k = 0; k < kFrameKeyCount; ++k)
        if (mask_ >> k & 1u) out[n++] = {static_cast<std::uint8_t>(k), values_[k]};
    return n;
}

// Dropping the mask is enough, since get skips values whose bit is unset.
void FrameState::clear() {
    std::lock_guard lock(mutex_);
    mask_ = 0;
}

// The timer is built on the strand, so its handler runs there too and may call flush directly.
RoomCast::RoomCast(net::io_context& context, const FlushPace& pace, Counters counters)
    : strand_(net::make_strand(context)), timer_(strand_), pace_(pace), counters_(counters) {}

// The posted handler holds the link weakly, so a queued add does not keep a closed connection
// alive.
void RoomCast::add(std::uint64_t conn, std::int64_t account, const std::shared_ptr<Link>& link) {
    net::post(strand_, [self = shared_from_this(), conn, account, weak = std::weak_ptr<Link>(link), frames = link->frames,
                        home = link->home()] {
        auto l = weak.lock();
        if (!l) return;   // gone before it came in
        // The newcomer gets where everyone stands; the room gets where the newcomer stands.
        std::array<FrameVal, kFrameKeyCount> vals;
        std::string snapshot(1, static_cast<char>(service::kBinaryVals));
        std::size_t records = 0;
        for (const auto& [c, m] : self->members_) {
            if (std::size_t n = m.frames->get(vals)) {
                service::appendBinaryRecord(snapshot, m.account, vals.data(), n);
                ++records;
            }
        }
        // Without records the snapshot is only the tag byte, which is not worth a frame.
        if (records) {
            l->send(std::make_shared<const std::string>(std::move(snapshot)));
            ++self->counters_.frames;
            self->counters_.events += records;
        }
        // Inserted after the snapshot loop, so a newcomer's own values are not in its snapshot;
        // the room gets them through pending_ below.
        self->members_[conn] = Member{account, weak, frames, home};
        self->regroup(home);
        if (std::size_t n = frames->get(vals)) {
            service::appendBinaryRecord(self->pending_, account, vals.data(), n);
            ++self->pendingRecords_;
            self->schedule();
        }
    });
}

void RoomCast::remove(std::uint64_t conn) {
    net::post(strand_, [self = shared_from_this(), conn] {
        auto it = self->members_.find(conn);
        if (it == self->members_.end()) return;
        // Copied before the erase, which destroys the member that holds it.
        auto* home = it->second.home;
        self->members_.erase(it);
        self->regroup(home);
    });
}

// Call after each change to members_, with the context of the member that changed. It builds a new
// list and swaps the pointer, so a flush already posted goes on reading its old one; a context
// left without members loses its entry.
void RoomCast::regroup(net::io_context* home) {
    auto group = std::make_shared<Group>();
    for (const auto& [c, m] : members_)
        if (m.home == home) group->push_back(m.link);
    auto it = std::find_if(groups_.begin(), groups_.end(), [home](const auto& g) { return g.first == home; });
    if (group->empty()) {
        if (it != groups_.end()) groups_.erase(it);
    } else if (it != groups_.end()) {
        it->second = std::move(group);
    } else {
        groups_.emplace_back(home, std::move(group));
    }
}

void RoomCast::publish(std::string record) {
    net::post(strand_, [self = shared_from_this(), record = std::move(record)] {
        self->pending_ += record;
        ++self->pendingRecords_;
        self->schedule();
    });
}

// At most one flush is outstanding: three records arriving before it runs leave in one frame.
void RoomCast::schedule() {
    if (scheduled_) return;
    scheduled_ = true;
    auto delay = pace_.delay();
    // Even without a delay the flush is posted, so handlers already queued on the strand can add
    // their records first.
    if (delay.count() == 0) return net::post(strand_, [self = shared_from_this()] { self->flush(); });
    timer_.expires_after(delay);
    timer_.async_wait([self = shared_from_this()](boost::system::error_code ec) {
        if (!ec) self->flush();
    });
}

void RoomCast::flush() {
    // Reset before the early return, or no later record could schedule a flush again.
    scheduled_ = false;
    if (pending_.empty()) return;
    auto out = std::make_shared<std::string>();
    out->reserve(1 + pending_.size());
    *out += static_cast<char>(service::kBinaryVals);
    *out += pending_;
    pending_.clear();
    Frame f = std::move(out);
    std::uint64_t records = pendingRecords_;
    pendingRecords_ = 0;
    // Counted here, once a flush: the I/O threads would fight over the counters' line.
    counters_.frames += members_.size();
    // With 5 members and 3 records, frames grows by 5 and events by 15.
    counters_.events += members_.size() * records;
    // One post per context rather than one per member: the members' sockets take the
    // frame on their own thread, one after another.
    auto deliver = [f](const Group& group, bool here) {
        for (const auto& weak : group)
            if (auto l = weak.lock()) {
                if (here) l->sendHere(f);
                else l->send(f);
            }
    };
    // Links without a context go through send, which works from any thread; for the others the
    // posted handler holds the frame and the group until it has run.
    for (const auto& [home, group] : groups_) {
        if (!home) deliver(*group, false);
        else net::post(*home, [deliver, group = group] { deliver(*group, true); });
    }
}

}  // namespace gd::server
