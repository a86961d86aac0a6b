#pragma once
// Frame-rate values (positions and the like) in a compact binary form, both ways:
// about a third of their JSON size and no text to parse at 30 Hz per player.
//   client -> server, one binary frame:  kBinarySet  { key u8, value f64 }*
//   server -> client, one binary frame:  kBinaryVals { player i64, n u8, { key u8, value f64 }*n }*
// Numbers are little-endian; a key is its index in kFrameKeys. Only numbers travel this
// way; a frame key set to a text goes in a JSON "set" like any other value.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "events.h"

namespace gd::service {

inline constexpr std::uint8_t kBinarySet = 0x01, kBinaryVals = 0x02;
inline constexpr std::size_t kFrameKeyCount = std::size(kFrameKeys);

struct FrameVal {
    std::uint8_t key = 0;   // index in kFrameKeys
    double value = 0;
};

// -1 when the key is not a frame key.
int frameKeyIndex(std::string_view key);

std::string encodeBinarySet(const std::vector<FrameVal>& vals);
// Nothing for a wrong tag, a cut record, an unknown key, a repeated key or a value that
// is not finite. Never throws.
std::optional<std::vector<FrameVal>> decodeBinarySet(std::string_view frame);

// Appends one player's record to a kBinaryVals frame (the caller writes the tag once).
void appendBinaryRecord(std::string& out, std::int64_t player, const FrameVal* vals, std::size_t n);
std::string encodeBinaryVals(const std::vector<ValsEvent>& events);   // numbers of frame keys only
std::optional<std::vector<ValsEvent>> decodeBinaryVals(std::string_view frame);

}  // namespace gd::service
