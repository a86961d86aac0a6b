#include "room_cast.h"

namespace gd::server {

using service::FrameVal;
using service::kFrameKeyCount;

void FrameState::set(const FrameVal* vals, std::size_t n) {
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < n; ++i) {
        values_[vals[i].key] = vals[i].value;
        mask_ |= std::uint64_t{1} << vals[i].key;
    }
}

std::size_t FrameState::get(std::array<FrameVal, kFrameKeyCount>& out) const {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (std::size_t k = 0; k < kFrameKeyCount; ++k)
        if (mask_ >> k & 1u) out[n++] = {static_cast<std::uint8_t>(k), values_[k]};
    return n;
}

void FrameState::clear() {
    std::lock_guard lock(mutex_);
    mask_ = 0;
}

RoomCast::RoomCast(net::io_context& context, int coalesceMicroseconds, Counters counters)
    : strand_(net::make_strand(context)), timer_(strand_), coalesce_(std::max(0, coalesceMicroseconds)),
      counters_(counters) {}

void RoomCast::add(std::uint64_t conn, std::int64_t account, const std::shared_ptr<Link>& link) {
    net::post(strand_, [self = shared_from_this(), conn, account, weak = std::weak_ptr<Link>(link), frames = link->frames] {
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
        if (records)
            if (auto l = weak.lock()) {
                l->send(std::make_shared<const std::string>(std::move(snapshot)));
                ++self->counters_.frames;
                self->counters_.events += records;
            }
        self->members_[conn] = Member{account, weak, frames};
        if (std::size_t n = frames->get(vals)) {
            service::appendBinaryRecord(self->pending_, account, vals.data(), n);
            ++self->pendingRecords_;
            self->schedule();
        }
    });
}

void RoomCast::remove(std::uint64_t conn) {
    net::post(strand_, [self = shared_from_this(), conn] { self->members_.erase(conn); });
}

void RoomCast::publish(std::string record) {
    net::post(strand_, [self = shared_from_this(), record = std::move(record)] {
        self->pending_ += record;
        ++self->pendingRecords_;
        self->schedule();
    });
}

void RoomCast::schedule() {
    if (scheduled_) return;
    scheduled_ = true;
    if (coalesce_.count() == 0) return net::post(strand_, [self = shared_from_this()] { self->flush(); });
    timer_.expires_after(coalesce_);
    timer_.async_wait([self = shared_from_this()](boost::system::error_code ec) {
        if (!ec) self->flush();
    });
}

void RoomCast::flush() {
    scheduled_ = false;
    if (pending_.empty()) return;
    auto out = std::make_shared<std::string>();
    out->reserve(1 + pending_.size());
    *out += static_cast<char>(service::kBinaryVals);
    *out += pending_;
    pending_.clear();
    Frame f = std::move(out);
    std::size_t sent = 0;
    for (auto it = members_.begin(); it != members_.end();) {
        if (auto l = it->second.link.lock()) {
            l->send(f);
            ++sent;
            ++it;
        } else {
            it = members_.erase(it);
        }
    }
    counters_.frames += sent;
    counters_.events += sent * pendingRecords_;
    pendingRecords_ = 0;
}

}  // namespace gd::server
