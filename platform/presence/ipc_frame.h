#pragma once
// The chat client's local IPC wire format: every message is an opcode and a
// payload length (both 32-bit little-endian) followed by that many bytes of JSON.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gd::presence {

enum class Op : std::uint32_t { Handshake = 0, Frame = 1, Close = 2, Ping = 3, Pong = 4 };

constexpr std::size_t kHeaderSize = 8;
// The chat client's answers are a few hundred bytes; anything near this is not one.
constexpr std::uint32_t kMaxPayload = 64 * 1024;

// What the client shows: every field the game sets in the presence.
struct Activity {
    std::string details, state, smallImage, smallText, largeImage, largeText;
    std::int64_t startTime = 0;  // seconds since the epoch; 0 shows no elapsed time
    bool empty() const;
    bool operator==(const Activity&) const = default;
};

std::string encode(Op op, std::string_view payload);

struct Header {
    Op op;
    std::uint32_t length;
};
// A header the client accepts: a known opcode and a payload of at most kMaxPayload.
std::optional<Header> decode_header(const std::array<unsigned char, kHeaderSize>& bytes);

// What a message from the chat client asks of us.
enum class Reply { Ready, Ping, Close, Ignore, Bad };
Reply classify(Op op, std::string_view payload);

std::string handshake_payload(const std::string& applicationId);
// A SET_ACTIVITY command; an empty activity clears the presence.
std::string activity_payload(const Activity& a, long pid, std::uint64_t nonce);

}  // namespace gd::presence
