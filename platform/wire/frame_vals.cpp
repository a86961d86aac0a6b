/*
 * Packs frame values into binary frames and unpacks them; the unit in both directions is a
 * nine-byte pair, a key byte and then the double's 64 bits. put64 and get64 fix the byte order,
 * and both decoders hand their pairs to readPairs, which checks keys and values but not lengths. A
 * decoder must therefore compare the bytes left with the pair count before calling it. One bad
 * pair refuses the whole frame.
 */
#include "frame_vals.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace gd::service {

namespace {

static_assert(kFrameKeyCount < 64, "a record's keys are tracked in one 64-bit mask");

// Shifting the bytes out, rather than copying memory, gives the same order on every host: 0x0102
// becomes 02 01 and six zeros.
void put64(std::string& out, std::uint64_t v) {
    char b[8];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<char>((v >> (8 * i)) & 0xff);
    out.append(b, 8);
}

std::uint64_t get64(const unsigned char* p) {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    return v;
}

// Reads n key/value pairs at p (bounds already checked); false on a bad key, a repeat or a non-finite value.
bool readPairs(const unsigned char* p, std::size_t n, std::vector<FrameVal>& out) {
    std::uint64_t seen = 0;
    for (std::size_t i = 0; i < n; ++i, p += 9) {
        FrameVal v{p[0], std::bit_cast<double>(get64(p + 1))};
        // The range test must come first, as it keeps the shift below 64. If key 3 comes twice,
        // the first sets bit 3 of seen (value 8) and the second finds 8 >> 3 & 1 set.
        if (v.key >= kFrameKeyCount || (seen >> v.key & 1u) || !std::isfinite(v.value)) return false;
        seen |= std::uint64_t{1} << v.key;
        out.push_back(v);
    }
    return true;
}

}  // namespace

// The index is the key byte on the wire, so reordering kFrameKeys changes what a frame means to a
// peer built with the old order.
int frameKeyIndex(std::string_view key) {
    for (std::size_t i = 0; i < kFrameKeyCount; ++i)
        if (kFrameKeys[i] == key) return static_cast<int>(i);
    return -1;
}

std::string encodeBinarySet(const std::vector<FrameVal>& vals) {
    std::string out(1, static_cast<char>(kBinarySet));
    out.reserve(1 + 9 * vals.size());
    for (const auto& v : vals) {
        out += static_cast<char>(v.key);
        put64(out, std::bit_cast<std::uint64_t>(v.value));
    }
    return out;
}

std::optional<std::vector<FrameVal>> decodeBinarySet(std::string_view frame) {
    // The empty test guards both frame[0] and size() - 1, which would wrap. A 19-byte frame is the
    // tag and 18 / 9 = 2 pairs.
    if (frame.empty() || static_cast<std::uint8_t>(frame[0]) != kBinarySet || (frame.size() - 1) % 9 != 0) return std::nullopt;
    std::size_t n = (frame.size() - 1) / 9;
    if (n == 0 || n > kFrameKeyCount) return std::nullopt;
    std::vector<FrameVal> out;
    out.reserve(n);
    if (!readPairs(reinterpret_cast<const unsigned char*>(frame.data()) + 1, n, out)) return std::nullopt;
    return out;
}

void appendBinaryRecord(std::string& out, std::int64_t player, const FrameVal* vals, std::size_t n) {
    put64(out, static_cast<std::uint64_t>(player));
    out += static_cast<char>(n);
    for (std::size_t i = 0; i < n; ++i) {
        out += static_cast<char>(vals[i].key);
        put64(out, std::bit_cast<std::uint64_t>(vals[i].value));
    }
}

std::string encodeBinaryVals(const std::vector<ValsEvent>& events) {
    std::string out(1, static_cast<char>(kBinaryVals));
    std::vector<FrameVal> vals;
    for (const auto& e : events) {
        vals.clear();
        for (const auto& [k, v] : e.vals) {
            int i = frameKeyIndex(k);
            if (i >= 0 && std::holds_alternative<double>(v)) vals.push_back({static_cast<std::uint8_t>(i), std::get<double>(v)});
        }
        // A record with no pairs would make decodeBinaryVals refuse the whole frame, so an event
        // without numeric frame keys is left out.
        if (!vals.empty()) appendBinaryRecord(out, e.player, vals.data(), vals.size());
    }
    return out;
}

std::optional<std::vector<ValsEvent>> decodeBinaryVals(std::string_view frame) {
    if (frame.empty() || static_cast<std::uint8_t>(frame[0]) != kBinaryVals) return std::nullopt;
    const auto* p = reinterpret_cast<const unsigned char*>(frame.data()) + 1;
    const auto* end = reinterpret_cast<const unsigned char*>(frame.data()) + frame.size();
    std::vector<ValsEvent> out;
    std::vector<FrameVal> vals;
    while (p < end) {
        if (end - p < 9) return std::nullopt;
        ValsEvent e;
        e.player = static_cast<std::int64_t>(get64(p));
        std::size_t n = p[8];
        p += 9;
        // The record's nine header bytes are behind p by now; with n = 2, at least 18 more must
        // follow.
        if (n == 0 || n > kFrameKeyCount || static_cast<std::size_t>(end - p) < 9 * n) return std::nullopt;
        vals.clear();
        if (!readPairs(p, n, vals)) return std::nullopt;
        p += 9 * n;
        for (const auto& v : vals) e.vals.emplace(std::string(kFrameKeys[v.key]), v.value);
        out.push_back(std::move(e));
    }
    return out;
}

}  // namespace gd::service
